#include "VeltConditions/CNaviFileOpenDlg.h"
#include "platform/Paths.h"
#include "platform/Resources.h"
#include "platform/ui/CommonDialogs.h"

#include <algorithm>
#include <filesystem>

namespace velt::cond {

namespace {

using platform::ui::Ctl;

const bool registeredNaviFileOpenDlg = platform::ui::RegisterDialogTemplate(
    "VeltConditions",
    {CNaviFileOpenDlg::IDD,
     "Open an MD Input",
     false,
     {{{CNaviFileOpenDlg::IDC_LIST, Ctl::ListCtrl, "", LVS_SINGLESEL | LVS_SHOWSELALWAYS, {}, 600, 220}},
      {{0, Ctl::Static, "File:"},
       {CNaviFileOpenDlg::IDC_PATH, Ctl::Edit, "", 0, {}, 460},
       {CNaviFileOpenDlg::IDC_BROWSE, Ctl::Button, "&Browse..."}},
      {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});

constexpr UINT kStrFileName = 5332, kStrPath = 5333;

} // namespace

CNaviFileOpenDlg::CNaviFileOpenDlg(CWnd* parent) : CDialog(IDD, parent), m_examples(FindExamples(ExamplesFolder()))
{
}

CString CNaviFileOpenDlg::ExamplesFolder()
{
    return CString(platform::JoinPath(platform::ProgramDir(), "Examples"));
}

std::vector<CString> CNaviFileOpenDlg::FindExamples(const CString& folder)
{
    namespace fs = std::filesystem;
    std::vector<std::string> found;
    std::error_code ec;
    // One folder an example: Examples/<name>/<name>.zep beside its files.
    for (fs::directory_iterator dir(folder.str(), ec), end; !ec && dir != end; dir.increment(ec)) {
        if (!dir->is_directory(ec))
            continue;
        std::error_code inner;
        for (fs::directory_iterator file(dir->path(), inner); !inner && file != end; file.increment(inner)) {
            std::string ext = file->path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            if (ext == ".zep" && file->is_regular_file(inner))
                found.push_back(file->path().string());
        }
    }
    std::sort(found.begin(), found.end());
    return {found.begin(), found.end()};
}

CString CNaviFileOpenDlg::BrowseFolder() const
{
    for (const CString& path : m_recentFiles) {
        if (path.IsEmpty())
            break;
        const int slash = path.ReverseFind('/');
        if (slash > 0)
            return path.Left(slash);
    }
    return ExamplesFolder();
}

void CNaviFileOpenDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_PATH, m_strPath);
}

BOOL CNaviFileOpenDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto* list = GetDlgItemAs<CListCtrl>(IDC_LIST);
    if (!list)
        return TRUE;
    list->SetExtendedStyle(LVS_EX_FULLROWSELECT);
    list->InsertColumn(0, platform::LoadResourceString(kStrFileName), LVCFMT_LEFT, 150);
    list->InsertColumn(1, platform::LoadResourceString(kStrPath), LVCFMT_LEFT, 700);
    list->DeleteAllItems();
    m_listed.clear();
    std::vector<CString> rows;
    for (const CString& path : m_recentFiles) {
        // The list ends at its first empty entry.
        if (path.IsEmpty())
            break;
        rows.push_back(path);
    }
    for (const CString& path : m_examples)
        if (std::find(rows.begin(), rows.end(), path) == rows.end())
            rows.push_back(path);
    for (const CString& path : rows) {
        const int slash = path.ReverseFind('/');
        if (slash < 0)
            continue;
        // The name without its extension (the last four characters).
        CString name = path.Mid(slash + 1);
        name = name.Left(std::max(0, name.GetLength() - 4));
        const int row = list->InsertItem(list->GetItemCount(), name);
        list->SetItemText(row, 1, path);
        m_listed.push_back(path);
    }
    if (!m_listed.empty()) {
        list->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        SetDlgItemText(IDC_PATH, m_listed[0]);
    } else if (CWnd* path = GetDlgItem(IDC_PATH)) {
        // Nothing to pick from: the user types or browses.
        path->SetFocus();
        return FALSE;
    }
    return TRUE;
}

void CNaviFileOpenDlg::OnOK()
{
    // Without a path there is nothing to open: the dialog stays.
    if (GetDlgItemText(IDC_PATH).Trim().IsEmpty()) {
        if (CWnd* path = GetDlgItem(IDC_PATH))
            path->SetFocus();
        return;
    }
    CDialog::OnOK();
}

void CNaviFileOpenDlg::OnBrowse()
{
    CFileDialog dlg(TRUE, "zep", nullptr, OFN_HIDEREADONLY, platform::LoadResourceString(kFilter), this);
    dlg.m_ofn.lpstrInitialDir = BrowseFolder();
    if (dlg.DoModal() == IDOK)
        SetDlgItemText(IDC_PATH, dlg.GetPathName());
}

BOOL CNaviFileOpenDlg::OnCommand(UINT id, UINT code)
{
    if (id == IDC_LIST && (code == NM_CLICK || code == LVN_ITEMCHANGED || code == NM_DBLCLK)) {
        auto* list = GetDlgItemAs<CListCtrl>(IDC_LIST);
        const int sel = list ? list->GetNextItem(-1, LVNI_SELECTED) : -1;
        if (sel >= 0 && sel < static_cast<int>(m_listed.size()))
            SetDlgItemText(IDC_PATH, m_listed[static_cast<size_t>(sel)]);
        if (code == NM_DBLCLK && sel >= 0)
            OnOK();
        return TRUE;
    }
    if (id == IDC_BROWSE && code == BN_CLICKED) {
        OnBrowse();
        return TRUE;
    }
    return CDialog::OnCommand(id, code);
}

} // namespace velt::cond

/*
 * Offers condition values read from template files and keeps the user's choice among them. The
 * selection cascades: a folder fills the file list, a file is read into m_items, and each item it
 * supplied becomes a ticked row. OnOK checks the ticked items and only then stores the ticks,
 * after which the caller asks IsTicked and FindItem for each id. m_items and m_ticks run parallel
 * to ItemIds(), so one index from IndexOf serves all three. While a list is being filled,
 * m_filling holds back the reaction to its notices.
 */
#include "VeltConditions/CCondTemplateDlg.h"
#include "VeltDB/KesEnv.h"
#include "VeltDocument/ConditionRules.h"
#include "VeltDocument/ZepText.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

using namespace velt::db;

namespace velt::cond {

namespace fs = std::filesystem;

namespace {

using platform::ui::Ctl;

const bool registeredCondTemplateDlg = platform::ui::RegisterDialogTemplate(
    "VeltConditions",
    {CCondTemplateDlg::IDD,
     "Condition Templates",
     false,
     {{{CCondTemplateDlg::IDC_FOLDERS,
        Ctl::ListCtrl,
        "",
        LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER,
        {},
        200,
        220},
       {CCondTemplateDlg::IDC_FILES,
        Ctl::ListCtrl,
        "",
        LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER,
        {},
        200,
        220},
       {CCondTemplateDlg::IDC_ITEMS, Ctl::ListCtrl, "", LVS_SHOWSELALWAYS, {}, 400, 220}},
      {{0, Ctl::Stretch},
       {CCondTemplateDlg::IDC_TICK_ALL, Ctl::Button, "&Tick All"},
       {CCondTemplateDlg::IDC_UNTICK_ALL, Ctl::Button, "&Untick All"},
       {IDOK, Ctl::DefButton, "OK"},
       {IDCANCEL, Ctl::Button, "Cancel"}}}});

constexpr UINT kStrItem = 5359, kStrValue = 5360, kMsgTemplateRefused = 2683, kMsgTemplateUnreadable = 2760;

// True when name ends in tail, ignoring case, with at least one character before it. For a tail of
// ".ini", "heat.INI" passes and ".ini" alone does not. The length test must come first, because
// the backward comparison reads as many characters of name as tail has.
bool HasTailNoCase(const std::string& name, const CString& tail)
{
    const std::string t = tail.GetString();
    if (name.size() <= t.size())
        return false;
    return std::equal(t.rbegin(), t.rend(), name.rbegin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// Gives -1 both for a missing list and for no selection, so callers need only one test.
int Selected(const CListCtrl* list)
{
    return list ? list->GetNextItem(-1, LVNI_SELECTED) : -1;
}

} // namespace

CCondTemplateDlg::CCondTemplateDlg(CWnd* parent) : CDialog(IDD, parent)
{
    // The items are created in the order of ItemIds(); IndexOf depends on that order to find an
    // item by its id.
    for (int id : ItemIds()) {
        m_items.emplace_back();
        m_items.back().Create(static_cast<UINT>(id));
    }
    m_ticks.assign(m_items.size(), 0);
}

// Built once, at the first call, from four closed ranges; ids in the gaps belong to no item. The
// ranges hold 23 + 19 + 3 + 15 = 60 ids in ascending order, so 7150 has index 23.
const std::vector<int>& CCondTemplateDlg::ItemIds()
{
    static const std::vector<int> ids = [] {
        std::vector<int> v;
        for (auto [first, last] : {std::pair {7100, 7122}, {7150, 7168}, {7200, 7202}, {7250, 7264}})
            for (int id = first; id <= last; ++id)
                v.push_back(id);
        return v;
    }();
    return ids;
}

CString CCondTemplateDlg::GetSpecialEntryName()
{
    return platform::LoadResourceString(kSpecialEntry);
}

// Gives -1 for an id in none of the ranges, such as 7130; FindItem turns that into a null pointer
// and IsTicked into FALSE.
int CCondTemplateDlg::IndexOf(int id) const
{
    const auto& ids = ItemIds();
    auto it = std::find(ids.begin(), ids.end(), id);
    return it == ids.end() ? -1 : static_cast<int>(it - ids.begin());
}

DbItem* CCondTemplateDlg::FindItem(int id)
{
    const int i = IndexOf(id);
    return i < 0 ? nullptr : &m_items[static_cast<size_t>(i)];
}

const DbItem* CCondTemplateDlg::FindItem(int id) const
{
    const int i = IndexOf(id);
    return i < 0 ? nullptr : &m_items[static_cast<size_t>(i)];
}

// Answers from the ticks OnOK stored, not from the table's check boxes. Each showing starts by
// clearing them, so after a cancelled one nothing counts as ticked.
BOOL CCondTemplateDlg::IsTicked(int id) const
{
    const int i = IndexOf(id);
    return i >= 0 && m_ticks[static_cast<size_t>(i)] ? TRUE : FALSE;
}

BOOL CCondTemplateDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    std::fill(m_ticks.begin(), m_ticks.end(), 0);
    if (auto* l = GetDlgItemAs<CListCtrl>(IDC_FOLDERS))
        l->InsertColumn(0, "", LVCFMT_LEFT, 200);
    if (auto* l = GetDlgItemAs<CListCtrl>(IDC_FILES))
        l->InsertColumn(0, "", LVCFMT_LEFT, 200);
    if (auto* l = GetDlgItemAs<CListCtrl>(IDC_ITEMS)) {
        l->SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
        l->InsertColumn(0, platform::LoadResourceString(kStrItem), LVCFMT_LEFT, 200);
        l->InsertColumn(1, platform::LoadResourceString(kStrValue), LVCFMT_LEFT, 200);
    }
    FillFolders();
    return TRUE;
}

void CCondTemplateDlg::FillFolders()
{
    auto* list = GetDlgItemAs<CListCtrl>(IDC_FOLDERS);
    if (!list)
        return;
    // m_folders and the rows are filled in the same order, so a row number is also an index into
    // m_folders.
    m_folders.clear();
    std::vector<std::string> names;
    std::error_code ec;
    // The error code keeps a missing or unreadable folder from throwing: the loop ends and only
    // the special entry is listed. An entry whose type cannot be read does not end the loop, since
    // increment sets ec anew before the next test.
    for (fs::directory_iterator it(KesEnv::GetDir(KesEnv::DIR_CONDTMPL).GetString(), ec), end; !ec && it != end;
         it.increment(ec))
        if (it->is_directory(ec))
            names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    // Changing and selecting rows may raise change notices. OnCommand ignores them while m_filling
    // is set, and the file list is filled once, after the flag is cleared.
    m_filling = true;
    list->DeleteAllItems();
    for (const std::string& n : names) {
        m_folders.push_back(n.c_str());
        list->InsertItem(list->GetItemCount(), n.c_str());
    }
    // This entry must stay last, because SelectedFolder knows it by its position and not by its
    // name. It also means there is always a row 0 to select, even when no template folder was
    // found.
    m_folders.push_back(GetSpecialEntryName());
    list->InsertItem(list->GetItemCount(), GetSpecialEntryName());
    list->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_filling = false;
    FillFiles();
}

// An empty result means no folder is selected, and FillFiles then leaves its list empty.
CString CCondTemplateDlg::SelectedFolder() const
{
    const int sel = Selected(GetDlgItemAs<CListCtrl>(IDC_FOLDERS));
    if (sel < 0 || sel >= static_cast<int>(m_folders.size()))
        return "";
    // The last entry is the user's own folder.
    if (sel == static_cast<int>(m_folders.size()) - 1)
        return KesEnv::GetDir(KesEnv::DIR_PRV_CONDTMPL);
    return KesEnv::GetDir(KesEnv::DIR_CONDTMPL) + "/" + m_folders[static_cast<size_t>(sel)];
}

void CCondTemplateDlg::FillFiles()
{
    auto* list = GetDlgItemAs<CListCtrl>(IDC_FILES);
    if (!list)
        return;
    // Remembered so that OnCommand can pass over notices that leave the same folder selected,
    // instead of refilling the files and losing the selection among them.
    m_folderShown = Selected(GetDlgItemAs<CListCtrl>(IDC_FOLDERS));
    m_files.clear();
    const CString folder = SelectedFolder();
    const CString tail = KesEnv::GetTail(KesEnv::TAIL_INI);
    std::error_code ec;
    if (!folder.IsEmpty())
        for (fs::directory_iterator it(folder.GetString(), ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (!it->is_directory(ec) && HasTailNoCase(name, tail))
                m_files.push_back(name);
        }
    std::sort(m_files.begin(), m_files.end());
    m_filling = true;
    list->DeleteAllItems();
    // Only the shown name loses its tail; m_files keeps the full name, from which FillItems builds
    // the path. HasTailNoCase let in only names longer than the tail, so the subtraction cannot
    // wrap: with a tail of 4 characters, "heat.ini" gives 8 - 4 = 4 and shows as "heat".
    for (const std::string& f : m_files)
        list->InsertItem(list->GetItemCount(), f.substr(0, f.size() - tail.str().size()).c_str());
    if (!m_files.empty())
        list->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_filling = false;
    FillItems();
}

void CCondTemplateDlg::FillItems()
{
    auto* table = GetDlgItemAs<CListCtrl>(IDC_ITEMS);
    if (!table)
        return;
    table->DeleteAllItems();
    const int sel = Selected(GetDlgItemAs<CListCtrl>(IDC_FILES));
    // Set before the file is read, so that a further click on an unreadable file does not read it
    // again and repeat the message.
    m_fileShown = sel;
    if (sel < 0 || sel >= static_cast<int>(m_files.size()))
        return;
    const CString path = SelectedFolder() + "/" + m_files[static_cast<size_t>(sel)].c_str();
    // A file the items cannot be read from (a FIFO, a device, one beyond
    // any settings file) is said to be so, not shown as holding nothing.
    std::string bytes;
    // The bytes are not used after this test; the items below are given the path and not this
    // buffer.
    if (CFileException e; !platform::ReadWholeFile(path.str(), bytes, platform::kSettingsFileLimit, &e)) {
        platform::ShowMessageBox(kMsgTemplateUnreadable,
                                 velt::doc::ZepText(kMsgTemplateUnreadable, {path, e.DescribeCause()}),
                                 MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Items the file does not supply get no row, so OnOK leaves their ticks at 0 and whatever they
    // hold is not taken over.
    for (DbItem& item : m_items) {
        if (!item.ReadProfile(path))
            continue;
        const int row = table->InsertItem(table->GetItemCount(), item.PrintTitle());
        table->SetItemText(row, 1, item.PrintValueWithUnit());
        // A row number differs from the item's index as soon as the file leaves an item out, so
        // the row carries the id and OnOK maps it back.
        table->SetItemData(row, static_cast<LPARAM>(item.GetID()));
        table->SetCheck(row, TRUE);
    }
}

// Returns the first fault among the ticked items, in the order of ItemIds(), or an empty string
// when there is none. Unticked items are not looked at, which lets the user get past a bad value
// by unticking it. ticks must have one entry for each of m_items.
CString CCondTemplateDlg::TickedFault(const std::vector<int>& ticks) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (ticks[i]) {
            const CString fault = velt::doc::ConditionItemFault(m_items[i]);
            if (!fault.IsEmpty())
                return fault;
        }
    // The stepping as a whole, when the template gives all of it.
    const int total = IndexOf(7101), first = IndexOf(7103), interval = IndexOf(7104);
    // With one of the three unticked, the template does not settle the stepping alone, so there is
    // nothing to compare. The ids lie in the first range, at indices 1, 3 and 4, so IndexOf cannot
    // give -1 here.
    if (!ticks[size_t(total)] || !ticks[size_t(first)] || !ticks[size_t(interval)])
        return CString();
    const int t = m_items[size_t(total)].GetInt(), f = m_items[size_t(first)].GetInt();
    const int n = m_items[size_t(interval)].GetInt();
    CString fault;
    switch (velt::doc::CheckStepping(t, f, n)) {
    case velt::doc::SteppingFault::firstNotBelowTotal:
        fault.Format("%s: %d is not below the total steps (%d).", m_items[size_t(first)].PrintTitle().GetString(), f,
                     t);
        break;
    case velt::doc::SteppingFault::notMultiple:
        // With a total of 1000, a first output step of 100 and an interval of 400, the text names
        // 1000 - 100 = 900 steps and the interval 400.
        fault.Format("%s: the %d steps after the first output step are no whole number of intervals of %d.",
                     m_items[size_t(interval)].PrintTitle().GetString(), t - f, n);
        break;
    // Other results leave the string empty, which the caller takes as no fault.
    default: break;
    }
    return fault;
}

void CCondTemplateDlg::OnOK()
{
    // The ticks are gathered in a local vector, so a refusal leaves m_ticks as it was. Items
    // without a row keep 0.
    std::vector<int> ticks(m_items.size(), 0);
    if (auto* table = GetDlgItemAs<CListCtrl>(IDC_ITEMS))
        for (int r = 0; r < table->GetItemCount(); ++r) {
            const int i = IndexOf(static_cast<int>(table->GetItemData(r)));
            if (i >= 0)
                ticks[static_cast<size_t>(i)] = table->GetCheck(r) ? 1 : 0;
        }
    // A damaged template gives nothing; the user may untick what is wrong.
    const CString fault = TickedFault(ticks);
    if (!fault.IsEmpty()) {
        const CString file = m_fileShown >= 0 && m_fileShown < static_cast<int>(m_files.size())
                                 ? CString(m_files[static_cast<size_t>(m_fileShown)].c_str())
                                 : CString();
        platform::ShowMessageBox(kMsgTemplateRefused, velt::doc::ZepText(kMsgTemplateRefused, {file, fault}),
                                 MB_OK | MB_ICONEXCLAMATION);
        // The dialog stays open with its check boxes untouched, so the user can untick the named
        // item and press OK again.
        return;
    }
    m_ticks = ticks;
    EndDialog(IDOK);
}

BOOL CCondTemplateDlg::OnCommand(UINT id, UINT code)
{
    // One click may bring both notices. Comparing the selection with the one already shown makes
    // the second harmless, and it keeps a click on the same file from resetting the user's ticks.
    if (!m_filling && (code == LVN_ITEMCHANGED || code == NM_CLICK)) {
        if (id == IDC_FOLDERS) {
            if (Selected(GetDlgItemAs<CListCtrl>(IDC_FOLDERS)) != m_folderShown)
                FillFiles();
            return TRUE;
        }
        if (id == IDC_FILES) {
            if (Selected(GetDlgItemAs<CListCtrl>(IDC_FILES)) != m_fileShown)
                FillItems();
            return TRUE;
        }
    }
    if (code == BN_CLICKED && (id == IDC_TICK_ALL || id == IDC_UNTICK_ALL)) {
        if (auto* table = GetDlgItemAs<CListCtrl>(IDC_ITEMS))
            for (int r = 0; r < table->GetItemCount(); ++r)
                table->SetCheck(r, id == IDC_TICK_ALL);
        return TRUE;
    }
    return CDialog::OnCommand(id, code);
}

} // namespace velt::cond

/*
 * Shows the text reports that an MD run leaves beside its input, in two list dialogs. Both build
 * the path with RunFile and read the file with ReadLines. The status dialog reads the status file
 * first, because its lines decide both m_normalEnd and the heading put over the error file, and
 * then appends the other reports under their headings. The check dialog fills its list once, as it
 * opens, from the .msg file merged with the warnings computed from the document.
 */
#include "VeltMdRun/CMdStatusDlg.h"

#include "VeltMdRun/CheckInputWarnings.h"

#include "platform/File.h"
#include "platform/Resources.h"
#include "platform/ui/TopLevel.h"
#include "VeltDB/EngineFiles.h"
#include "VeltDB/KesEnv.h"
#include "VeltDocument/CZepDoc.h"

#include <QWidget>

#include <sstream>
#include <sys/stat.h>
#include <utility>

using namespace velt::db;
using namespace velt::doc;

namespace velt::mainwin {

namespace {

using platform::ui::Ctl;

// The initializer matters for its side effect: the template gets registered under its IDD during
// static initialization, ahead of any dialog that is built from that id.
const bool registeredMdStatusDlg =
    platform::ui::RegisterDialogTemplate("VeltMdRun",
                                         {CMdStatusDlg::IDD,
                                          "MD Run Status",
                                          false,
                                          {{{CMdStatusDlg::IDC_LIST, Ctl::List, "", LBS_WRAPLINES, {}, 560, 300}},
                                           {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "Close"}}}});

const bool checkRegistered = platform::ui::RegisterDialogTemplate(
    "VeltMdRun",
    {CMdCheckDlg::IDD,
     "MD Input Check",
     false,
     {{{CMdCheckDlg::IDC_LIST, Ctl::List, "", LBS_WRAPLINES, {}, 560, 300}}, {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}}}});

// An empty result can mean an empty list as well as a dialog that has no such control yet, for
// example because its window was not made.
std::vector<CString> ListEntries(const CWnd& dlg, UINT id)
{
    std::vector<CString> entries;
    if (auto* list = dlg.GetDlgItemAs<CListBox>(id))
        for (int i = 0; i < list->GetCount(); ++i) {
            CString text;
            list->GetText(i, text);
            entries.push_back(text);
        }
    return entries;
}

} // namespace

// Returns 0 when the file was read, 1 when stat finds no file and 2 when the file is there but the
// read fails. LoadStatus picks its message by these codes. The lines are cleared first, so after a
// failure the caller holds an empty vector and not the lines of an earlier file.
int CMdStatusDlg::ReadLines(const CString& path, std::vector<CString>& lines)
{
    lines.clear();
    const std::string native = platform::ToNativePath(path.str());
    struct stat st { };
    if (::stat(native.c_str(), &st) != 0)
        return 1;
    std::string text;
    if (!platform::ReadWholeFile(native, text, velt::db::EngineFiles::kReportLimit))
        return 2;
    std::istringstream in(text);
    std::string line;
    // Blank lines stay as empty entries, while a newline at the very end adds none: "a\r\n\r\nb\n"
    // gives "a", "" and "b".
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.emplace_back(line.c_str());
    }
    return 0;
}

// An empty folder means the document's own. The tail brings its own dot: folder "/tmp/t", name "a"
// and tail ".msg" give "/tmp/t/a.msg".
CString CMdStatusDlg::RunFile(const CZepDoc& doc, const char* tail, const CString& folder)
{
    CString path;
    path.Format("%s/%s%s", (folder.IsEmpty() ? doc.GetZeputFolder() : folder).GetString(),
                doc.GetZeputName().GetString(), tail);
    return path;
}

CMdStatusDlg::CMdStatusDlg(CZepDoc* doc, CWnd* parent) : CDialog(IDD, parent), m_doc(doc)
{
}

void CMdStatusDlg::LoadStatus()
{
    // Cleared before the read, so a status file that is missing or unreadable counts as a run that
    // did not end normally.
    m_normalEnd = 0;
    std::vector<CString> lines;
    const int read = ReadLines(RunFile(*m_doc, KesEnv::GetTail(KesEnv::TAIL_STS)), lines);
    // The run's end is the status file's, whether or not the window was
    // ever made: the continuation asks before anything is shown.
    bool inputRefused = false;
    if (read == 0)
        for (const auto& line : lines) {
            if (line.Find(CZepDoc::NormalEndMarker()) >= 0)
                m_normalEnd = 1;
            inputRefused = inputRefused || line.Find(velt::db::EngineFiles::kInputRefusedMarker) >= 0;
        }
    auto* list = GetDlgItemAs<CListBox>(IDC_LIST);
    if (!list)
        return;
    list->ResetContent();
    switch (read) {
    case 1: list->AddString(platform::LoadResourceString(kMsgNoStatus)); break;
    case 2: list->AddString(platform::LoadResourceString(kMsgStatusUnreadable)); break;
    default:
        for (const auto& line : lines)
            list->AddString(line);
    }
    // Values of the input that the engine's checks refused are the user's
    // to change, not a fault of the system.
    const std::pair<int, const char*> sections[] = {{KesEnv::TAIL_KES, "[WARNING]"},
                                                    {KesEnv::TAIL_ERR, inputRefused ? kInputRefusedHeading : "[SYSTEM ERROR]"},
                                                    {-1, "[DATA-CHECK]"}};
    // The kind -1 marks the one report whose tail is spelled out here and not asked from KesEnv.
    for (const auto& [kind, heading] : sections) {
        const CString path = RunFile(*m_doc, kind < 0 ? ".msg" : KesEnv::GetTail(kind).GetString());
        struct stat st { };
        // A report that is missing or empty gets no heading at all.
        if (::stat(platform::ToNativePath(path.str()).c_str(), &st) != 0 || st.st_size <= 0)
            continue;
        list->AddString("");
        list->AddString("");
        list->AddString(heading);
        // The vector is reused from the status file; ReadLines clears it, so no status line can
        // appear twice.
        ReadLines(path, lines);
        for (const auto& line : lines)
            list->AddString(line);
    }
}

void CMdStatusDlg::ShowDialog(bool withoutKeys)
{
    if (!GetWidget())
        Create();
    // Comes after Create, since LoadStatus can fill the list only once the control exists. The
    // files are read again on each show, so a window left open from an earlier run gets the new
    // run's text.
    LoadStatus();
    QWidget* window = GetWidget();
    if (!window)
        return;
    const CString name = m_doc->GetZeputName();
    // Without a document name the title is the tail alone, less its first three characters.
    SetWindowText(name.IsEmpty() ? kTitleTail + 3 : (name + kTitleTail).GetString());
    // The status of another run (of another window too) may show meanwhile.
    if (!window->isVisible())
        platform::ui::PlaceBesideOwnKind(window, platform::ui::ScreenPlace::TopLeft, kTitleTail);
    if (withoutKeys) {
        platform::ui::ShowInFrontWithoutFocus(window);
    } else {
        // Cleared so that this show may activate the window, whatever an earlier show without the
        // keys left set.
        window->setAttribute(Qt::WA_ShowWithoutActivating, false);
        ShowWindow(SW_SHOW);
    }
    m_visible = 1;
}

void CMdStatusDlg::HideDialog()
{
    m_visible = 0;
    // Closed by the user at a run's end, it gives the keys back to the main
    // window, not to the viewer the run's end opened meanwhile.
    if (GetWidget())
        platform::ui::HideGivingBackKeys(GetWidget());
}

std::vector<CString> CMdStatusDlg::Entries() const
{
    return ListEntries(*this, IDC_LIST);
}

CMdCheckDlg::CMdCheckDlg(CZepDoc* doc, CWnd* parent, CString folder)
    : CDialog(IDD, parent), m_doc(doc), m_folder(std::move(folder))
{
}

BOOL CMdCheckDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto* list = GetDlgItemAs<CListBox>(IDC_LIST);
    list->ResetContent();
    std::vector<CString> lines;
    // Both failure codes give the same message here. The lines are then empty, and the document's
    // warnings still follow the message.
    if (CMdStatusDlg::ReadLines(CMdStatusDlg::RunFile(*m_doc, ".msg", m_folder), lines) != 0)
        list->AddString(platform::LoadResourceString(CMdStatusDlg::kMsgNoMessages));
    // Merged before the list is filled, so the count in the summary line is already the raised one
    // when it is shown.
    AddInputWarnings(lines, InputWarnings(*m_doc));
    for (const auto& line : lines)
        list->AddString(line);
    return TRUE;
}

std::vector<CString> CMdCheckDlg::Entries() const
{
    return ListEntries(*this, IDC_LIST);
}

} // namespace velt::mainwin

/*
 * Shows three check boxes for the files of a run. LoadFromDocument fills the members,
 * DoDataExchange moves them to and from the boxes, and OnApply writes them back if the page was
 * changed.
 */
#include "VeltConditions/CMdOptionFilePg.h"
#include "VeltDocument/CZepDoc.h"

using namespace velt::doc;

namespace velt::cond {

namespace {

using platform::ui::Ctl;

const bool registeredMdOptionFilePg = platform::ui::RegisterDialogTemplate(
    "VeltConditions",
    {CMdOptionFilePg::IDD,
     "Files",
     true,
     {{{CMdOptionFilePg::IDC_RESTART, Ctl::Check,
        "Write the restart file at a cancel too (every run writes it at its end)"}},
      {{CMdOptionFilePg::IDC_APPEND, Ctl::Check,
        "Append the status and warnings to those of an earlier run of this name"}},
      {{CMdOptionFilePg::IDC_MERGE, Ctl::Check, "Join a continuation's trajectory to the previous one"}}}});

} // namespace

CMdOptionFilePg::CMdOptionFilePg(CZepDoc* doc) : CMdOptionPage(IDD, doc)
{
}

void CMdOptionFilePg::LoadFromDocument()
{
    BOOL restart = FALSE, append = FALSE, merge = FALSE;
    m_doc->GetFileOptions(restart, append, merge);
    m_bRestart = restart, m_bAppend = append, m_bMerge = merge;
}

void CMdOptionFilePg::DoDataExchange(CDataExchange* dx)
{
    CMdOptionPage::DoDataExchange(dx);
    DDX_Check(dx, IDC_RESTART, m_bRestart);
    DDX_Check(dx, IDC_APPEND, m_bAppend);
    DDX_Check(dx, IDC_MERGE, m_bMerge);
}

BOOL CMdOptionFilePg::OnApply()
{
    // An unchanged page leaves the document alone. The three options are stored in one call, so
    // changing one also writes the other two with the values the page holds.
    if (!m_bModified)
        return TRUE;
    m_doc->SetFileOptions(m_bRestart, m_bAppend, m_bMerge);
    // Cleared after the write, so a second apply writes nothing until the next change.
    m_bModified = FALSE;
    return TRUE;
}

} // namespace velt::cond

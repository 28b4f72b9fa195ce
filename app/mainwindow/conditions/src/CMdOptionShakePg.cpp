/*
 * Edits the constraint method, two tolerances and two iteration limits. The numbers are loaded,
 * shown, checked in OnKillActive and stored in OnApply as one set, while the method has its own
 * getter and setter in the document. Picking a method also rewrites the first tolerance edit, so
 * the two change together on screen.
 */
#include "VeltConditions/CMdOptionShakePg.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltWD/ChkEdit.h"

using namespace velt::doc;

namespace velt::cond {

namespace {

using platform::ui::Ctl;

const bool registeredMdOptionShakePg =
    platform::ui::RegisterDialogTemplate("VeltConditions",
                                         {CMdOptionShakePg::IDD,
                                          "Constraints",
                                          true,
                                          {{{0, Ctl::Static, "Constraint method (kept in the input; this engine holds every constraint by RATTLE):"}},
                                           {{CMdOptionShakePg::IDC_METHOD1, Ctl::Radio, "Usual", WS_GROUP},
                                            {CMdOptionShakePg::IDC_METHOD2, Ctl::Radio, "Alternative"}},
                                           {{0, Ctl::Static, "RATTLE tolerance:"},
                                            {CMdOptionShakePg::IDC_TOLERANCE1, Ctl::Edit},
                                            {0, Ctl::Static, "Condition field 22 (not used by this engine):"},
                                            {CMdOptionShakePg::IDC_TOLERANCE2, Ctl::Edit}},
                                           {{0, Ctl::Static, "RATTLE iteration limit:"},
                                            {CMdOptionShakePg::IDC_ITER1, Ctl::Edit},
                                            {0, Ctl::Static, "Condition field 23 (not used by this engine):"},
                                            {CMdOptionShakePg::IDC_ITER2, Ctl::Edit}}}});

} // namespace

CMdOptionShakePg::CMdOptionShakePg(CZepDoc* doc) : CMdOptionPage(IDD, doc)
{
}

void CMdOptionShakePg::LoadFromDocument()
{
    m_doc->GetConstraintOptions(m_dTolerance1, m_dTolerance2, m_nIter1, m_nIter2);
    m_nMethod = m_doc->GetConstraintMode();
}

void CMdOptionShakePg::DoDataExchange(CDataExchange* dx)
{
    CMdOptionPage::DoDataExchange(dx);
    // m_nMethod is the position within the radio group, 0 for IDC_METHOD1 and 1 for IDC_METHOD2,
    // and the same number is passed to SetConstraintMode.
    DDX_Radio(dx, IDC_METHOD1, m_nMethod);
    DDX_Text(dx, IDC_TOLERANCE1, m_dTolerance1);
    DDX_Text(dx, IDC_TOLERANCE2, m_dTolerance2);
    DDX_Text(dx, IDC_ITER1, m_nIter1);
    DDX_Text(dx, IDC_ITER2, m_nIter2);
}

BOOL CMdOptionShakePg::OnCommand(UINT id, UINT code)
{
    // A click replaces whatever was typed in IDC_TOLERANCE1. Only the text changes here;
    // m_dTolerance1 follows at the next UpdateData(TRUE). The second tolerance and both limits
    // stay as they are.
    if (!m_quiet && code == BN_CLICKED && (id == IDC_METHOD1 || id == IDC_METHOD2)) {
        // Each method has its own usual first tolerance.
        SetDlgItemText(IDC_TOLERANCE1, id == IDC_METHOD1 ? "1.0e-010" : "0.01");
        MarkModified();
        return TRUE;
    }
    return CMdOptionPage::OnCommand(id, code);
}

BOOL CMdOptionShakePg::OnKillActive()
{
    if (!UpdateData(TRUE))
        return FALSE;
    // All four values must be above zero, including the two labelled as not used, so 1 is the
    // smallest iteration limit accepted.
    return (Check(IDC_TOLERANCE1) > 0.0) && (Check(IDC_TOLERANCE2) > 0.0) && (Check(IDC_ITER1) > 0) &&
        (Check(IDC_ITER2) > 0);
}

BOOL CMdOptionShakePg::OnApply()
{
    if (!m_bModified)
        return TRUE;
    m_doc->SetConstraintOptions(m_dTolerance1, m_dTolerance2, m_nIter1, m_nIter2);
    m_doc->SetConstraintMode(m_nMethod);
    // Cleared once both setters have run, so a second OnApply without further edits returns early
    // and leaves the document alone.
    m_bModified = FALSE;
    return TRUE;
}

} // namespace velt::cond

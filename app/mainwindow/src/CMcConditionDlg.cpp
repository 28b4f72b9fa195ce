#include "CMcConditionDlg.h"
#include "CZepView.h"
#include "MonteCarlo.h"

#include "VeltDocument/CZepDoc.h"
#include "platform/Paths.h"

namespace velt::mainwin {

namespace {

using platform::ui::Ctl;

const bool registeredMcConditionDlg = platform::ui::RegisterDialogTemplate(
    "VeltMainWindow",
    {CMcConditionDlg::IDD,
     "Monte Carlo",
     false,
     {{{0, Ctl::Static, "Total Monte Carlo steps:"}, {CMcConditionDlg::IDC_STEPS, Ctl::Edit, "", 0, {}, 100}},
      {{0, Ctl::Static, "Average every (steps):"}, {CMcConditionDlg::IDC_AVERAGE, Ctl::Edit, "", 0, {}, 100}},
      {{0, Ctl::Static, "Largest move along a (cell fraction):"},
       {CMcConditionDlg::IDC_DELTA_X, Ctl::Edit, "", 0, {}, 100}},
      {{0, Ctl::Static, "Largest move along b (cell fraction):"},
       {CMcConditionDlg::IDC_DELTA_Y, Ctl::Edit, "", 0, {}, 100}},
      {{0, Ctl::Static, "Largest move along c (cell fraction):"},
       {CMcConditionDlg::IDC_DELTA_Z, Ctl::Edit, "", 0, {}, 100}},
      {{0, Ctl::Static, "Temperature (K):"}, {CMcConditionDlg::IDC_TEMPERATURE, Ctl::Edit, "", 0, {}, 100}},
      {{CMcConditionDlg::IDC_OPTIONS, Ctl::Button, "Options..."},
       {0, Ctl::Stretch},
       {IDOK, Ctl::DefButton, "Run"},
       {IDCANCEL, Ctl::Button, "Close"}}}});

} // namespace

CMcConditionDlg::CMcConditionDlg(CZepView* view, CWnd* parent) : CDialog(IDD, parent), m_view(view), m_options(this)
{
}

void CMcConditionDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_STEPS, m_totalSteps);
    DDX_Text(dx, IDC_AVERAGE, m_averageInterval);
    DDX_Text(dx, IDC_DELTA_X, m_deltaX);
    DDX_Text(dx, IDC_DELTA_Y, m_deltaY);
    DDX_Text(dx, IDC_DELTA_Z, m_deltaZ);
    DDX_Text(dx, IDC_TEMPERATURE, m_temperature);
}

BOOL CMcConditionDlg::OnCommand(UINT id, UINT code)
{
    if (id == IDC_OPTIONS && code == BN_CLICKED) {
        OnOptions();
        return TRUE;
    }
    return CDialog::OnCommand(id, code);
}

void CMcConditionDlg::OnOptions()
{
    const MonteCarlo defaults;
    m_options.m_libraryFolder =
        CString(platform::JoinPath(defaults.m_engineFolder.str(), defaults.m_potLibFolder.str()));
    // OK exchanges the values into the option dialog; Cancel keeps them.
    m_options.DoModal();
}

void CMcConditionDlg::Fill(MonteCarlo& mc) const
{
    mc.m_totalSteps = m_totalSteps;
    mc.m_averageInterval = m_averageInterval;
    mc.m_deltaX = m_deltaX;
    mc.m_deltaY = m_deltaY;
    mc.m_deltaZ = m_deltaZ;
    mc.m_temperature = m_temperature;
    mc.m_potentialName = m_options.m_potentialName;
    mc.m_translation = m_options.m_translation;
    mc.m_rotation = m_options.m_rotation;
    mc.m_twist = m_options.m_twist14;
    mc.m_inter14 = m_options.m_twist14;
    mc.m_scaling14 = m_options.m_scalingPercent / 100.0;
    mc.m_cutoff = m_options.m_cutoff;
}

void CMcConditionDlg::OnOK()
{
    m_lastReplaced = false;
    if (!UpdateData(TRUE) || !m_view || !m_view->GetDocument())
        return;
    MonteCarlo mc;
    Fill(mc);
    velt::doc::CZepDoc* doc = m_view->GetDocument();
    m_lastReplaced = m_view->ReplaceSystem([&] {
        if (!mc.Run(doc->GetSystem()))
            return FALSE;
        // A relaxed system is unsaved work.
        doc->SetModifiedFlag(TRUE);
        doc->RebuildMolTypes(TRUE);
        return TRUE;
    }) != FALSE;
    // The dialog stays open for the next run.
}

} // namespace velt::mainwin

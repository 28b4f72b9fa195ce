#include "Velt2D/GraduateDlg.h"

#include "AxisRange.h"
#include "Velt2D/ErrorEdit.h"
#include "platform/ui/DataValidation.h"
#include "platform/ui/DialogTemplate.h"

namespace velt::g2d {

namespace {

using platform::ui::Ctl;

const bool registeredGraduateDlg = platform::ui::RegisterDialogTemplate(
    "Velt2D",
    {CGraduateDlg::IDD,
     "Axis",
     false,
     {{axis_range::Group()},
      {{0,
        Ctl::Group,
        "Graduation",
        0,
        {{{CGraduateDlg::IDC_GRAD_AUTO, Ctl::Radio, "Automatic", WS_GROUP},
          {CGraduateDlg::IDC_GRAD_MANUAL, Ctl::Radio, "Manual"}},
         {{0, Ctl::Static, "Step"}, {CGraduateDlg::IDC_STEP, Ctl::Edit, "", 0, {}, 140}},
         {{0, Ctl::Static, "Small divisions"},
          {CGraduateDlg::IDC_SLIDER, Ctl::Slider},
          {CGraduateDlg::IDC_SMALL, Ctl::Edit, "", 0, {}, 40}}}}},
      {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});

} // namespace

CGraduateDlg::CGraduateDlg(CWnd* parent) : CDialog(IDD, parent)
{
    SetTemplateModule("Velt2D");
}

CGraduateDlg::~CGraduateDlg()
{
    // The control wrappers are members: they go before the base detaches them.
    DestroyWindow();
}

void CGraduateDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_STEP, m_stepEdit);
    DDX_Control(dx, IDC_SLIDER, m_slider);
    DDX_Text(dx, IDC_SMALL, m_small);
    DDV_MinMaxInt(dx, IDC_SMALL, static_cast<int>(m_small), 1, 10);
    DDX_Radio(dx, IDC_GRAD_AUTO, m_gradMode);
    DDX_Radio(dx, IDC_RANGE_AUTO, m_rangeMode);
    DDX_Text(dx, IDC_STEP, m_largeStep);
    DDX_Text(dx, IDC_MAX, m_max);
    DDX_Text(dx, IDC_MIN, m_min);
}

BOOL CGraduateDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_slider.SetRange(1, 10);
    m_slider.SetPos(static_cast<int>(m_small));
    m_slider.SetBuddy(GetDlgItemAs<CEdit>(IDC_SMALL));
    EnableGraduate(m_gradMode == 1);
    // Both range fields, whatever the maximum-only flag.
    EnableMinMax(m_rangeMode == 1);
    return TRUE;
}

BOOL CGraduateDlg::OnCommand(UINT id, UINT code)
{
    switch (id) {
    case IDC_SLIDER: OnHScroll(); return TRUE;
    case IDC_GRAD_AUTO: OnGauto(); return TRUE;
    case IDC_GRAD_MANUAL: OnGmanual(); return TRUE;
    case IDC_RANGE_AUTO: OnRauto(); return TRUE;
    case IDC_RANGE_MANUAL: OnRmanual(); return TRUE;
    default: return CDialog::OnCommand(id, code);
    }
}

void CGraduateDlg::OnHScroll()
{
    CString text;
    text.Format("%d", m_slider.GetPos());
    SetDlgItemText(IDC_SMALL, text);
}

void CGraduateDlg::OnGauto()
{
    EnableGraduate(0);
}

void CGraduateDlg::OnGmanual()
{
    EnableGraduate(1);
}

void CGraduateDlg::OnRauto()
{
    EnableMinMax(0);
}

void CGraduateDlg::OnRmanual()
{
    axis_range::Enable(*this, 1, m_maxOnly != 0);
}

void CGraduateDlg::EnableGraduate(int enable)
{
    m_stepEdit.EnableWindow(enable);
    m_slider.EnableWindow(enable);
}

void CGraduateDlg::EnableMinMax(int enable)
{
    axis_range::Enable(*this, enable);
}

void CGraduateDlg::OnOK()
{
    // The step is checked even when the graduation is automatic.
    if (!CErrorEdit(&m_stepEdit).MoreThan(0.0))
        return;
    CDialog::OnOK();
}

} // namespace velt::g2d

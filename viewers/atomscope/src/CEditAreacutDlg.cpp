#include "atomscope/CEditAreacutDlg.h"

#include "atomscope/CAtomscopeView.h"
#include "VeltGC/KesGcSim.h"

#include <algorithm>
#include <iterator>
#include <string>

using platform::ui::Ctl;
using velt::base::Vertex3D;

namespace velt::atomscope {

namespace {

// The sliders and their edits, in the order of m_box; a minimum's partner
// is the maximum beside it and the other way round.
constexpr UINT kSliders[6] = {CEditAreacutDlg::IDC_A_MIN, CEditAreacutDlg::IDC_A_MAX, CEditAreacutDlg::IDC_B_MIN,
                              CEditAreacutDlg::IDC_B_MAX, CEditAreacutDlg::IDC_C_MIN, CEditAreacutDlg::IDC_C_MAX};
constexpr UINT kEdits[6] = {CEditAreacutDlg::IDC_A_MIN_EDIT, CEditAreacutDlg::IDC_A_MAX_EDIT,
                            CEditAreacutDlg::IDC_B_MIN_EDIT, CEditAreacutDlg::IDC_B_MAX_EDIT,
                            CEditAreacutDlg::IDC_C_MIN_EDIT, CEditAreacutDlg::IDC_C_MAX_EDIT};
constexpr int kResetValues[6] = {0, 100, 0, 100, 0, 100};

std::vector<platform::ui::DlgItem> AxisRow(const char* axis, int i)
{
    return {{0, Ctl::Static, axis},
            {0, Ctl::Static, "from"},
            {kSliders[i], Ctl::Slider, "", 0, {}, 120},
            {kEdits[i], Ctl::Edit, "", 0, {}, 45},
            {0, Ctl::Static, "to"},
            {kSliders[i + 1], Ctl::Slider, "", 0, {}, 120},
            {kEdits[i + 1], Ctl::Edit, "", 0, {}, 45}};
}

const bool registeredAreacut =
    platform::ui::RegisterDialogTemplate("AtomscopeUi",
                                         {CEditAreacutDlg::IDD,
                                          "Display Box",
                                          false,
                                          {{{CEditAreacutDlg::IDC_NO_CUT, Ctl::Radio, "Whole system", WS_GROUP},
                                            {CEditAreacutDlg::IDC_CUT, Ctl::Radio, "Only inside the box"}},
                                           {{0, Ctl::Static, "Percent of the cell (0 to 100 is the cell):"}},
                                           AxisRow("a", 0),
                                           AxisRow("b", 2),
                                           AxisRow("c", 4),
                                           {{CEditAreacutDlg::IDC_RESET, Ctl::Button, "Reset"},
                                            {0, Ctl::Stretch},
                                            {IDOK, Ctl::DefButton, "OK"},
                                            {IDCANCEL, Ctl::Button, "Cancel"}}}});

int IndexOf(UINT slider)
{
    const auto* it = std::find(std::begin(kSliders), std::end(kSliders), slider);
    return it == std::end(kSliders) ? -1 : static_cast<int>(it - std::begin(kSliders));
}

} // namespace

CEditAreacutDlg::CEditAreacutDlg(CAtomscopeView* view) : CDialog(IDD, view), m_view(view)
{
}

BOOL CEditAreacutDlg::OnInitDialog()
{
    m_opened[0] = m_cut;
    std::copy(std::begin(m_box), std::end(m_box), m_opened + 1);
    CDialog::OnInitDialog();
    for (int i = 0; i < 6; ++i)
        if (auto* s = GetDlgItemAs<CSliderCtrl>(kSliders[i])) {
            s->SetRange(0, 200);
            s->SetPos(m_box[i] + kSliderOffset);
            // A typed percentage moves its slider and meets its partner's bound.
            s->SetBuddy(GetDlgItemAs<CEdit>(kEdits[i]), -kSliderOffset);
        }
    EnableBoxControls(m_cut == 1);
    return TRUE;
}

void CEditAreacutDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Radio(dx, IDC_NO_CUT, m_cut);
    for (int i = 0; i < 6; ++i)
        DDX_Text(dx, kEdits[i], m_box[i]);
}

void CEditAreacutDlg::EnableBoxControls(BOOL on)
{
    for (UINT id : kSliders)
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(on);
    if (CWnd* w = GetDlgItem(IDC_RESET))
        w->EnableWindow(on);
}

void CEditAreacutDlg::OnSlider(UINT id)
{
    const int i = IndexOf(id);
    auto* slider = GetDlgItemAs<CSliderCtrl>(id);
    auto* partner = GetDlgItemAs<CSliderCtrl>(kSliders[i ^ 1]);
    if (!slider || !partner)
        return;
    int pos = slider->GetPos();
    // A bound never passes its partner; equal is allowed.
    const bool isMin = (i % 2) == 0;
    if (isMin && pos > partner->GetPos())
        pos = partner->GetPos();
    if (!isMin && pos < partner->GetPos())
        pos = partner->GetPos();
    if (pos != slider->GetPos())
        slider->SetPos(pos);
    SetDlgItemText(kEdits[i], std::to_string(pos - kSliderOffset).c_str());
}

void CEditAreacutDlg::Reset()
{
    for (int i = 0; i < 6; ++i) {
        m_box[i] = kResetValues[i];
        if (auto* s = GetDlgItemAs<CSliderCtrl>(kSliders[i]))
            s->SetPos(kResetValues[i] + kSliderOffset);
        SetDlgItemText(kEdits[i], std::to_string(kResetValues[i]).c_str());
    }
    m_cut = 0;
    if (m_view) {
        m_view->GetSnapshot()->SetDispArea(Vertex3D(-0.5, -0.5, -0.5), Vertex3D(0.5, 0.5, 0.5));
        m_view->Init();
        m_view->Draw();
    }
}

BOOL CEditAreacutDlg::OnCommand(UINT id, UINT code)
{
    if (IndexOf(id) >= 0) {
        OnSlider(id);
        return TRUE;
    }
    switch (id) {
    case IDC_CUT:
        EnableBoxControls(TRUE);
        if (m_view) {
            m_view->GetSnapshot()->SetDispAreaType(velt::gc::SimGcMolCrystal::AREA_BOX);
            m_view->Init();
            m_view->Draw();
        }
        return TRUE;
    case IDC_NO_CUT:
        EnableBoxControls(FALSE);
        if (m_view)
            m_view->GetSnapshot()->SetDispAreaType(velt::gc::SimGcMolCrystal::AREA_ALL);
        Reset();
        return TRUE;
    case IDC_RESET: Reset(); return TRUE;
    default: return CDialog::OnCommand(id, code);
    }
}

void CEditAreacutDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
    ApplyBox();
}

void CEditAreacutDlg::OnCancel()
{
    m_cut = m_opened[0];
    std::copy(m_opened + 1, m_opened + 7, std::begin(m_box));
    EndDialog(IDCANCEL);
    ApplyBox();
}

void CEditAreacutDlg::ApplyBox()
{
    if (!m_view)
        return;
    velt::gc::KesGcSim* gc = m_view->GetSnapshot();
    gc->SetDispAreaType(m_cut != 0 ? velt::gc::SimGcMolCrystal::AREA_BOX : velt::gc::SimGcMolCrystal::AREA_ALL);
    auto fraction = [](int percent) { return percent / 100.0 - 0.5; };
    gc->SetDispArea(Vertex3D(fraction(m_box[0]), fraction(m_box[2]), fraction(m_box[4])),
                    Vertex3D(fraction(m_box[1]), fraction(m_box[3]), fraction(m_box[5])));
    m_view->Init();
    m_view->Draw();
}

} // namespace velt::atomscope

#include "atomscope/CDrawTrajectoryDlg.h"

#include "atomscope/CAtomscopeDoc.h"
#include "atomscope/CAtomscopeView.h"
#include "atomscope/KindColourList.h"
#include "atomscope/TimeStep.h"
#include "VeltGC/KesGcSim.h"

#include <algorithm>
#include <cstdio>
#include <string>

using platform::ui::Ctl;

namespace velt::atomscope {

namespace {

constexpr UINT kCloseTrajId = 8;

const bool registeredTraj = platform::ui::RegisterDialogTemplate(
    "AtomscopeUi",
    {CDrawTrajectoryDlg::IDD,
     "Trajectory Lines",
     false,
     {{{0, Ctl::Static, "From step"},
       {CDrawTrajectoryDlg::IDC_START, Ctl::Slider, "", 0, {}, 160},
       {CDrawTrajectoryDlg::IDC_START_STEP, Ctl::Edit, "", 0, {}, 50},
       {CDrawTrajectoryDlg::IDC_START_TIME, Ctl::Edit, "", ES_READONLY, {}, 110}},
      {{0, Ctl::Static, "To step"},
       {CDrawTrajectoryDlg::IDC_END, Ctl::Slider, "", 0, {}, 160},
       {CDrawTrajectoryDlg::IDC_END_STEP, Ctl::Edit, "", 0, {}, 50},
       {CDrawTrajectoryDlg::IDC_END_TIME, Ctl::Edit, "", ES_READONLY, {}, 110}},
      {{0, Ctl::Static, "Points"},
       {CDrawTrajectoryDlg::IDC_POINTS, Ctl::Slider, "", 0, {}, 160},
       {CDrawTrajectoryDlg::IDC_POINTS_EDIT, Ctl::Edit, "", 0, {}, 50}},
      {{CDrawTrajectoryDlg::IDC_ALL_LINES, Ctl::Radio, "Every line", WS_GROUP},
       {CDrawTrajectoryDlg::IDC_LINES_IN_BOX, Ctl::Radio, "Lines starting in the display box"}},
      {{0, Ctl::Static, "Kinds (right-click for a colour):"}},
      {{KindColourList::IDC_LIST, Ctl::ListCtrl, "", LVS_SINGLESEL, {}, 240, 140}},
      {{0, Ctl::Stretch},
       {CDrawTrajectoryDlg::IDC_DRAW, Ctl::DefButton, "Draw"},
       {kCloseTrajId, Ctl::Button, "Close"}}}});

void SetSlider(CDialog& dlg, UINT id, int lower, int upper, int pos)
{
    if (auto* s = dlg.GetDlgItemAs<CSliderCtrl>(id)) {
        s->SetRange(lower, upper);
        s->SetPos(pos);
    }
}

int SliderPos(const CDialog& dlg, UINT id)
{
    const auto* s = dlg.GetDlgItemAs<CSliderCtrl>(id);
    return s ? s->GetPos() : 0;
}

} // namespace

CDrawTrajectoryDlg::CDrawTrajectoryDlg(CAtomscopeView* view) : CDialog(IDD, view), m_view(view)
{
}

CString CDrawTrajectoryDlg::TimeText(int step) const
{
    TimeStep t(m_view->GetDocument());
    t.SetStep(step);
    char text[32];
    std::snprintf(text, sizeof text, "%8.6e", t.GetTime());
    return text;
}

BOOL CDrawTrajectoryDlg::OnInitDialog()
{
    m_startTime = m_endTime = "0.000000e+00";
    m_startStep = 0;
    m_endStep = 2;
    m_points = 2;
    CDialog::OnInitDialog();
    SetSlider(*this, IDC_START, 0, 2, 0);
    SetSlider(*this, IDC_END, 0, 2, 2);
    SetSlider(*this, IDC_POINTS, 2, 3, 2);
    // Steps and points typed into their boxes move the sliders.
    for (auto [slider, edit] : {std::pair {IDC_START, IDC_START_STEP}, std::pair {IDC_END, IDC_END_STEP},
                                std::pair {IDC_POINTS, IDC_POINTS_EDIT}})
        if (auto* s = GetDlgItemAs<CSliderCtrl>(slider))
            s->SetBuddy(GetDlgItemAs<CEdit>(edit));
    KindColourList::Attach(*this);
    UpdateData(FALSE);
    return TRUE;
}

void CDrawTrajectoryDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_START_TIME, m_startTime);
    DDX_Text(dx, IDC_START_STEP, m_startStep);
    DDX_Text(dx, IDC_END_TIME, m_endTime);
    DDX_Text(dx, IDC_END_STEP, m_endStep);
    DDX_Text(dx, IDC_POINTS_EDIT, m_points);
    DDX_Radio(dx, IDC_ALL_LINES, m_areaFilter);
}

int CDrawTrajectoryDlg::GetStart() const
{
    return SliderPos(*this, IDC_START);
}
int CDrawTrajectoryDlg::GetEnd() const
{
    return SliderPos(*this, IDC_END);
}
int CDrawTrajectoryDlg::GetPoints() const
{
    return SliderPos(*this, IDC_POINTS);
}

void CDrawTrajectoryDlg::Refill()
{
    if (!GetWidget())
        Create(IDD, m_view);
    const int n = m_view->GetDocument()->GetStoredSteps();
    SetSlider(*this, IDC_START, 0, n, 0);
    SetSlider(*this, IDC_END, 0, n, n);
    // Two points at the least, so that the range stays a line.
    SetSlider(*this, IDC_POINTS, 2, std::max(n, 2), std::min(n, 100));
    m_startStep = 0;
    m_endStep = n;
    m_points = GetPoints();
    m_startTime = TimeText(0);
    m_endTime = TimeText(n);
    UpdateData(FALSE);
    const auto& sim = m_view->GetDocument()->GetSim();
    std::vector<CString> names(sim.groupName.begin(),
                               sim.groupName.begin() + std::min<std::size_t>(sim.groupName.size(), std::size_t(std::max(sim.groupCount, 0))));
    KindColourList::Fill(*this, names);
}

void CDrawTrajectoryDlg::OnSlider(UINT id)
{
    auto* start = GetDlgItemAs<CSliderCtrl>(IDC_START);
    auto* end = GetDlgItemAs<CSliderCtrl>(IDC_END);
    if (!start || !end)
        return;
    // The start stays before the end, the end after the start.
    if (id == IDC_START) {
        if (start->GetPos() >= end->GetPos())
            start->SetPos(end->GetPos() - 1);
        SetDlgItemText(IDC_START_STEP, std::to_string(start->GetPos()).c_str());
        SetDlgItemText(IDC_START_TIME, TimeText(start->GetPos()));
    } else if (id == IDC_END) {
        if (end->GetPos() <= start->GetPos())
            end->SetPos(start->GetPos() + 1);
        SetDlgItemText(IDC_END_STEP, std::to_string(end->GetPos()).c_str());
        SetDlgItemText(IDC_END_TIME, TimeText(end->GetPos()));
    } else {
        SetDlgItemText(IDC_POINTS_EDIT, std::to_string(GetPoints()).c_str());
    }
}

BOOL CDrawTrajectoryDlg::OnCommand(UINT id, UINT code)
{
    if (id >= KindColourList::ID_COLOUR_FIRST && id <= KindColourList::ID_COLOUR_LAST) {
        KindColourList::SetColour(*this, int(id - KindColourList::ID_COLOUR_FIRST));
        return TRUE;
    }
    switch (id) {
    case IDC_START:
    case IDC_END:
    case IDC_POINTS: OnSlider(id); return TRUE;
    case IDC_DRAW:
        m_view->Init();
        m_view->m_showTraj = 1;
        m_view->ReloadWithTrajectory(TRUE);
        m_view->Draw();
        return TRUE;
    case kCloseTrajId: ShowWindow(SW_HIDE); return TRUE;
    default: return CDialog::OnCommand(id, code);
    }
}

void CDrawTrajectoryDlg::Apply()
{
    if (GetWidget())
        UpdateData(TRUE);
    velt::gc::KesGcSim& frame = *m_view->GetSnapshot();
    for (int i = 0; i < KindColourList::Count(*this); ++i) {
        const bool checked = KindColourList::IsChecked(*this, i);
        frame.EnableTraj(i, checked ? 1 : 0);
        if (checked)
            frame.SetTrajColor(i, KindColourList::PaletteColour(KindColourList::ColourIndex(*this, i)));
    }
    frame.SetTrajType(m_areaFilter != 0 ? velt::gc::GcTrajectory::TRAJ_START_IN_BOX : velt::gc::GcTrajectory::TRAJ_ALL);
}

} // namespace velt::atomscope

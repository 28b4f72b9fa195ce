#include "CPairView.h"

#include "frontend/FrontEndDialogs.h"

#include "analysis/AnalysisCondition.h"
#include "platform/MessageBox.h"
#include "platform/ui/Controls.h"

#include <algorithm>

using platform::ui::Ctl;
using namespace velt::frontend;

namespace velt::pair {

namespace {

inline constexpr char kRmaxWarning[] = "[Rmax] must be greater than [Delta r].";
constexpr int kPeriodicFolding = 3; // the condition file's value for folding

const bool registered = platform::ui::RegisterDialogTemplate(
    "pair", {IDD_FORM,
             "",
             true,
             {{{IDC_STATIC, Ctl::Static, "Stored frames:"}, {IDC_FRAME_COUNT, Ctl::Static, ""}},
              {{IDC_STATIC, Ctl::Static, "Time between frames [fs]:"}, {IDC_FRAME_SPACING, Ctl::Static, ""}},
              {{IDC_STATIC, Ctl::Static, "Start frame:"},
               {CPairView::IDC_START_SLIDER, Ctl::Slider, "", 0, {}, 240},
               {CPairView::IDC_START, Ctl::Edit, "", 0, {}, 60}},
              {{IDC_STATIC, Ctl::Static, "Start time [ps]:"}, {IDC_FIRST_TIME, Ctl::Static, ""}},
              {{IDC_STATIC, Ctl::Static, "End frame:"},
               {CPairView::IDC_END_SLIDER, Ctl::Slider, "", 0, {}, 240},
               {CPairView::IDC_END, Ctl::Edit, "", 0, {}, 60}},
              {{IDC_STATIC, Ctl::Static, "End time [ps]:"}, {IDC_LAST_TIME, Ctl::Static, ""}},
              {{CPairView::IDC_MORE, Ctl::Button, "More..."}, {0, Ctl::Stretch}}}});

} // namespace

CPairView::CPairView(const FrontEndEnv& env, CFrontEndDoc& doc) : CFrontEndView(kPairKind, env, doc)
{
    (void)registered;
}

void CPairView::OnUpdate()
{
    m_resultName.clear();
    const std::vector<UINT> controls {IDC_START_SLIDER, IDC_END_SLIDER, IDC_START, IDC_END,
                                      IDC_FIRST_TIME,   IDC_LAST_TIME,  IDC_MORE};
    if (!ShowFrameCounts()) {
        EnableControls(controls, false);
        return;
    }
    const int n = m_doc.header.frameCount;
    const double reference = m_doc.header.referenceLength;
    analysis::ParCondition previous(PreviousCondition());
    if (previous.Read() == 0) {
        m_start = previous.firstFrame;
        m_end = previous.lastFrame;
        m_interval = previous.frameInterval;
        m_rMax = previous.rMax;
        m_deltaR = previous.deltaR;
        m_periodic = previous.periodic == kPeriodicFolding ? 1 : 0;
    } else {
        // A first run covers the whole trajectory.
        m_start = m_interval = 1;
        m_end = n;
        m_periodic = 1;
        m_rMax = reference;
        m_deltaR = reference > 0.05 ? 0.05 : reference / 2;
    }
    SetSlider(*this, IDC_START_SLIDER, 1, n, m_start);
    SetSlider(*this, IDC_END_SLIDER, 1, n, m_end);
    BuddySlider(*this, IDC_START_SLIDER, IDC_START);
    BuddySlider(*this, IDC_END_SLIDER, IDC_END);
    ShowPositions();
    EnableControls(controls, true);
}

void CPairView::ReadControls()
{
    m_start = SliderPos(*this, IDC_START_SLIDER);
    m_end = SliderPos(*this, IDC_END_SLIDER);
}

void CPairView::ShowPositions()
{
    const int start = SliderPos(*this, IDC_START_SLIDER), end = SliderPos(*this, IDC_END_SLIDER);
    CString text;
    text.Format("%d", start);
    SetDlgItemText(IDC_START, text);
    text.Format("%d", end);
    SetDlgItemText(IDC_END, text);
    text.Format("%e", FrameTime(start - 1));
    SetDlgItemText(IDC_FIRST_TIME, text);
    text.Format("%e", FrameTime(end - 1));
    SetDlgItemText(IDC_LAST_TIME, text);
}

void CPairView::OnControl(UINT id)
{
    switch (id) {
    case IDC_MORE: OnMore(); return;
    case IDC_START_SLIDER:
    case IDC_END_SLIDER: {
        // The start never passes the end: the other slider follows.
        const int start = SliderPos(*this, IDC_START_SLIDER), end = SliderPos(*this, IDC_END_SLIDER);
        if (id == IDC_END_SLIDER && end < start)
            SetSliderPos(*this, IDC_START_SLIDER, end);
        if (id == IDC_START_SLIDER && start > end)
            SetSliderPos(*this, IDC_END_SLIDER, start);
        ReadControls();
        ShowPositions();
        return;
    }
    default: return;
    }
}

BOOL CPairView::CanRun() const
{
    return m_doc.header.frameCount > 0 && SliderPos(*this, IDC_START_SLIDER) <= SliderPos(*this, IDC_END_SLIDER);
}

void CPairView::OnMore()
{
    ReadControls();
    CPairMoreDlg dlg(GetTopLevelParent());
    dlg.SetTemplateModule(m_kind.module);
    dlg.m_reference = m_doc.header.referenceLength;
    dlg.m_periodic = m_periodic;
    dlg.m_maximum = m_end - m_start;
    dlg.m_interval = m_end == m_start ? 0 : std::min(m_interval < 1 ? 1 : m_interval, m_end - m_start);
    dlg.m_rMax = m_rMax;
    dlg.m_deltaR = m_deltaR;
    if (dlg.DoModal() != IDOK)
        return;
    m_periodic = dlg.m_periodic;
    m_rMax = dlg.m_rMax;
    m_interval = dlg.m_interval;
    m_deltaR = dlg.m_deltaR;
    if (m_rMax / m_deltaR <= 1)
        AfxMessageBox(kRmaxWarning, MB_OK | MB_ICONEXCLAMATION);
    ReadControls();
    ShowPositions();
}

void CPairView::OnRun()
{
    ReadControls();
    RunAnalysis([this](const std::vector<std::string>& results) {
        return analysis::FormatCondition(analysis::ParConditionText {
            m_start, m_end, m_interval, m_rMax, m_deltaR, m_periodic ? kPeriodicFolding : 0, m_doc.path,
            results.at(0), results.at(1)});
    });
}

} // namespace velt::pair

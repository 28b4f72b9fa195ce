#include "CDriftView.h"

#include "frontend/FrontEndDialogs.h"

#include "analysis/AnalysisCondition.h"
#include "platform/ui/Controls.h"

#include <algorithm>

using platform::ui::Ctl;
using namespace velt::frontend;

namespace velt::drift {

namespace {

const bool registered = platform::ui::RegisterDialogTemplate(
    "drift", {IDD_FORM,
              "",
              true,
              {{{IDC_STATIC, Ctl::Static, "Stored frames:"}, {IDC_FRAME_COUNT, Ctl::Static, ""}},
               {{IDC_STATIC, Ctl::Static, "Time between frames [fs]:"}, {IDC_FRAME_SPACING, Ctl::Static, ""}},
               {{IDC_STATIC, Ctl::Static, "First frame:"},
                {CDriftView::IDC_FIRST_SLIDER, Ctl::Slider, "", 0, {}, 240},
                {CDriftView::IDC_FIRST, Ctl::Edit, "", 0, {}, 60}},
               {{IDC_STATIC, Ctl::Static, "First time [ps]:"}, {IDC_FIRST_TIME, Ctl::Static, ""}},
               {{IDC_STATIC, Ctl::Static, "Lag points:"},
                {CDriftView::IDC_LAG_SLIDER, Ctl::Slider, "", 0, {}, 240},
                {CDriftView::IDC_LAG, Ctl::Edit, "", 0, {}, 60}},
               {{IDC_STATIC, Ctl::Static, "Last time needed [ps]:"}, {IDC_LAST_TIME, Ctl::Static, ""}},
               {{CDriftView::IDC_MORE, Ctl::Button, "More..."}, {0, Ctl::Stretch}}}});

// A value of the previous condition file when it lies in [lo, hi].
int Checked(int value, int lo, int hi, int otherwise)
{
    return value >= lo && value <= hi ? value : otherwise;
}

} // namespace

CDriftView::CDriftView(const FrontEndEnv& env, CFrontEndDoc& doc) : CFrontEndView(kDriftKind, env, doc)
{
    (void)registered;
}

void CDriftView::OnUpdate()
{
    // Every document starts with all directions.
    m_mode = 1;
    m_dirX = m_dirY = m_dirZ = 0.0;
    m_resultName.clear();
    const std::vector<UINT> controls {IDC_FIRST_SLIDER, IDC_FIRST, IDC_LAG_SLIDER, IDC_LAG,
                                      IDC_FIRST_TIME,   IDC_LAST_TIME, IDC_MORE};
    if (!ShowFrameCounts()) {
        EnableControls(controls, false);
        SetDlgItemText(IDC_LAST_TIME, "");
        return;
    }
    const int n = m_doc.header.frameCount;
    // The lag points cover the whole run from its first stored frame, so
    // that a first analysis reaches every time the trajectory holds.
    const int wholeRun = std::max(n, 2);
    m_first = 1;
    m_lagCount = wholeRun;
    m_sampling = m_originInterval = m_originCount = 1;
    analysis::MsdCondition previous(PreviousCondition());
    if (previous.Read() == 0) {
        const analysis::TimeCorrelationHead& h = previous.head;
        m_first = Checked(h.firstFrame, 1, n, 1);
        m_lagCount = Checked(h.lagCount, 2, n - 1, wholeRun);
        m_sampling = Checked(h.samplingInterval, 1, n, 1);
        m_originInterval = Checked(h.originInterval, 1, n, 1);
        m_originCount = Checked(h.originCount, 1, n, 1);
    }
    SetSlider(*this, IDC_FIRST_SLIDER, 1, n, m_first);
    SetSlider(*this, IDC_LAG_SLIDER, 2, n, m_lagCount);
    BuddySlider(*this, IDC_FIRST_SLIDER, IDC_FIRST);
    BuddySlider(*this, IDC_LAG_SLIDER, IDC_LAG);
    LimitSliders();
    ShowTimes();
    EnableControls(controls, true);
}

void CDriftView::ReadControls()
{
    m_first = SliderPos(*this, IDC_FIRST_SLIDER);
    m_lagCount = SliderPos(*this, IDC_LAG_SLIDER);
}

// The sliders reach only values whose last frame read lies in the
// trajectory: the first frame leaves room for two lag points, the lag
// points end with the data. Moving one slider or More narrows the other.
void CDriftView::LimitSliders()
{
    ReadControls();
    const std::int64_t n = m_doc.header.frameCount;
    if (n < 2)
        return;
    const std::int64_t origins = (std::int64_t(m_originCount) - 1) * m_originInterval;
    const std::int64_t firstMax = std::clamp<std::int64_t>(n - (origins + 1) * m_sampling, 1, n);
    SetSlider(*this, IDC_FIRST_SLIDER, 1, int(firstMax), m_first);
    ReadControls();
    const std::int64_t lagMax = std::clamp<std::int64_t>((n - m_first) / m_sampling - origins + 1, 2, n);
    SetSlider(*this, IDC_LAG_SLIDER, 2, int(lagMax), m_lagCount);
    ReadControls();
}

void CDriftView::ShowTimes()
{
    CString text;
    text.Format("%d", SliderPos(*this, IDC_FIRST_SLIDER));
    SetDlgItemText(IDC_FIRST, text);
    text.Format("%d", SliderPos(*this, IDC_LAG_SLIDER));
    SetDlgItemText(IDC_LAG, text);
    text.Format("%e", FrameTime(m_first - 1));
    SetDlgItemText(IDC_FIRST_TIME, text);
    // The 0-based index of the last frame the analysis reads.
    const std::int64_t last =
        ((std::int64_t(m_originCount) - 1) * m_originInterval + m_lagCount - 1) * std::int64_t(m_sampling) +
        m_first - 1;
    if (last < m_doc.header.frameCount)
        text.Format("%e", FrameTime(last));
    else
        text = kExceeded;
    SetDlgItemText(IDC_LAST_TIME, text);
}

void CDriftView::OnControl(UINT id)
{
    switch (id) {
    case IDC_MORE: OnMore(); return;
    case IDC_FIRST_SLIDER:
    case IDC_LAG_SLIDER:
        LimitSliders();
        ShowTimes();
        return;
    default: return;
    }
}

BOOL CDriftView::CanRun() const
{
    return m_doc.header.frameCount >= 2 && GetDlgItemText(IDC_LAST_TIME) != kExceeded;
}

void CDriftView::OnMore()
{
    const int n = m_doc.header.frameCount;
    CDriftMoreDlg dlg(GetTopLevelParent());
    dlg.SetTemplateModule(m_kind.module);
    dlg.m_samplingMax = n - 1;
    dlg.m_originIntervalMax = n - 2;
    dlg.m_originCountMax = n - 1;
    dlg.m_sampling = m_sampling;
    dlg.m_originCount = m_originCount;
    dlg.m_originInterval = m_originInterval;
    dlg.m_mode = m_mode;
    dlg.m_dirX = m_dirX;
    dlg.m_dirY = m_dirY;
    dlg.m_dirZ = m_dirZ;
    if (dlg.DoModal() != IDOK)
        return;
    m_sampling = dlg.m_sampling;
    m_originCount = dlg.m_originCount;
    m_originInterval = dlg.m_originInterval;
    m_mode = dlg.m_mode;
    m_dirX = dlg.m_dirX;
    m_dirY = dlg.m_dirY;
    m_dirZ = dlg.m_dirZ;
    LimitSliders();
    ShowTimes();
}

void CDriftView::OnRun()
{
    ReadControls();
    RunAnalysis([this](const std::vector<std::string>& results) {
        return analysis::FormatCondition(analysis::MsdConditionText {m_first, m_lagCount, m_sampling,
                                                                     m_originInterval, m_originCount, m_doc.path,
                                                                     results.at(0), m_mode, m_dirX, m_dirY, m_dirZ});
    });
}

} // namespace velt::drift

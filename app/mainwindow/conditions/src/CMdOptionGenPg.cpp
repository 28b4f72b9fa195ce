/*
 * Edits the ensemble, the stepping, the temperature and pressure control, the cell-length schedule
 * and the cell shape of a run. Values go from the document to the members, from there to the
 * controls, and back by way of OnKillActive, which checks them, and OnApply, which stores them.
 * Total steps and frames follow each other while the user types, and m_quiet keeps the page from
 * answering its own writes. Stages are the exception to the path: the schedule dialog stores them
 * in the document itself.
 */
#include "VeltConditions/CMdOptionGenPg.h"
#include "VeltConditions/CMdCondScheduleDlg.h"
#include "VeltConditions/ConditionSettings.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltDocument/ConditionRules.h"
#include "VeltWD/ChkEdit.h"
#include "platform/Resources.h"

#include <limits>
#include <string>

using namespace velt::doc;

namespace velt::cond {

namespace {

using platform::ui::Ctl;

// WS_GROUP starts each radio group, and DDX_Radio numbers its buttons from 0 in this order. The
// order is thus part of the stored values: NVE is 0, NVT 1, NPH 2 and NPT 3.
const bool registeredMdOptionGenPg = platform::ui::RegisterDialogTemplate(
    "VeltConditions",
    {CMdOptionGenPg::IDD,
     "General",
     true,
     {{{0,
        Ctl::Group,
        "Ensemble",
        0,
        {{{CMdOptionGenPg::IDC_ENSEMBLE, Ctl::Radio, "NVE", WS_GROUP},
          {1242, Ctl::Radio, "NVT"},
          {1243, Ctl::Radio, "NPH"},
          {1244, Ctl::Radio, "NPT"}}}}},
      {{0,
        Ctl::Group,
        "Time",
        0,
        {{{0, Ctl::Static, "Total steps:"},
          {CMdOptionGenPg::IDC_TOTAL, Ctl::Edit},
          {0, Ctl::Static, "Time step [fs]:"},
          {CMdOptionGenPg::IDC_TIMESTEP, Ctl::Edit}},
         {{0, Ctl::Static, "First output step:"},
          {CMdOptionGenPg::IDC_FIRST, Ctl::Edit},
          {0, Ctl::Static, "Output interval:"},
          {CMdOptionGenPg::IDC_INTERVAL, Ctl::Edit}},
         {{0, Ctl::Static, "Frames:"}, {CMdOptionGenPg::IDC_FRAMES, Ctl::Edit}}}}},
      {{0,
        Ctl::Group,
        "Temperature",
        0,
        {{{CMdOptionGenPg::IDC_TEMP_CONST, Ctl::Radio, "Constant", WS_GROUP},
          {CMdOptionGenPg::IDC_TEMPERATURE, Ctl::Edit},
          {CMdOptionGenPg::IDC_TEMP_UNIT, Ctl::Static, ""},
          {CMdOptionGenPg::IDC_TEMP_SCHEDULE, Ctl::Radio, "Schedule"},
          {CMdOptionGenPg::IDC_TEMP_BUTTON, Ctl::Button, "Stages..."}}}}},
      {{0,
        Ctl::Group,
        "Pressure",
        0,
        {{{CMdOptionGenPg::IDC_PRESS_CONST, Ctl::Radio, "Constant", WS_GROUP},
          {CMdOptionGenPg::IDC_PRESSURE, Ctl::Edit},
          {CMdOptionGenPg::IDC_PRESS_UNIT, Ctl::Static, ""},
          {CMdOptionGenPg::IDC_PRESS_SCHEDULE, Ctl::Radio, "Schedule"},
          {CMdOptionGenPg::IDC_PRESS_BUTTON, Ctl::Button, "Stages..."}}}}},
      {{0,
        Ctl::Group,
        "Cell-length schedule",
        0,
        {{{CMdOptionGenPg::IDC_AXIS_NONE, Ctl::Radio, "None", WS_GROUP},
          {CMdOptionGenPg::IDC_AXIS_A, Ctl::Radio, "a"},
          {CMdOptionGenPg::IDC_AXIS_B, Ctl::Radio, "b"},
          {CMdOptionGenPg::IDC_AXIS_C, Ctl::Radio, "c"},
          {CMdOptionGenPg::IDC_CELL_BUTTON, Ctl::Button, "Stages..."}}}}},
      {{CMdOptionGenPg::IDC_EXTRA, Ctl::Check, "Extra output (averages of the run in its status at the end)"}},
      {{0,
        Ctl::Group,
        "Cell shape under pressure",
        0,
        {{{CMdOptionGenPg::IDC_SHAPE, Ctl::Radio, "Any", WS_GROUP},
          {1214, Ctl::Radio, "Cubic"},
          {1215, Ctl::Radio, "Rectangular"}}}}}}});

constexpr UINT kStrGenTemperature = 6005, kStrGenPressure = 6006, kStrGenCellLength = 6008;

// The names the page's messages give its fields.
struct FieldName {
    UINT id;
    const char* name;
};
constexpr FieldName kFieldNames[] = {
    {CMdOptionGenPg::IDC_TOTAL, "Total steps"},       {CMdOptionGenPg::IDC_TIMESTEP, "Time step"},
    {CMdOptionGenPg::IDC_FIRST, "First output step"}, {CMdOptionGenPg::IDC_INTERVAL, "Output interval"},
    {CMdOptionGenPg::IDC_TEMPERATURE, "Temperature"}, {CMdOptionGenPg::IDC_FRAMES, "Frames"},
};

// The text with its first two "%d" replaced by a and b; the text comes from
// the language file and is never used as a format.
CString WithNumbers(CString text, int a, int b)
{
    // Each pass searches from the start, which works because a number put in contains no "%d"
    // itself. With 900 and 400, "%d by %d" becomes "900 by 400"; a text with fewer places gets
    // only the numbers that fit.
    for (int value : {a, b}) {
        const int at = text.Find("%d");
        if (at < 0)
            break;
        text = text.Left(at) + std::to_string(value).c_str() + text.Mid(at + 2);
    }
    return text;
}

// The frame count of the stepping, or -1 when the three values do not fit.
int FrameCount(int total, int first, int interval)
{
    // The interval is tested before the remainder is taken, so an interval of 0 cannot divide.
    // Total 1000, first 100 and interval 300 give 900 / 300 + 1 = 4 frames, at steps 100, 400, 700
    // and 1000. An interval of 400 leaves a remainder of 100 and gives -1.
    if (total <= 1 || first <= 0 || interval <= 0 || first >= total || (total - first) % interval != 0)
        return -1;
    return (total - first) / interval + 1;
}

// The most frames a run of that stepping can store: its total steps are an int.
int MostFrames(int first, int interval)
{
    if (first <= 0 || interval <= 0)
        return 0;
    // Counts the intervals that fit between the first output step and the largest int, plus the
    // first frame: first 100 and interval 300 allow 7158279. The largest possible result, for
    // first 1 and interval 1, is the int maximum itself, so the cast loses nothing.
    return static_cast<int>((std::numeric_limits<int>::max() - static_cast<long long>(first)) / interval + 1);
}
constexpr UINT kItemExtraOutput = 7117, kItemShape = 7118;

} // namespace

CMdOptionGenPg::CMdOptionGenPg(CZepDoc* doc) : CMdOptionPage(IDD, doc)
{
}

void CMdOptionGenPg::LoadFromDocument()
{
    m_nEnsemble = m_doc->GetEnsemble();
    m_nTotalSteps = m_doc->m_totalSteps;
    m_dTimeStep = m_doc->m_timeStep;
    m_nFirstOutput = m_doc->m_firstOutputStep;
    m_nInterval = m_doc->m_outputInterval;
    // An interval of 0 gives -1 instead of a division by zero.
    m_nFrames = m_nInterval != 0 ? (m_nTotalSteps - m_nFirstOutput) / m_nInterval + 1 : -1;
    // The page knows two modes only, so every control value other than 0 selects the schedule
    // button.
    m_nTempMode = m_doc->m_tempControl != 0 ? 1 : 0;
    m_dTemperature = m_doc->m_temperature;
    m_nPressMode = m_doc->m_pressControl != 0 ? 1 : 0;
    m_dPressure = m_doc->m_pressure;
    // Button 0 is "None"; with the schedule on, the document's kind serves directly as the button
    // number for a, b or c.
    m_nAxis = m_doc->m_cellScheduleOn ? m_doc->m_cellScheduleKind : 0;
    // The item reads 1 when the document stores 3.
    m_bExtraOutput = GetItemInt(*m_doc, kItemExtraOutput) != 0 ? TRUE : FALSE;
    m_nShape = GetItemInt(*m_doc, kItemShape);
    m_nContinuation = m_doc->m_freshStart ? 0 : 1;
}

void CMdOptionGenPg::DoDataExchange(CDataExchange* dx)
{
    CMdOptionPage::DoDataExchange(dx);
    DDX_Radio(dx, IDC_ENSEMBLE, m_nEnsemble);
    DDX_Text(dx, IDC_TOTAL, m_nTotalSteps);
    DDX_Text(dx, IDC_TIMESTEP, m_dTimeStep);
    DDX_Text(dx, IDC_FIRST, m_nFirstOutput);
    DDX_Text(dx, IDC_INTERVAL, m_nInterval);
    // The frame count is derived from the other three fields, so it is written but not read back
    // here. OnKillActive looks at its text separately.
    if (!dx->m_bSaveAndValidate)
        DDX_Text(dx, IDC_FRAMES, m_nFrames);
    DDX_Radio(dx, IDC_TEMP_CONST, m_nTempMode);
    DDX_Text(dx, IDC_TEMPERATURE, m_dTemperature);
    DDX_Radio(dx, IDC_PRESS_CONST, m_nPressMode);
    DDX_Text(dx, IDC_PRESSURE, m_dPressure);
    DDX_Radio(dx, IDC_AXIS_NONE, m_nAxis);
    DDX_Check(dx, IDC_EXTRA, m_bExtraOutput);
    DDX_Radio(dx, IDC_SHAPE, m_nShape);
}

BOOL CMdOptionGenPg::OnInitDialog()
{
    CMdOptionPage::OnInitDialog();
    SetDlgItemText(IDC_TEMP_UNIT, ConditionSettings::TempUnit());
    SetDlgItemText(IDC_PRESS_UNIT, ConditionSettings::PresUnit());
    return TRUE;
}

void CMdOptionGenPg::ShowDependencies()
{
    // A continuation keeps the stepping of its chain, so these three fields are locked. The total
    // steps and the frames stay open, as they set how far it runs.
    EnableAll({IDC_TIMESTEP, IDC_FIRST, IDC_INTERVAL}, m_nContinuation == 0);
    ApplyEnsemble();
}

// Reads the buttons and not m_nEnsemble, which follows a click only at the next data exchange. The
// four button ids must be consecutive from IDC_ENSEMBLE. With none checked, the member decides.
int CMdOptionGenPg::CheckedEnsemble() const
{
    for (int i = 0; i < 4; ++i)
        if (IsChecked(IDC_ENSEMBLE + static_cast<UINT>(i)))
            return i;
    return m_nEnsemble;
}

// Enables the controls that the checked ensemble can use and resets the others, so that no
// schedule stays chosen under an ensemble that does not take it. Temperature control goes with NVT
// and NPT, pressure control with NPH and NPT.
void CMdOptionGenPg::ApplyEnsemble()
{
    const int e = CheckedEnsemble();
    const bool t = e == 1 || e == 3;
    const bool p = e == 2 || e == 3;
    // The former value is put back at the end, not plain false, so a caller that was already quiet
    // stays so.
    const bool quiet = m_quiet;
    m_quiet = true;
    EnableAll({IDC_TEMP_CONST, IDC_TEMP_SCHEDULE}, t);
    if (t) {
        const bool constant = IsChecked(IDC_TEMP_CONST);
        Enable(IDC_TEMPERATURE, constant);
        Enable(IDC_TEMP_BUTTON, !constant);
    } else {
        CheckRadioButton(IDC_TEMP_CONST, IDC_TEMP_SCHEDULE, IDC_TEMP_CONST);
        // Without temperature control the value can still be typed for a fresh run, but not for a
        // continuation; only the schedule is ruled out in both cases.
        Enable(IDC_TEMPERATURE, m_nContinuation == 0);
        Enable(IDC_TEMP_BUTTON, false);
    }
    EnableAll({IDC_PRESS_CONST, IDC_PRESS_SCHEDULE}, p);
    if (p) {
        const bool constant = IsChecked(IDC_PRESS_CONST);
        Enable(IDC_PRESSURE, constant);
        Enable(IDC_PRESS_BUTTON, !constant);
    } else {
        CheckRadioButton(IDC_PRESS_CONST, IDC_PRESS_SCHEDULE, IDC_PRESS_CONST);
        EnableAll({IDC_PRESSURE, IDC_PRESS_BUTTON}, false);
    }
    EnableAll({IDC_AXIS_NONE, IDC_AXIS_A, IDC_AXIS_B, IDC_AXIS_C}, !p);
    // Pressure control and a cell-length schedule exclude each other, so these ensembles fall back
    // to "None". The cell shape below is the opposite case and is open only under pressure
    // control.
    if (p) {
        CheckDlgButton(IDC_AXIS_NONE, BST_CHECKED);
        for (UINT id : {IDC_AXIS_A, IDC_AXIS_B, IDC_AXIS_C})
            CheckDlgButton(id, BST_UNCHECKED);
        Enable(IDC_CELL_BUTTON, false);
    } else {
        Enable(IDC_CELL_BUTTON, !IsChecked(IDC_AXIS_NONE));
    }
    EnableAll({IDC_SHAPE, 1214, 1215}, p);
    m_quiet = quiet;
    MarkModified();
}

// Gives the field's check a readable name for its messages when the table has one, and the page's
// plain check otherwise.
velt::wd::CChkEdit CMdOptionGenPg::CheckField(UINT id) const
{
    for (const FieldName& f : kFieldNames)
        if (f.id == id)
            return velt::wd::CChkEdit(GetDlgItemAs<CEdit>(id), f.name);
    return Check(id);
}

// Checks each field alone first and their combination after that. The chain of || stops at the
// first field that fails, so the user gets one message at a time. "Greater than the least value
// minus 1" is the same as "at least the least value" for these whole numbers.
bool CMdOptionGenPg::CheckStepping()
{
    // The document's rule; each field's own message names it.
    if (!(CheckField(IDC_TOTAL) > velt::doc::kLeastTotalSteps - 1) ||
        !(CheckField(IDC_FIRST) > velt::doc::kLeastFirstOutputStep - 1) ||
        !(CheckField(IDC_INTERVAL) > velt::doc::kLeastOutputInterval - 1))
        return false;
    const int total = Check(IDC_TOTAL).Int();
    const int first = Check(IDC_FIRST).Int();
    const int interval = Check(IDC_INTERVAL).Int();
    switch (velt::doc::CheckStepping(total, first, interval)) {
    case velt::doc::SteppingFault::none: return true;
    case velt::doc::SteppingFault::notMultiple:
        // The message gets the steps after the first output and the interval: 1000 total, first
        // 100 and interval 400 fill in 900 and 400.
        CheckField(IDC_INTERVAL).ErrorMessage(
            WithNumbers(platform::LoadResourceString(kTextNotMultiple), total - first, interval), kMsgNotMultiple);
        return false;
    default:
        CheckField(IDC_FIRST).ErrorMessage(
            WithNumbers(platform::LoadResourceString(kTextFirstNotBelowTotal), first, total), kMsgFirstNotBelowTotal);
        return false;
    }
}

// The inverse of FrameCount: 4 frames with first 100 and interval 300 set the total to 100 + 3 *
// 300 = 1000. Text that gives no usable count is passed over without a message, since the user may
// still be typing; OnKillActive speaks up when the page is left.
void CMdOptionGenPg::TakeFrames()
{
    const CString text = GetDlgItemText(IDC_FRAMES).Trim();
    char* end = nullptr;
    const long frames = std::strtol(text.GetString(), &end, 10);
    const int first = Check(IDC_FIRST).Int(), interval = Check(IDC_INTERVAL).Int();
    // *end is set when anything follows the digits, so "12x" is refused. MostFrames gives 0 when
    // first or interval is not positive, which refuses every count, and otherwise bounds frames so
    // that the total still fits an int.
    if (text.IsEmpty() || *end || frames < 1 || frames > MostFrames(first, interval))
        return;
    const long long total = first + (frames - 1LL) * interval;
    // One frame stores only the first output step: no run is that short.
    if (total <= first)
        return;
    CString steps;
    steps.Format("%lld", total);
    // The total is written only when it differs, as the write may raise a change notice that leads
    // through OnCommand to ShowFrames. ShowFrames then puts back the same count.
    if (GetDlgItemText(IDC_TOTAL) != steps)
        SetDlgItemText(IDC_TOTAL, steps);
}

void CMdOptionGenPg::ShowFrames()
{
    const int frames = FrameCount(Check(IDC_TOTAL).Int(), Check(IDC_FIRST).Int(), Check(IDC_INTERVAL).Int());
    CString text;
    // The field is left empty when the three values do not fit together, so no stale count stays
    // beside them.
    if (frames > 0)
        text.Format("%d", frames);
    // Without this, the write could come back through OnCommand to TakeFrames and change the total
    // steps under the user's typing.
    m_quiet = true;
    SetDlgItemText(IDC_FRAMES, text);
    m_quiet = false;
}

// Opens the stage editor for the quantity of the pressed button. For the cell button, the checked
// axis decides the kind, and with "None" checked nothing opens.
void CMdOptionGenPg::OpenSchedule(UINT button)
{
    if (!(Check(IDC_TOTAL) > 1))
        return;
    int kind = -1;
    if (button == IDC_TEMP_BUTTON)
        kind = CMdCondScheduleDlg::kTemperature;
    else if (button == IDC_PRESS_BUTTON)
        kind = CMdCondScheduleDlg::kPressure;
    else if (IsChecked(IDC_AXIS_A))
        kind = CMdCondScheduleDlg::kCellA;
    else if (IsChecked(IDC_AXIS_B))
        kind = CMdCondScheduleDlg::kCellB;
    else if (IsChecked(IDC_AXIS_C))
        kind = CMdCondScheduleDlg::kCellC;
    if (kind < 0)
        return;
    CMdCondScheduleDlg dlg(m_doc, this);
    dlg.m_nKind = kind;
    // Taken from the field and not from the document, so that stages are bounded by the total the
    // user sees, even before it is applied.
    dlg.m_nTotalSteps = Check(IDC_TOTAL).Int();
    if (dlg.DoModal() == IDOK)
        MarkModified();
}

BOOL CMdOptionGenPg::OnCommand(UINT id, UINT code)
{
    // Notices caused by the page's own writes go to the base class only, so they start no further
    // updates.
    if (m_quiet)
        return CMdOptionPage::OnCommand(id, code);
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_ENSEMBLE:
        case 1242:
        case 1243:
        case 1244: ApplyEnsemble(); return TRUE;
        case IDC_TEMP_CONST:
        case IDC_TEMP_SCHEDULE:
            Enable(IDC_TEMPERATURE, id == IDC_TEMP_CONST);
            Enable(IDC_TEMP_BUTTON, id != IDC_TEMP_CONST);
            MarkModified();
            return TRUE;
        case IDC_PRESS_CONST:
        case IDC_PRESS_SCHEDULE:
            Enable(IDC_PRESSURE, id == IDC_PRESS_CONST);
            Enable(IDC_PRESS_BUTTON, id != IDC_PRESS_CONST);
            MarkModified();
            return TRUE;
        case IDC_AXIS_NONE:
        case IDC_AXIS_A:
        case IDC_AXIS_B:
        case IDC_AXIS_C:
            Enable(IDC_CELL_BUTTON, id != IDC_AXIS_NONE);
            MarkModified();
            return TRUE;
        case IDC_TEMP_BUTTON:
        case IDC_PRESS_BUTTON:
        case IDC_CELL_BUTTON: OpenSchedule(id); return TRUE;
        default: break;
        }
    }
    // The frame count follows the typing; the fields' combination is
    // checked when the page is left or applied, so the user can go from
    // one field to another to make them fit.
    if (code == EN_CHANGE && (id == IDC_TOTAL || id == IDC_FIRST || id == IDC_INTERVAL)) {
        ShowFrames();
        return CMdOptionPage::OnCommand(id, code);
    }
    // A frame count typed in sets the run's length for the first output step
    // and interval (the only way a continuation, whose stepping is its
    // chain's, says how many more frames it stores).
    if (code == EN_CHANGE && id == IDC_FRAMES) {
        TakeFrames();
        return TRUE;
    }
    return CMdOptionPage::OnCommand(id, code);
}

// Checks the page before it may be left, stopping at the first failure. The data exchange comes
// first, then the stepping, since the frame check after it needs a stepping that fits.
BOOL CMdOptionGenPg::OnKillActive()
{
    if (!UpdateData(TRUE))
        return FALSE;
    if (!CheckStepping())
        return FALSE;
    // Frames typed that no run of this stepping holds: said, not dropped.
    const int frames = FrameCount(Check(IDC_TOTAL).Int(), Check(IDC_FIRST).Int(), Check(IDC_INTERVAL).Int());
    // Text equal to the computed count needs no check. It differs when TakeFrames passed over the
    // typing: with a stepping that gives 4 frames, a typed "1" leaves the total alone and is
    // refused here for not being above 1.
    if (CString(std::to_string(frames).c_str()) != GetDlgItemText(IDC_FRAMES).Trim() &&
        (!(CheckField(IDC_FRAMES) > 1) ||
         !(CheckField(IDC_FRAMES) <= MostFrames(Check(IDC_FIRST).Int(), Check(IDC_INTERVAL).Int()))))
        return FALSE;
    // A time step of 0 is refused, while a temperature of 0 is allowed.
    if (!(CheckField(IDC_TIMESTEP) > 0.0) || !(CheckField(IDC_TEMPERATURE) >= 0.0))
        return FALSE;
    auto noStages = [&](UINT quantity) {
        ShowConditionMessage(kMsgNoStages, MB_OK | MB_ICONEXCLAMATION, platform::LoadResourceString(quantity));
        return FALSE;
    };
    // A schedule without stages would have nothing to follow. The counts are read from the
    // document because the schedule dialog has already stored them there.
    if (!IsChecked(IDC_TEMP_CONST) && m_doc->m_tempStages.count == 0)
        return noStages(kStrGenTemperature);
    if (!IsChecked(IDC_PRESS_CONST) && m_doc->m_pressStages.count == 0)
        return noStages(kStrGenPressure);
    if (!IsChecked(IDC_AXIS_NONE) && m_doc->m_cellStages.count == 0)
        return noStages(kStrGenCellLength);
    return TRUE;
}

BOOL CMdOptionGenPg::OnApply()
{
    // The ensemble goes first, because the document's answer to it decides further down whether
    // the pressure or the cell schedule is stored.
    m_doc->SetEnsemble(m_nEnsemble);
    m_doc->SetTotalSteps(m_nTotalSteps);
    m_doc->SetTimeStep(m_dTimeStep);
    m_doc->SetFirstOutputStep(m_nFirstOutput);
    m_doc->SetOutputInterval(m_nInterval);
    // Output runs to the end of the run, which matches a frame count that includes the last step.
    m_doc->SetLastOutputStep(m_nTotalSteps);
    // The page's temperature is stored only in constant mode. Under a schedule the initial value
    // is the one the schedule dialog put into the document, and writing the page's copy would
    // replace it. The pressure below is handled the same way.
    if (m_nTempMode == 0) {
        m_doc->SetTempControlOff();
        m_doc->SetTemperature(m_dTemperature);
    } else {
        m_doc->SetTempControlOn();
    }
    // Asked back from the document, so the branch follows the ensemble it really holds and not the
    // one requested.
    const int stored = m_doc->GetEnsemble();
    if (stored == 2 || stored == 3) {
        if (m_nPressMode == 0) {
            m_doc->SetPressControlOff();
            m_doc->SetPressure(m_dPressure);
        } else {
            m_doc->SetPressControlOn();
        }
    } else {
        // Reached only without pressure control, in line with ApplyEnsemble, which offers the axes
        // in just that case; 0 stands for no axis.
        m_doc->SetCellScheduleKind(m_nAxis);
    }
    SetItemInt(*m_doc, kItemExtraOutput, m_bExtraOutput ? 1 : 0);
    SetItemInt(*m_doc, kItemShape, m_nShape);
    m_bModified = FALSE;
    return TRUE;
}

} // namespace velt::cond

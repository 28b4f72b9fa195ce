/*
 * Evaluates the physical properties of a document's simulation trajectory and shows them in a
 * dialog, most with their error beside them. Opening the dialog only asks which steps are stored
 * and fills the range boxes. Pressing Compute checks the layout of the trajectory, evaluates the
 * chosen steps, fills the boxes and keeps both the full result and the plain numbers in members.
 * The computed flag is cleared at the start and set at the very end, so each early return leaves
 * it at zero. Choosing another kind afterwards redraws from the kept result without a new
 * evaluation.
 */
#include "VeltForcefieldDialogs/CPhysicalProperties.h"

#include "VeltDB/MagicNo.h"
#include "VeltDB/TrajectoryHeaderReader.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltForcefield/PropertyEvaluation.h"
#include "VeltForcefield/TrajectoryReader.h"
#include "platform/MessageBox.h"
#include "platform/NumericLocale.h"
#include "platform/Resources.h"

#include <cmath>
#include <stdexcept>

namespace velt::ffdlg {

namespace {

using platform::ui::Ctl;
using platform::ui::DlgItem;

// The layout whose trajectories our engine writes; the evaluation reads no other.
constexpr std::uint32_t kBulkSimMagic = 0xcdb0b3bc;

DlgItem Value(UINT id)
{
    return {id, Ctl::Edit, "", ES_READONLY, {}, 120};
}

// A value's error, beside it.
DlgItem Error(UINT id)
{
    // The error box's id is the value's id plus a fixed offset, which lets ShowEstimate reach both
    // boxes from one id. A new value therefore needs its id plus the offset free as well.
    return {id + CPhysicalProperties::IDC_ERROR_OFFSET, Ctl::Edit, "", ES_READONLY, {}, 90};
}

DlgItem Label(UINT id, const char* text)
{
    return {id, Ctl::Static, text, 0, {}, 260};
}

// The registration runs as a side effect of initialising this constant. The six cell boxes take
// consecutive ids from IDC_CELL_A, lengths first and then angles, and OnCompute relies on that
// order.
const bool registeredPhysicalProperties = platform::ui::RegisterDialogTemplate(
    "VeltForcefieldDialogs",
    {CPhysicalProperties::IDD,
     "Physical Properties",
     false,
     {{{0, Ctl::Static, "Computed from the trajectory of this MD input, each value ± its standard error."}},
      {{0, Ctl::Static, "Stored steps from"},
       {CPhysicalProperties::IDC_FROM, Ctl::Edit, "", 0, {}, 90},
       {0, Ctl::Static, "to"},
       {CPhysicalProperties::IDC_TO, Ctl::Edit, "", 0, {}, 90},
       {CPhysicalProperties::IDC_WHOLE_RUN, Ctl::Check, "Whole joined run"}},
      {Label(1369, "Density ρ (g/cm³):"), Value(CPhysicalProperties::IDC_DENSITY),
       Error(CPhysicalProperties::IDC_DENSITY)},
      {Label(1370, "Isothermal compressibility κ (GPa⁻¹):"), Value(CPhysicalProperties::IDC_COMPRESSIBILITY),
       Error(CPhysicalProperties::IDC_COMPRESSIBILITY)},
      {Label(1371, "Static dielectric constant ε:"), Value(CPhysicalProperties::IDC_DIELECTRIC),
       Error(CPhysicalProperties::IDC_DIELECTRIC)},
      {Label(1372, "Shear viscosity η (cP):"), Value(CPhysicalProperties::IDC_VISCOSITY),
       Error(CPhysicalProperties::IDC_VISCOSITY)},
      {{0, Ctl::Static, "Self-diffusion coefficient (10⁻⁵ cm²/s) of", 0, {}, 260}},
      {{CPhysicalProperties::IDC_KINDS, Ctl::DropList, "", 0, {}, 130}, Value(CPhysicalProperties::IDC_SELF_DIFFUSION),
       Error(CPhysicalProperties::IDC_SELF_DIFFUSION)},
      {{1374, Ctl::Static, "Cell lengths a, b, c (Å):", 0, {}, 260}},
      {Value(CPhysicalProperties::IDC_CELL_A), Value(CPhysicalProperties::IDC_CELL_A + 1),
       Value(CPhysicalProperties::IDC_CELL_A + 2)},
      {{1373, Ctl::Static, "Cell angles α, β, γ (°):", 0, {}, 260}},
      {Value(CPhysicalProperties::IDC_CELL_A + 3), Value(CPhysicalProperties::IDC_CELL_A + 4),
       Value(CPhysicalProperties::IDC_CELL_A + 5)},
      {{CPhysicalProperties::IDC_NOTES, Ctl::MultiEdit, "", ES_READONLY, {}, 520, 280}},
      {{1197, Ctl::Separator, ""}},
      {{CPhysicalProperties::IDC_COMPUTE, Ctl::Button, "Compute"},
       {0, Ctl::Stretch},
       {IDOK, Ctl::DefButton, "Close"}}}});

// The error beside a value: two significant digits.
CString ErrorText(double error)
{
    // An infinite or NaN error leaves the box blank instead of putting it into words.
    if (!std::isfinite(error))
        return "";
    return ("± " + ff::SentenceNumber(error, 2)).c_str();
}

bool IsUnreadableHeader(const std::runtime_error& e)
{
    // The cast gives null for a runtime_error of another type, so only a header error of this one
    // kind counts. Other failures are left to the magic number test in OnCompute.
    const auto* h = dynamic_cast<const db::TrajectoryHeaderError*>(&e);
    return h && h->GetKind() == db::TrajectoryHeaderError::kNotATrajectory;
}

} // namespace

// Takes a function rather than a pointer, so that ShowStoredSteps and OnCompute each ask for the
// document when they run. Both accept an empty function and a null result.
CPhysicalProperties::CPhysicalProperties(std::function<doc::CZepDoc*()> document, CWnd* parent)
    : CDialog(IDD, parent), m_document(std::move(document))
{
    (void)registeredPhysicalProperties;
}

BOOL CPhysicalProperties::OnInitDialog()
{
    CDialog::OnInitDialog();
    ShowStoredSteps();
    return TRUE;
}

BOOL CPhysicalProperties::OnCommand(UINT id, UINT code)
{
    if (id == IDC_COMPUTE && code == BN_CLICKED) {
        OnCompute();
        return TRUE;
    }
    if (id == IDC_KINDS && code == CBN_SELCHANGE) {
        OnKindSelChange();
        return TRUE;
    }
    if (id == IDC_WHOLE_RUN && code == BN_CLICKED) {
        OnWholeRun();
        return TRUE;
    }
    return CDialog::OnCommand(id, code);
}

void CPhysicalProperties::ShowStoredSteps()
{
    // Cleared first, so that a missing document or a failed read leaves the range boxes empty and
    // the whole-run box disabled.
    m_haveStored = false;
    doc::CZepDoc* doc = m_document ? m_document() : nullptr;
    if (doc) {
        ff::EvaluationInputs in = ff::EvaluationInputsOf(*doc);
        in.readStoppedRun = true;
        // A failure here is not reported: the dialog still opens, and the messages about the
        // trajectory come from OnCompute.
        try {
            m_stored = ff::StoredStepsOf(in);
            m_haveStored = true;
        } catch (const std::runtime_error&) {
        }
    }
    // By default the steps the conditions ask for: this input's own run,
    // from its first output step.
    SetDlgItemText(IDC_FROM, m_haveStored ? CString(std::to_string(m_stored.ownFirst).c_str()) : CString());
    SetDlgItemText(IDC_TO, m_haveStored ? CString(std::to_string(m_stored.last).c_str()) : CString());
    // Starts clear to agree with the From box, which was just given the start of the input's own
    // run.
    CheckDlgButton(IDC_WHOLE_RUN, 0);
    if (CWnd* whole = GetDlgItem(IDC_WHOLE_RUN))
        whole->EnableWindow(m_haveStored && m_stored.joined);
}

void CPhysicalProperties::OnWholeRun()
{
    if (!m_haveStored)
        return;
    const bool whole = IsDlgButtonChecked(IDC_WHOLE_RUN) != 0;
    // Only the start changes; the To box keeps what it shows. With first 0 and ownFirst 5000,
    // ticking the box writes 0 and clearing it writes 5000, in both cases over a start typed by
    // hand.
    SetDlgItemText(IDC_FROM, std::to_string(whole ? m_stored.first : m_stored.ownFirst).c_str());
}

void CPhysicalProperties::Message(UINT id, const std::string& detail, const std::string& reason)
{
    // The resource text takes the detail first and the reason second, so its placeholders must
    // keep that order. A text with fewer placeholders leaves the rest unused.
    m_strMessage.Format(platform::LoadResourceString(id).GetString(), detail.c_str(), reason.c_str());
    platform::MessageBoxRequest box;
    box.text = m_strMessage;
    box.stringId = id;
    box.type = MB_OK;
    platform::ShowMessageBox(box);
}

// Fills a value box and its error box from one estimate and returns the number to keep: the value
// when it is shown, 0.0 when words stand in its place. The error box is written either way, so
// none is left over from an earlier computation.
double CPhysicalProperties::ShowEstimate(UINT id, const ff::Estimate& e)
{
    // A dielectric constant whose dipole never turned is the frozen dipole's,
    // no property of the system: its box says so, as for no value.
    if (!e.Given() || e.reason == ff::Reason::meanDipole) {
        const ff::Standing s = ff::StandingOf(e.reason);
        SetDlgItemText(id, platform::LoadResourceString(s == ff::Standing::notInEquilibrium ? kStrNotInEquilibrium
                                                        : s == ff::Standing::notTrusted      ? kStrNotTrusted
                                                                                             : kStrNotAvailable));
        SetDlgItemText(id + IDC_ERROR_OFFSET, "");
        // Not computed, so that the fitting tool offers no target from it.
        return 0.0;
    }
    // The box gets the value formatted with its error, while the number returned below is the
    // unformatted one.
    SetDlgItemText(id, ff::ValueText(e.value, e.error).c_str());
    SetDlgItemText(id + IDC_ERROR_OFFSET, ErrorText(ff::ShownError(e.value, e.error)));
    return e.value;
}

void CPhysicalProperties::OnCompute()
{
    // The numeric members keep the previous run's values until new ones are stored, so this flag
    // must be tested before they are used.
    m_bComputed = 0;
    SetDlgItemText(IDC_NOTES, "");
    doc::CZepDoc* doc = m_document ? m_document() : nullptr;
    if (!doc)
        return;
    // The kinds are added in the order of their type number up to the first null. OnKindSelChange
    // uses the list position as the index into the coefficients, so a reordered list would show
    // another kind's value.
    auto* kinds = GetDlgItemAs<CComboBox>(IDC_KINDS);
    if (kinds) {
        kinds->ResetContent();
        for (int t = 0; const doc::MolTypeRec* type = doc->GetMolType(t); ++t)
            kinds->AddString(type->name);
    }

    ff::EvaluationInputs in = ff::EvaluationInputsOf(*doc);
    in.readStoppedRun = true;
    m_strSimPath = in.simPath.c_str();
    // The steps chosen in the dialog; an empty box keeps the conditions'.
    auto step = [this](UINT id) -> std::int64_t {
        // -1 stands for no chosen step. "2000" gives 2000, while an empty box, text that is no
        // number and "-5" all give -1.
        BOOL ok = FALSE;
        const int v = GetDlgItemInt(id, &ok, TRUE);
        return ok && v >= 0 ? v : -1;
    };
    in.fromStep = step(IDC_FROM);
    in.toStep = step(IDC_TO);

    // Only the current bulk layout is evaluated; a file that is not a
    // trajectory at all counts as another layout.
    {
        // The probe goes no further than the header, and its block ends before the evaluation
        // starts, so the reader is destroyed by then.
        ff::TrajectoryReader probe(in.simPath);
        if (!probe.Open()) {
            Message(kMsgCannotRead, in.simPath + ": the trajectory cannot be opened.");
            return;
        }
        // Why the layout cannot be evaluated, and what the user can do.
        auto wrongLayout = [&] {
            const bool supply = db::MagicNo::IsSimSp(static_cast<std::int32_t>(probe.magic));
            Message(kMsgWrongLayout, in.simPath,
                    platform::LoadResourceString(supply ? kStrSupplyRun : kStrOtherLayout).GetString());
        };
        try {
            probe.ReadHeader();
        } catch (const std::runtime_error& e) {
            // A failed header read ends in one of two messages. A file that is no trajectory, or
            // one whose nonzero magic number is not the bulk one, has the wrong layout. If the
            // magic number is still 0, or is the bulk one, the reader's own message is shown.
            if (IsUnreadableHeader(e) || (probe.magic != 0 && probe.magic != kBulkSimMagic))
                wrongLayout();
            else
                Message(kMsgCannotRead, e.what());
            return;
        }
        // A header that reads without error can still belong to another layout, so the magic
        // number is tested here too.
        if (probe.magic != kBulkSimMagic) {
            wrongLayout();
            return;
        }
    }

    ff::PropertyRequest all;
    all.on = ff::PropertySwitches::All();
    all.allKinds = true;
    ff::ComputedProperties c;
    // Only these two exception types are turned into messages. Another one leaves the method with
    // m_bComputed at 0 and m_result unchanged.
    try {
        c = ff::EvaluateProperties(in, all);
    } catch (const ff::PropertyRequestError& e) {
        Message(kMsgCannotEvaluate, e.what());
        return;
    } catch (const ff::PropertyEvaluationError& e) {
        Message(kMsgCannotRead, e.what());
        return;
    }
    // m_result, m_nKinds and m_pKindCoefficients are replaced together, since OnKindSelChange uses
    // them as one set.
    m_result = c;
    m_nKinds = c.kindCount;
    // A kind without a value keeps its place as 0.0, so the indexes still match those of
    // c.selfDiffusion.
    m_pKindCoefficients.assign(c.selfDiffusion.size(), 0.0);
    for (std::size_t k = 0; k < c.selfDiffusion.size(); ++k)
        m_pKindCoefficients[k] = c.selfDiffusion[k].Given() ? c.selfDiffusion[k].value : 0.0;
    // The steps the result reports replace the typed ones, so a box left empty now shows a number.
    SetDlgItemText(IDC_FROM, std::to_string(c.firstStep).c_str());
    SetDlgItemText(IDC_TO, std::to_string(c.lastStep).c_str());

    m_dCompressibility = ShowEstimate(IDC_COMPRESSIBILITY, c.compressibility);
    m_dDensity = ShowEstimate(IDC_DENSITY, c.density);
    // Box and array index advance together: 0 to 2 are the lengths a, b, c and 3 to 5 the angles,
    // so IDC_CELL_A + 4 shows β from c.cell[4].
    for (UINT i = 0; i < 6; ++i)
        m_dCell[i] = ShowEstimate(IDC_CELL_A + i, c.cell[i]);
    if (kinds && kinds->GetCount() > 0)
        kinds->SetCurSel(0);
    // Without a kind there may be no first element to read. Kind 0 is also the one selected in the
    // list and described in the notes below.
    if (m_nKinds > 0)
        ShowEstimate(IDC_SELF_DIFFUSION, c.selfDiffusion[0]);
    m_dDielectric = ShowEstimate(IDC_DIELECTRIC, c.dielectric);
    m_dViscosity = ShowEstimate(IDC_VISCOSITY, c.viscosity);
    SetDlgItemText(IDC_NOTES, ff::PropertyNotes(c, 0).c_str());

    // Judges the members, so it has to follow the last ShowEstimate. When it fails the boxes stay
    // filled, but the results do not count as computed.
    if (ResultsInvalid()) {
        Message(kMsgUnusable);
        return;
    }
    m_bComputed = 1;
}

void CPhysicalProperties::OnKindSelChange()
{
    auto* kinds = GetDlgItemAs<CComboBox>(IDC_KINDS);
    if (!kinds)
        return;
    const int chosen = kinds->GetCurSel();
    // GetCurSel is negative when nothing is selected. With three kinds, the choices 0 to 2 pass.
    if (chosen >= 0 && chosen < m_nKinds && static_cast<std::size_t>(chosen) < m_pKindCoefficients.size()) {
        // The notes give the kind shown, with its error and halves.
        if (m_result.kindCount == m_nKinds && static_cast<std::size_t>(chosen) < m_result.selfDiffusion.size()) {
            ShowEstimate(IDC_SELF_DIFFUSION, m_result.selfDiffusion[static_cast<std::size_t>(chosen)]);
            SetDlgItemText(IDC_NOTES, ff::PropertyNotes(m_result, chosen).c_str());
        } else {
            // Without a matching full result only the plain coefficient is left. It is formatted
            // with an error of 0.0, and the error box and the notes stay as they are.
            SetDlgItemText(IDC_SELF_DIFFUSION,
                           ff::ValueText(m_pKindCoefficients[static_cast<std::size_t>(chosen)], 0.0).c_str());
        }
    }
}

int CPhysicalProperties::ResultsInvalid() const
{
    // Puts the kept numbers back into a ComputedProperties so that HasInvalidProperty can judge
    // them. Only values are copied; errors and reasons stay as constructed, so a 0.0 that
    // ShowEstimate returned for a missing value is passed on as a plain number.
    ff::ComputedProperties c;
    c.density.value = m_dDensity;
    c.compressibility.value = m_dCompressibility;
    c.dielectric.value = m_dDielectric;
    c.viscosity.value = m_dViscosity;
    for (int i = 0; i < 6; ++i)
        c.cell[static_cast<std::size_t>(i)].value = m_dCell[i];
    for (double v : m_pKindCoefficients) {
        ff::Estimate e;
        e.value = v;
        c.selfDiffusion.push_back(e);
    }
    c.kindCount = m_nKinds;
    return ff::HasInvalidProperty(c, ff::PropertySwitches::All()) ? 1 : 0;
}

} // namespace velt::ffdlg

#include "VeltForcefieldDialogs/CPhysicalProperties.h"

#include "VeltDB/MagicNo.h"
#include "VeltDB/TrajectoryHeaderReader.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltForcefield/PropertyEvaluation.h"
#include "VeltForcefield/TrajectoryReader.h"
#include "platform/MessageBox.h"
#include "platform/NumericLocale.h"
#include "platform/Resources.h"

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

const bool registeredPhysicalProperties = platform::ui::RegisterDialogTemplate(
    "VeltForcefieldDialogs",
    {CPhysicalProperties::IDD,
     "Physical Properties",
     false,
     {{{0, Ctl::Static, "Computed from the trajectory of this MD input."}},
      {{1369, Ctl::Static, "Density ρ (g/cm³):", 0, {}, 260}, Value(CPhysicalProperties::IDC_DENSITY)},
      {{1370, Ctl::Static, "Isothermal compressibility κ (GPa⁻¹):", 0, {}, 260},
       Value(CPhysicalProperties::IDC_COMPRESSIBILITY)},
      {{1371, Ctl::Static, "Static dielectric constant ε:", 0, {}, 260}, Value(CPhysicalProperties::IDC_DIELECTRIC)},
      {{1372, Ctl::Static, "Shear viscosity η (cP):", 0, {}, 260}, Value(CPhysicalProperties::IDC_VISCOSITY)},
      {{0, Ctl::Static, "Self-diffusion coefficient (10⁻⁵ cm²/s) of", 0, {}, 260}},
      {{CPhysicalProperties::IDC_KINDS, Ctl::DropList, "", 0, {}, 130}, Value(CPhysicalProperties::IDC_SELF_DIFFUSION)},
      {{1374, Ctl::Static, "Cell lengths a, b, c (Å):", 0, {}, 260}},
      {Value(CPhysicalProperties::IDC_CELL_A), Value(CPhysicalProperties::IDC_CELL_A + 1),
       Value(CPhysicalProperties::IDC_CELL_A + 2)},
      {{1373, Ctl::Static, "Cell angles α, β, γ (°):", 0, {}, 260}},
      {Value(CPhysicalProperties::IDC_CELL_A + 3), Value(CPhysicalProperties::IDC_CELL_A + 4),
       Value(CPhysicalProperties::IDC_CELL_A + 5)},
      {{CPhysicalProperties::IDC_NOTES, Ctl::MultiEdit, "", ES_READONLY, {}, 480, 250}},
      {{1197, Ctl::Separator, ""}},
      {{CPhysicalProperties::IDC_COMPUTE, Ctl::Button, "Compute"},
       {0, Ctl::Stretch},
       {IDOK, Ctl::DefButton, "Close"}}}});

bool IsUnreadableHeader(const std::runtime_error& e)
{
    const auto* h = dynamic_cast<const db::TrajectoryHeaderError*>(&e);
    return h && h->GetKind() == db::TrajectoryHeaderError::kNotATrajectory;
}

} // namespace

CPhysicalProperties::CPhysicalProperties(std::function<doc::CZepDoc*()> document, CWnd* parent)
    : CDialog(IDD, parent), m_document(std::move(document))
{
    (void)registeredPhysicalProperties;
}

BOOL CPhysicalProperties::OnInitDialog()
{
    CDialog::OnInitDialog();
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
    return CDialog::OnCommand(id, code);
}

void CPhysicalProperties::Message(UINT id, const std::string& detail, const std::string& reason)
{
    m_strMessage.Format(platform::LoadResourceString(id).GetString(), detail.c_str(), reason.c_str());
    platform::MessageBoxRequest box;
    box.text = m_strMessage;
    box.stringId = id;
    box.type = MB_OK;
    platform::ShowMessageBox(box);
}

void CPhysicalProperties::ShowValue(UINT id, double value)
{
    CString text;
    text.Format("%f", value);
    SetDlgItemText(id, text);
}

void CPhysicalProperties::ShowNotAvailable(UINT id)
{
    SetDlgItemText(id, platform::LoadResourceString(kStrNotAvailable));
}

void CPhysicalProperties::OnCompute()
{
    m_bComputed = 0;
    SetDlgItemText(IDC_NOTES, "");
    doc::CZepDoc* doc = m_document ? m_document() : nullptr;
    if (!doc)
        return;
    auto* kinds = GetDlgItemAs<CComboBox>(IDC_KINDS);
    if (kinds) {
        kinds->ResetContent();
        for (int t = 0; const doc::MolTypeRec* type = doc->GetMolType(t); ++t)
            kinds->AddString(type->name);
    }

    const ff::EvaluationInputs in = ff::EvaluationInputsOf(*doc);
    m_strSimPath = in.simPath.c_str();

    // Only the current bulk layout is evaluated; a file that is not a
    // trajectory at all counts as another layout.
    {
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
            if (IsUnreadableHeader(e) || (probe.magic != 0 && probe.magic != kBulkSimMagic))
                wrongLayout();
            else
                Message(kMsgCannotRead, e.what());
            return;
        }
        if (probe.magic != kBulkSimMagic) {
            wrongLayout();
            return;
        }
    }

    ff::PropertyRequest all;
    all.on = ff::PropertySwitches::All();
    all.allKinds = true;
    ff::ComputedProperties c;
    try {
        c = ff::EvaluateProperties(in, all);
    } catch (const ff::PropertyEvaluationError& e) {
        Message(kMsgCannotRead, e.what());
        return;
    }
    // A value the run cannot give is kept as not computed (0), so that the
    // fitting tool offers no target from it; its box says why in a word.
    auto verdictWord = [](ff::Unavailable v) {
        return v == ff::Unavailable::notInEquilibrium ? kStrNotInEquilibrium : kStrNotAvailable;
    };
    const bool noDensity = c.densityVerdict != ff::Unavailable::none;
    const bool noCompressibility = c.compressibilityVerdict != ff::Unavailable::none;
    const bool noCell = c.cellVerdict != ff::Unavailable::none;
    const bool noViscosity = c.viscosityVerdict != ff::Unavailable::none;
    if (noDensity)
        c.density = 0.0;
    if (noCompressibility)
        c.compressibility = 0.0;
    if (noCell)
        c.cell = {};
    if (noViscosity)
        c.viscosity = 0.0;
    m_result = c;
    m_nKinds = c.kindCount;
    m_pKindCoefficients = c.selfDiffusion;
    m_dCompressibility = c.compressibility;
    m_dDensity = c.density;
    for (int i = 0; i < 6; ++i)
        m_dCell[i] = c.cell[static_cast<std::size_t>(i)];
    m_dDielectric = c.dielectric;
    m_dViscosity = c.viscosity;

    if (noCompressibility)
        SetDlgItemText(IDC_COMPRESSIBILITY, platform::LoadResourceString(verdictWord(c.compressibilityVerdict)));
    else
        ShowValue(IDC_COMPRESSIBILITY, m_dCompressibility);
    if (noDensity)
        SetDlgItemText(IDC_DENSITY, platform::LoadResourceString(verdictWord(c.densityVerdict)));
    else
        ShowValue(IDC_DENSITY, m_dDensity);
    for (UINT i = 0; i < 6; ++i) {
        if (noCell)
            SetDlgItemText(IDC_CELL_A + i, platform::LoadResourceString(verdictWord(c.cellVerdict)));
        else
            ShowValue(IDC_CELL_A + i, m_dCell[i]);
    }
    if (kinds && kinds->GetCount() > 0)
        kinds->SetCurSel(0);
    if (m_nKinds > 0)
        ShowValue(IDC_SELF_DIFFUSION, m_pKindCoefficients[0]);
    ShowValue(IDC_DIELECTRIC, m_dDielectric);
    if (noViscosity)
        ShowNotAvailable(IDC_VISCOSITY);
    else
        ShowValue(IDC_VISCOSITY, m_dViscosity);
    SetDlgItemText(IDC_NOTES, ff::PropertyNotes(c, 0).c_str());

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
    if (chosen >= 0 && chosen < m_nKinds && static_cast<std::size_t>(chosen) < m_pKindCoefficients.size()) {
        ShowValue(IDC_SELF_DIFFUSION, m_pKindCoefficients[static_cast<std::size_t>(chosen)]);
        // The notes give the halves of the kind shown.
        if (m_result.kindCount == m_nKinds)
            SetDlgItemText(IDC_NOTES, ff::PropertyNotes(m_result, chosen).c_str());
    }
}

int CPhysicalProperties::ResultsInvalid() const
{
    ff::ComputedProperties c;
    c.density = m_dDensity;
    c.compressibility = m_dCompressibility;
    c.dielectric = m_dDielectric;
    c.viscosity = m_dViscosity;
    for (int i = 0; i < 6; ++i)
        c.cell[static_cast<std::size_t>(i)] = m_dCell[i];
    c.selfDiffusion = m_pKindCoefficients;
    c.kindCount = m_nKinds;
    return ff::HasInvalidProperty(c, ff::PropertySwitches::All()) ? 1 : 0;
}

} // namespace velt::ffdlg

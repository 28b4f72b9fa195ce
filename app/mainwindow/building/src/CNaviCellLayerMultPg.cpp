/*
 * Asks how often the source crystal is repeated along a, b and c, and shows the repeated lengths
 * beside those of the document's cell. Recompute reads the counts straight from the edit controls,
 * builds m_replica from m_source and redraws the preview; it runs on a spin click and when
 * UpdateDataEx is called with zero. DoDataExchange separately carries the counts into m_na, m_nb
 * and m_nc, which the wizards read in Execute.
 */
#include "VeltBuildingDialogs/CNaviCellLayerMultPg.h"

#include "VeltDocument/CZepDoc.h"
#include "VeltWD/ChkEdit.h"
#include "VeltWD/UpDownCtrl.h"
#include "platform/NumericLocale.h"
#include "platform/ui/DialogTemplate.h"

namespace velt::builddlg {

namespace {

using platform::ui::Ctl;

// Builds the row for one axis: label, count, spin, repeated length and system length. The spin is
// a custom control named by its kind, and OnInitDialog later ties it to the count beside it.
platform::ui::DlgItem Axis(const char* label, UINT count, UINT spin, UINT replica, UINT system)
{
    return {0,
            Ctl::Pane,
            "",
            0,
            {{{0, Ctl::Static, label, 0, {}, 20},
              {count, Ctl::Edit, "1", ES_NUMBER, {}, 60},
              {spin, Ctl::Custom, velt::wd::CUpDownCtrl::kKind},
              {replica, Ctl::Edit, "", ES_READONLY, {}, 100},
              {system, Ctl::Edit, "", ES_READONLY, {}, 110},
              {0, Ctl::Stretch}}}};
}

const bool registeredNaviCellLayerMultPg = platform::ui::RegisterDialogTemplate(
    "VeltBuildingDialogs",
    {CNaviCellLayerMultPg::IDD,
     "Multiplicity",
     true,
     {{{0,
        Ctl::Pane,
        "",
        0,
        {{{0, Ctl::Static, "Repeats, repeated cell (Å) and (system cell, Å):"}},
         {Axis("a", CNaviCellLayerMultPg::IDC_NA, CNaviCellLayerMultPg::IDC_SPIN_A, CNaviCellLayerMultPg::IDC_REPLICA_A,
               CNaviCellLayerMultPg::IDC_SYSTEM_A)},
         {Axis("b", CNaviCellLayerMultPg::IDC_NB, CNaviCellLayerMultPg::IDC_SPIN_B, CNaviCellLayerMultPg::IDC_REPLICA_B,
               CNaviCellLayerMultPg::IDC_SYSTEM_B)},
         {Axis("c", CNaviCellLayerMultPg::IDC_NC, CNaviCellLayerMultPg::IDC_SPIN_C, CNaviCellLayerMultPg::IDC_REPLICA_C,
               CNaviCellLayerMultPg::IDC_SYSTEM_C)}}}},
      // The preview below the fields, so that the fields have the page's width.
      {{CNaviCellLayerMultPg::IDC_FRAME,
        Ctl::Group,
        "Preview",
        0,
        {{{CNaviCellLayerMultPg::IDC_PREVIEW_AREA, Ctl::Picture, "", 0, {}, 220, 180}}}}}}});

} // namespace

// The page keeps the source pointer without owning it, so the crystal must outlive the page. Its
// content may change in between: each Recompute repeats what the source holds at that moment.
CNaviCellLayerMultPg::CNaviCellLayerMultPg(velt::doc::CZepDoc* doc, velt::db::KesDbMolCrystal* source, CWnd* parent)
    : CSuperPropDlg(IDD, parent), m_doc(doc), m_source(source)
{
}

BOOL CNaviCellLayerMultPg::OnInitDialog()
{
    CSuperPropDlg::OnInitDialog();
    const UINT spins[3] = {IDC_SPIN_A, IDC_SPIN_B, IDC_SPIN_C}, edits[3] = {IDC_NA, IDC_NB, IDC_NC};
    for (int i = 0; i < 3; ++i)
        if (auto* spin = GetDlgItemAs<velt::wd::CUpDownCtrl>(spins[i])) {
            spin->SetBuddy(GetDlgItemAs<CEdit>(edits[i]));
            // The arrows cannot go below one repeat. Text typed into the edit is not bound by this
            // call, so Recompute and UpdateDataEx test the counts again.
            spin->SetRange(1, 32767);
            spin->SetPos(1);
        }
    // The system cell's real lengths: the unit cell times the document's
    // own repeats (or the cell of the restart a continuation starts from).
    double lengths[3] = {}, alpha = 0, beta = 0, gamma = 0;
    m_doc->GetSystemCell(lengths[0], lengths[1], lengths[2], alpha, beta, gamma);
    for (UINT i = 0; i < 3; ++i)
        SetDlgItemText(IDC_SYSTEM_A + i, platform::FormatC("(%f)", lengths[i]).c_str());
    m_preview.CreateOver(this, IDC_PREVIEW_AREA);
    // Runs after SetPos, so the edits end up with the values of m_na, m_nb and m_nc.
    UpdateData(FALSE);
    return TRUE;
}

void CNaviCellLayerMultPg::DoDataExchange(CDataExchange* dx)
{
    CSuperPropDlg::DoDataExchange(dx);
    DDX_Text(dx, IDC_NA, m_na);
    DDX_Text(dx, IDC_NB, m_nb);
    DDX_Text(dx, IDC_NC, m_nc);
}

// Returns false if any count is not above zero. All three are read before anything is changed, so
// counts of 2, 3 and 0 leave the old replica, preview and lengths in place.
bool CNaviCellLayerMultPg::Recompute()
{
    int n[3];
    const UINT edits[3] = {IDC_NA, IDC_NB, IDC_NC};
    for (int i = 0; i < 3; ++i) {
        const velt::wd::CChkEdit count(GetDlgItemAs<CEdit>(edits[i]));
        if (!(count > 0))
            return false;
        n[i] = count.Int();
    }
    // The preview draws the replica's molecules: release them first.
    m_preview.SetCrystal(nullptr, FALSE);
    m_replica.CreateStructure(m_source, n[0], n[1], n[2]);
    m_preview.SetCrystal(&m_replica, FALSE);
    m_preview.Init();
    m_preview.Draw();
    const double lengths[3] = {m_replica.a, m_replica.b, m_replica.c};
    for (UINT i = 0; i < 3; ++i) {
        // The replica ids, like the system ids, must be consecutive in the order a, b, c.
        SetDlgItemText(IDC_REPLICA_A + i, platform::FormatC("%f", lengths[i]).c_str());
        // Overwrites the document's lengths written by OnInitDialog, since here the repeated cell
        // is going to be the system's cell.
        if (m_resultIsSystem)
            SetDlgItemText(IDC_SYSTEM_A + i, platform::FormatC("(%f)", lengths[i]).c_str());
    }
    return true;
}

int CNaviCellLayerMultPg::UpdateDataEx(int save)
{
    if (!save) {
        // The preview has no widget before OnInitDialog creates it, and there is nothing to draw
        // in until then.
        if (m_preview.GetWidget())
            Recompute();
        return 1;
    }
    // Tests the edits themselves and not the members, so the answer does not depend on an exchange
    // having run.
    const UINT edits[3] = {IDC_NA, IDC_NB, IDC_NC};
    for (UINT id : edits)
        if (!(velt::wd::CChkEdit(GetDlgItemAs<CEdit>(id)) > 0))
            return 0;
    return 1;
}

BOOL CNaviCellLayerMultPg::OnCommand(UINT id, UINT code)
{
    // The replica depends on all three counts together, so a click on any spin rebuilds it whole.
    if ((id == IDC_SPIN_A || id == IDC_SPIN_B || id == IDC_SPIN_C) && code == BN_CLICKED) {
        Recompute();
        return TRUE;
    }
    return CSuperPropDlg::OnCommand(id, code);
}

} // namespace velt::builddlg

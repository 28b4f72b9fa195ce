/*
 * Shows and edits the six lattice constants of a cell and lists what the system is made of.
 * DoDataExchange shows rounded texts but keeps the exact values behind them. OnOK closes the
 * dialog only when CheckLatticeConstants accepts the six edits. FillComposition takes its counts
 * and densities from the view's system once, when the dialog opens.
 */
#include "VeltWD/PropertyCellDlg.h"
#include "Messages.h"
#include "VeltWD/ChkEdit.h"
#include "VeltWD/SystemView.h"
#include "VeltWD/VeltWD.h"
#include "VeltDB/DbMolCrystal.h"
#include "platform/NumericLocale.h"
#include "platform/MessageBox.h"

using namespace velt::db;

namespace velt::wd {

namespace {

using platform::ui::Ctl;

enum : UINT {
    MSG_ANGLE_RANGE = 40014,
    MSG_ALPHA_SUM = 40015,
    MSG_BETA_SUM = 40016,
    MSG_GAMMA_SUM = 40017,
    MSG_ANGLE_TOTAL = 40100
};

const bool registeredPropertyCellDlg = [] {
    using C = CPropertyCellDlg;
    return platform::ui::RegisterDialogTemplate(
        "VeltWD",
        {C::IDD,
         "Cell Properties",
         false,
         {{{0, Ctl::Static, "a (Å)"}, {C::IDC_A, Ctl::Edit}, {0, Ctl::Static, "α (°)"}, {C::IDC_ALPHA, Ctl::Edit}},
          {{0, Ctl::Static, "b (Å)"}, {C::IDC_B, Ctl::Edit}, {0, Ctl::Static, "β (°)"}, {C::IDC_BETA, Ctl::Edit}},
          {{0, Ctl::Static, "c (Å)"}, {C::IDC_C, Ctl::Edit}, {0, Ctl::Static, "γ (°)"}, {C::IDC_GAMMA, Ctl::Edit}},
          {{C::IDC_COMPOSITION, Ctl::ListCtrl, "", 0, {}, 340, 140}},
          {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});
}();

void Message(UINT id)
{
    VwdMessage(id);
}

} // namespace

CPropertyCellDlg::CPropertyCellDlg(SystemView* view, CWnd* parent) : CDialog(IDD, parent), m_view(view)
{
}

void CPropertyCellDlg::InitValue()
{
    m_a = m_b = m_c = m_alpha = m_beta = m_gamma = 0;
}

// The checks go from single values to combinations and stop at the first failure with 0. The
// outputs are written only after the last check, so a caller's values stay as they were on
// failure. The edits come in as arguments, which keeps the rules independent of this dialog's own
// controls.
int CPropertyCellDlg::CheckLatticeConstants(CEdit* a, CEdit* b, CEdit* c, CEdit* alpha, CEdit* beta, CEdit* gamma,
                                            double& va, double& vb, double& vc, double& valpha, double& vbeta,
                                            double& vgamma)
{
    for (CEdit* e : {a, b, c})
        if (!(CChkEdit(e) > 0.0))
            return 0;
    double angle[3];
    CEdit* edits[3] = {alpha, beta, gamma};
    for (int i = 0; i < 3; ++i) {
        angle[i] = CChkEdit(edits[i]).Double();
        // The negated form also refuses a NaN, for which both comparisons are false.
        if (!(angle[i] > 0.0 && angle[i] < 180.0)) {
            CChkEdit(edits[i]).ErrorMessage(VwdLoadString(MSG_ANGLE_RANGE), MSG_ANGLE_RANGE);
            return 0;
        }
    }
    // Each angle must be smaller than the sum of the other two, or the axes cannot span a volume.
    // Angles of 120, 60 and 60 are refused here, since 60 + 60 <= 120 means that all three axes
    // lie in one plane.
    if (angle[1] + angle[2] <= angle[0]) {
        Message(MSG_ALPHA_SUM);
        return 0;
    }
    if (angle[0] + angle[2] <= angle[1]) {
        Message(MSG_BETA_SUM);
        return 0;
    }
    if (angle[0] + angle[1] <= angle[2]) {
        Message(MSG_GAMMA_SUM);
        return 0;
    }
    // Three angles that fill the full circle leave no volume: the cell matrix
    // would not be a number.
    if (angle[0] + angle[1] + angle[2] >= 360.0) {
        // Three angles of 120 get this far, because each is smaller than the other two together,
        // but they add up to exactly 360.
        Message(MSG_ANGLE_TOTAL);
        return 0;
    }
    va = CChkEdit(a).Double();
    vb = CChkEdit(b).Double();
    vc = CChkEdit(c).Double();
    valpha = angle[0];
    vbeta = angle[1];
    vgamma = angle[2];
    return 1;
}

int CPropertyCellDlg::CheckLatticeConstants(CEdit* a, CEdit* b, CEdit* c, CEdit* alpha, CEdit* beta, CEdit* gamma)
{
    // This overload only validates; the parsed numbers go to a scratch array and are dropped.
    double v[6];
    return CheckLatticeConstants(a, b, c, alpha, beta, gamma, v[0], v[1], v[2], v[3], v[4], v[5]);
}

void CPropertyCellDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    // Both tables must keep the same order, because the index also selects the entries of m_exact
    // and m_shown.
    const UINT ids[6] = {IDC_A, IDC_B, IDC_C, IDC_ALPHA, IDC_BETA, IDC_GAMMA};
    double* values[6] = {&m_a, &m_b, &m_c, &m_alpha, &m_beta, &m_gamma};
    for (int i = 0; i < 6; ++i) {
        if (!dx->m_bSaveAndValidate) {
            // The text has only six decimals, so the exact value is kept beside it. A field that
            // still holds the shown text on saving gets its exact value back: 10/3 is shown as
            // 3.333333 and returns as 10/3, not as the rounded number.
            m_exact[i] = *values[i];
            m_shown[i] = platform::FormatC("%f", *values[i]).c_str();
            SetDlgItemText(ids[i], m_shown[i]);
        } else if (GetDlgItemText(ids[i]) == m_shown[i]) {
            *values[i] = m_exact[i];
        } else {
            // Only a field whose text was altered is parsed.
            DDX_Text(dx, ids[i], *values[i]);
        }
    }
}

BOOL CPropertyCellDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (UINT id : {IDC_A, IDC_B, IDC_C, IDC_ALPHA, IDC_BETA, IDC_GAMMA})
        GetDlgItemAs<CEdit>(id)->SetReadOnly(m_bReadOnly != 0);
    FillComposition();
    return TRUE;
}

void CPropertyCellDlg::FillComposition()
{
    auto* list = GetDlgItemAs<CListCtrl>(IDC_COMPOSITION);
    list->DeleteAllItems();
    list->InsertColumn(0, VwdLoadString(40032), LVCFMT_LEFT, 120);
    list->InsertColumn(1, VwdLoadString(40033), LVCFMT_LEFT, 50);
    list->InsertColumn(2, VwdLoadString(40034), LVCFMT_LEFT, 120);
    list->InsertColumn(3, VwdLoadString(40035), LVCFMT_LEFT, 40);
    // Without a view or a system the list keeps its headings and has no rows.
    DbMolCrystal* system = m_view ? m_view->GetSystem() : nullptr;
    if (!system)
        return;
    // Molecule and atom rows share this formatting; the text loaded for the last column tells them
    // apart.
    auto row = [&](const CString& name, int count, double density, UINT kind) {
        int r = list->InsertItem(list->GetItemCount(), name);
        list->SetItemText(r, 1, platform::FormatC("%d", count).c_str());
        list->SetItemText(r, 2, platform::FormatC("%f", density * 1e24).c_str());
        list->SetItemText(r, 3, VwdLoadString(kind));
    };
    for (int k = 0; k < system->GetMolTypeCount(); ++k) {
        const CString kind = *system->GetMolTypeAt(k);
        POSITION pos = system->GetMolHeadPosition(kind);
        // The first molecule represents its whole type below, and a type without one is skipped.
        DbMolecule* first = pos ? system->GetMolNext(kind, pos) : nullptr;
        if (!first)
            continue;
        // A type whose first molecule has bonds gets a single row with the number of molecules. A
        // type without bonds gets a row for each atom kind instead, counted within that first
        // molecule.
        if (first->GetBondCount() > 0) {
            row(kind, system->GetMolCountOfType(kind), system->GetDensity(k), 40036);
            continue;
        }
        for (int a = 0; a < first->GetAtomTypeCount(); ++a) {
            const CString atomKind = *first->GetAtomTypeAt(a);
            row(atomKind, first->GetAtomCountOfType(atomKind), system->GetDensity(k, a), 40037);
        }
    }
}

void CPropertyCellDlg::OnOK()
{
    auto e = [this](UINT id) { return GetDlgItemAs<CEdit>(id); };
    // The check works on the edit texts before the base class closes the dialog, so refused input
    // stays on screen for correction.
    if (!CheckLatticeConstants(e(IDC_A), e(IDC_B), e(IDC_C), e(IDC_ALPHA), e(IDC_BETA), e(IDC_GAMMA)))
        return;
    CDialog::OnOK();
}

} // namespace velt::wd

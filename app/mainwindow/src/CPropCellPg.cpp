#include "CPropCellPg.h"
#include "CZepView.h"

#include "VeltBS/Vertex3D.h"
#include "VeltDB/DbCell.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltGC/GcCell.h"
#include "VeltGC/GcMolCrystal.h"
#include "VeltGC/GcMolecule.h"
#include "VeltGC/UndoGcList.h"
#include "VeltWD/ChkEdit.h"
#include "VeltWD/PropertyCellDlg.h"

#include <QSizePolicy>
#include <QWidget>

#include <cmath>

using velt::base::Vertex3D;
using namespace velt::gc;

namespace velt::mainwin {

namespace {

using platform::ui::Ctl;

const bool registeredPropCellPg = platform::ui::RegisterDialogTemplate(
    "VeltMainWindow",
    {CPropCellPg::IDD,
     "Cell",
     true,
     {{{CPropCellPg::IDC_LABEL1, Ctl::Label, "Lattice constants"}},
      {{CPropCellPg::IDC_SEPARATOR1, Ctl::Separator, ""}},
      {{0, Ctl::Static, "a [\xC3\x85]"}, {CPropCellPg::IDC_A, Ctl::Edit, "", 0, {}, 90}},
      {{0, Ctl::Static, "b [\xC3\x85]"}, {CPropCellPg::IDC_B, Ctl::Edit, "", 0, {}, 90}},
      {{0, Ctl::Static, "c [\xC3\x85]"}, {CPropCellPg::IDC_C, Ctl::Edit, "", 0, {}, 90}},
      {{0, Ctl::Static, "alpha [deg]"}, {CPropCellPg::IDC_ALPHA, Ctl::Edit, "", 0, {}, 90}},
      {{0, Ctl::Static, "beta [deg]"}, {CPropCellPg::IDC_BETA, Ctl::Edit, "", 0, {}, 90}},
      {{0, Ctl::Static, "gamma [deg]"}, {CPropCellPg::IDC_GAMMA, Ctl::Edit, "", 0, {}, 90}},
      {{0, Ctl::Stretch}, {CPropCellPg::IDC_APPLY_CELL, Ctl::Button, "Apply &cell"}},
      {{CPropCellPg::IDC_LABEL2, Ctl::Label, "Density"}},
      {{CPropCellPg::IDC_SEPARATOR2, Ctl::Separator, ""}},
      {{0, Ctl::Static, "[g/cm3]"}, {CPropCellPg::IDC_DENSITY, Ctl::Edit, "", 0, {}, 90}},
      {{0, Ctl::Stretch}, {CPropCellPg::IDC_APPLY_DENSITY, Ctl::Button, "Apply &density"}},
      {{0, Ctl::Stretch}}}});

} // namespace

BOOL ApplyCellToModel(GcMolCrystal& model, UndoGcList* undo, double a, double b, double c, double alpha, double beta,
                      double gamma)
{
    GcCell* cell = model.GetCell();
    if (!cell || !cell->GetDb())
        return FALSE;
    double hOld[3][3];
    if (!cell->GetDb()->GetHmatrix(hOld))
        return FALSE;
    // A cell without a matrix would leave the molecules half moved: refused
    // before anything changes.
    velt::db::DbCell probe = *cell->GetDb();
    probe.a = a, probe.b = b, probe.c = c;
    probe.alpha = alpha, probe.beta = beta, probe.gamma = gamma;
    double check[3][3];
    if (!probe.GetInverseHmatrix(check))
        return FALSE;
    if (undo)
        undo->MarkEnd();
    cell->SetCell(a, b, c, alpha, beta, gamma, undo);
    double hNewInverse[3][3];
    if (!cell->GetDb()->GetInverseHmatrix(hNewInverse))
        return FALSE;
    for (GcMolecule* mol : model.GetMolList()) {
        // Free atoms keep their fractions and so scale with the cell: kept
        // rigid about their common centre they would stick out of a smaller
        // cell onto the images of their neighbours.
        if (!mol->GetDb() || mol->GetDb()->GetAtomCount() == 0 || !mol->IsBonding())
            continue;
        // Positions are fractional: to Cartesian with the old cell, back
        // with the new, about the centre so that it stays where it was.
        const Vertex3D centre = mol->GetDb()->GetCenterOfMass();
        Vertex3D back = centre;
        back *= -1.0;
        mol->Transform(back, undo);
        mol->Transform(hOld, undo);
        mol->Transform(hNewInverse, undo);
        mol->Transform(centre, undo);
    }
    return TRUE;
}

double DensityScale(double storedDensity, double newDensity)
{
    return std::cbrt(storedDensity / newDensity);
}

CPropCellPg::CPropCellPg(CWnd* parent) : CDialog(IDD, parent)
{
    (void)registeredPropCellPg;
}

BOOL CPropCellPg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (UINT id : {IDC_LABEL1, IDC_LABEL2})
        if (auto* label = GetDlgItemAs<CLabel>(id))
            label->SetFontBold(TRUE);
    // Headings and rules keep their own height; the free room stays below.
    for (UINT id : {IDC_LABEL1, IDC_SEPARATOR1, IDC_LABEL2, IDC_SEPARATOR2})
        if (CWnd* w = GetDlgItem(id); w && w->GetWidget())
            w->GetWidget()->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return TRUE;
}

void CPropCellPg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    // The edits are written by ShowValues with their own precisions.
    if (!dx->m_bSaveAndValidate)
        return;
    DDX_Text(dx, IDC_A, m_a);
    DDX_Text(dx, IDC_B, m_b);
    DDX_Text(dx, IDC_C, m_c);
    DDX_Text(dx, IDC_ALPHA, m_alpha);
    DDX_Text(dx, IDC_BETA, m_beta);
    DDX_Text(dx, IDC_GAMMA, m_gamma);
    DDX_Text(dx, IDC_DENSITY, m_density);
}

BOOL CPropCellPg::OnCommand(UINT id, UINT code)
{
    if (code == BN_CLICKED && id == IDC_APPLY_CELL) {
        OnApplyCell();
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_APPLY_DENSITY) {
        OnApplyDensity();
        return TRUE;
    }
    return CDialog::OnCommand(id, code);
}

void CPropCellPg::ShowValues(double a, double b, double c, double alpha, double beta, double gamma, double density)
{
    if (!m_view)
        return;
    m_a = a, m_b = b, m_c = c;
    m_alpha = alpha, m_beta = beta, m_gamma = gamma;
    m_density = density;
    m_bReadOnly = m_view->IsFreshInput() ? 0 : 1;
    if (!GetWidget())
        return;
    CString text;
    for (auto [id, value, format] : {std::tuple {IDC_A, a, "%.6f"}, std::tuple {IDC_B, b, "%.6f"},
                                     std::tuple {IDC_C, c, "%.6f"}, std::tuple {IDC_ALPHA, alpha, "%.4f"},
                                     std::tuple {IDC_BETA, beta, "%.4f"}, std::tuple {IDC_GAMMA, gamma, "%.4f"},
                                     std::tuple {IDC_DENSITY, density, "%.6f"}}) {
        text.Format(format, value);
        SetDlgItemText(id, text);
    }
    for (UINT id : kEdits)
        if (auto* edit = GetDlgItemAs<CEdit>(id))
            edit->SetReadOnly(m_bReadOnly);
}

void CPropCellPg::Refresh()
{
    if (!m_view || !m_view->GetDocument())
        return;
    const auto& sys = m_view->GetDocument()->GetSystem();
    ShowValues(sys.a, sys.b, sys.c, sys.alpha, sys.beta, sys.gamma, sys.GetDensity() * 1e24);
}

void CPropCellPg::OnApplyCell()
{
    if (m_bReadOnly || !m_view)
        return;
    auto edit = [this](UINT id) { return GetDlgItemAs<CEdit>(id); };
    if (!velt::wd::CPropertyCellDlg::CheckLatticeConstants(edit(IDC_A), edit(IDC_B), edit(IDC_C), edit(IDC_ALPHA),
                                                           edit(IDC_BETA), edit(IDC_GAMMA)))
        return;
    if (!UpdateData(TRUE))
        return;
    ApplyToView();
}

void CPropCellPg::OnApplyDensity()
{
    if (m_bReadOnly || !m_view || m_density == 0.0)
        return;
    const velt::wd::CChkEdit density(GetDlgItemAs<CEdit>(IDC_DENSITY));
    if (!(density > 0.0))
        return;
    const double scale = DensityScale(m_density, density.Double());
    if (!UpdateData(TRUE))
        return;
    m_a *= scale;
    m_b *= scale;
    m_c *= scale;
    ApplyToView();
}

void CPropCellPg::ApplyToView()
{
    GcMolCrystal* model = m_view->GetGcMolCrystal();
    if (!model || !ApplyCellToModel(*model, m_view->GetUndo(), m_a, m_b, m_c, m_alpha, m_beta, m_gamma))
        return;
    m_view->Init();
    m_view->Draw();
    m_view->CommitSystemChange(FALSE);
}

} // namespace velt::mainwin

#pragma once
// The property bar's cell page: the lattice constants and the density of
// the active view's system, applied to the model as one undo step each.
#include "platform/ui/Dialog.h"

namespace velt::gc {
class GcMolCrystal;
class UndoGcList;
}

namespace velt::mainwin {

class CZepView;

// The new cell on the model's cell drawable, every bonded molecule keeping
// its Cartesian shape and the fractional position of its centre of mass,
// free atoms their fractions; one undo group. FALSE (nothing changed) when either cell has no matrix.
BOOL ApplyCellToModel(velt::gc::GcMolCrystal& model, velt::gc::UndoGcList* undo, double a, double b, double c,
                      double alpha, double beta, double gamma);
// The factor on a, b and c that turns the stored density into the new one.
double DensityScale(double storedDensity, double newDensity);

class CPropCellPg : public CDialog {
public:
    enum { IDD = 224 };
    enum : UINT {
        IDC_A = 1260,
        IDC_B = 1261,
        IDC_C = 1262,
        IDC_ALPHA = 1263,
        IDC_BETA = 1264,
        IDC_GAMMA = 1265,
        IDC_DENSITY = 1269,
        IDC_APPLY_CELL = 1220,
        IDC_APPLY_DENSITY = 1221,
        IDC_SEPARATOR1 = 1181,
        IDC_LABEL1 = 1182,
        IDC_SEPARATOR2 = 1183,
        IDC_LABEL2 = 1184,
    };
    static constexpr UINT kEdits[] = {IDC_A, IDC_B, IDC_C, IDC_ALPHA, IDC_BETA, IDC_GAMMA, IDC_DENSITY};

    explicit CPropCellPg(CWnd* parent = nullptr);
    void SetView(CZepView* view) { m_view = view; }
    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id, UINT code) override;
    void DoDataExchange(CDataExchange* dx) override;

    // Stores and shows the values (density in g/cm3); the edits are
    // read-only for a continuation input. Nothing without a view.
    void ShowValues(double a, double b, double c, double alpha, double beta, double gamma, double density);
    // The active view's document system.
    void Refresh();
    void OnApplyCell();
    void OnApplyDensity();

    int m_bReadOnly = 0;
    double m_a = 0.0, m_b = 0.0, m_c = 0.0;
    double m_alpha = 0.0, m_beta = 0.0, m_gamma = 0.0;
    double m_density = 0.0;

private:
    void ApplyToView();
    CZepView* m_view = nullptr;
};

} // namespace velt::mainwin

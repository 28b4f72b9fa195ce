#pragma once
// The property bar's component page: position, orientation, charge and
// mass of the active view's selection.
#include "platform/ui/Dialog.h"

namespace velt::mainwin {

class CZepView;

class CPropCompPg : public CDialog {
public:
    enum { IDD = 245 };
    enum : UINT {
        IDC_X = 1222,
        IDC_Y = 1223,
        IDC_Z = 1224,
        IDC_ANGLE1 = 1001,
        IDC_ANGLE2 = 1271,
        IDC_ANGLE3 = 1019,
        IDC_CHARGE = 1225,
        IDC_MASS = 1270,
        IDC_NAMES = 1272,
        IDC_APPLY = 1226,
    };
    // Control states: editable, disabled, read-only.
    enum { kEditable = 0, kDisabled = 1, kReadOnly = 2 };

    explicit CPropCompPg(CWnd* parent = nullptr);
    void SetView(CZepView* view) { m_view = view; }
    BOOL OnCommand(UINT id, UINT code) override;
    void DoDataExchange(CDataExchange* dx) override;

    void Refresh();
    void OnApply();

    static int CoordStatus(int atoms, int molecules, int readOnly);
    static int OrientStatus(int molecules, int readOnly);
    static int MassStatus(int atoms);
    int GetCoordStatus() const { return CoordStatus(m_nAtoms, m_nMolecules, m_bReadOnly); }
    int GetOrientStatus() const { return OrientStatus(m_nMolecules, m_bReadOnly); }
    int GetMassStatus() const { return MassStatus(m_nAtoms); }

    int m_nAtoms = 0;
    int m_nMolecules = 0;
    int m_bReadOnly = 0;
    double m_x = 0.0, m_y = 0.0, m_z = 0.0;
    double m_charge = 0.0, m_mass = 0.0;
    double m_angle1 = 0.0, m_angle2 = 0.0, m_angle3 = 0.0;

private:
    void ApplyStatus(std::initializer_list<UINT> ids, int status);
    CZepView* m_view = nullptr;
};

} // namespace velt::mainwin

#pragma once
// The measuring tool of the molecular-crystal view: the distance between two
// atoms picked in the view or typed by number, with its Cartesian components
// and a measuring line.
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::gc {
class GcMolCrystal;
}
namespace velt::gc {
class GcAtomV;
}
namespace velt::gc {
class KesGcEtc;
}

namespace velt::wd {

class CMcrView;

class CMeasureDlg : public CDialog {
public:
    enum { IDD = 607 };
    enum : UINT {
        IDC_DIST = 8072,
        IDC_DX = 8075,
        IDC_DY = 8076,
        IDC_DZ = 8077,
        IDC_ATOM1 = 8081,
        IDC_ATOM2 = 8082,
        IDC_FIX1 = 8083,
        IDC_FIX2 = 8084,
        IDC_APPLY = 1143,
        IDC_CLOSE = 8000
    };

    explicit CMeasureDlg(CMcrView* view, CWnd* parent = nullptr);

    int IsShown() const { return m_shown; }
    int GetNumber1() const { return m_number1; }
    int GetNumber2() const { return m_number2; }
    double GetDist() const { return m_dist; }

    // Shows the window; the view's crystal picks atom by atom while it is.
    void Show();
    // Hides it; whole molecules are picked again.
    void Hide();
    // Creates the window hidden when needed and clears the measurement.
    void Update();
    // A click in the view (client logical pixels): fills the next atom.
    void Pick(UINT flags, CPoint point);
    // Measures the two typed atoms again (every frame of a trajectory).
    void SetGc();

    // The atom drawable numbered number (molecule order, then atom order).
    static velt::gc::GcAtomV* FindGcAtomV(velt::gc::GcMolCrystal* crystal, int number);
    // The same with the number typed in an edit (empty or unreadable: 0).
    static velt::gc::GcAtomV* FindGcAtomV(velt::gc::GcMolCrystal* crystal, CEdit* edit);

    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id, UINT code) override;
    void OnOK() override { }
    void OnCancel() override { Hide(); }

private:
    enum { GET_NONE = 0, GET_ATOM1 = 1, GET_ATOM2 = 2 };
    int WhichToGet();
    void SetDist(velt::gc::GcMolCrystal* crystal, velt::gc::KesGcEtc* etc, velt::gc::GcAtomV* atom1,
                 velt::gc::GcAtomV* atom2);
    void Clear();
    CEdit* Edit(UINT id) const { return GetDlgItemAs<CEdit>(id); }

    CMcrView* m_view;
    int m_shown = 0;
    double m_dist = 0;
    int m_number1 = 0;
    int m_number2 = 0;
};

} // namespace velt::wd

#pragma GCC visibility pop

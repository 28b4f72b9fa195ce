#pragma once
// Velocity arrows: which display groups show them, and their colouring
// (the drawing colour, element colours, or speed on the second colour bar
// titled "Velocity"). Modeless, owned by the view, hidden on close.
#include "atomscope/ColourScaleDlg.h"
#include "platform/ui/Dialog.h"

#include <memory>

namespace velt::gc {
class SimGcAtomV;
}

namespace velt::atomscope {

class CAtomscopeView;

class CDVColoringDlg : public ColourScaleDlg {
public:
    enum : UINT {
        IDD = 147,
        IDC_PLAIN = 1046, // the mode group: 1046, 1021, 1047
        IDC_ELEMENT = 1021,
        IDC_SPEED = 1047
    };
    enum Mode { Plain = 0, Element = 1, Speed = 2 };

    explicit CDVColoringDlg(CWnd* parent) : ColourScaleDlg(IDD, parent) { }
    BOOL OnInitDialog() override;

protected:
    UINT FirstModeId() const override { return IDC_PLAIN; }
    bool UsesScale(UINT mode) const override { return mode == IDC_SPEED; }
};

class CDrawVectorDlg : public CDialog {
public:
    enum : UINT { IDD = 140, IDC_LIST = 1015, IDC_DRAW = 1006, IDC_COLOURING = 1016 };

    explicit CDrawVectorDlg(CAtomscopeView* view);
    ~CDrawVectorDlg() override;
    BOOL OnCommand(UINT id, UINT code) override;
    void OnOK() override { ShowWindow(SW_HIDE); }
    void OnCancel() override { ShowWindow(SW_HIDE); }

    void Refill();
    void Apply();
    void ColourVector(velt::gc::SimGcAtomV& atom);
    CDVColoringDlg* GetColoringDlg() const { return m_coloring.get(); }

private:
    CAtomscopeView* m_view;
    std::unique_ptr<CDVColoringDlg> m_coloring;
};

} // namespace velt::atomscope

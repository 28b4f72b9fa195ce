#pragma once
// The atom display dialog: which atoms of the frame are drawn and how they
// are coloured (element, temperature, potential or internal energy on the
// first colour bar, or atom attribute), with its colour-scale and
// connection sub-dialogs. Modeless, owned by the view, hidden on close.
#include "VeltBS/Color4V.h"
#include "atomscope/ColourScaleDlg.h"
#include "platform/ui/Dialog.h"

#include <memory>

namespace velt::gc {
class SimGcAtomV;
class KesGcConnection;
}

namespace velt::atomscope {

class CAtomscopeView;

class CDAColoringDlg : public ColourScaleDlg {
public:
    enum : UINT {
        IDD = 137,
        IDC_ELEMENT = 1021, // the mode group: 1021, 1022, 1023, 1024, 1086
        IDC_TEMPERATURE = 1022,
        IDC_POTENTIAL = 1023,
        IDC_INTERNAL = 1024,
        IDC_ATTRIBUTE = 1086,
        IDC_ONLY_IN_RANGE = 1040
    };
    enum Mode { Element = 0, Temperature = 1, Potential = 2, Internal = 3, Attribute = 4 };

    explicit CDAColoringDlg(CWnd* parent) : ColourScaleDlg(IDD, parent) { }
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    int m_onlyInRange = 0;

protected:
    UINT FirstModeId() const override { return IDC_ELEMENT; }
    bool UsesScale(UINT mode) const override { return mode != IDC_ELEMENT && mode != IDC_ATTRIBUTE; }
    UINT ExtraValueControl() const override { return IDC_ONLY_IN_RANGE; }
};

class CDAConnectionDlg : public CDialog {
public:
    enum : UINT { IDD = 174, IDC_FIRST_ROW = 1030 };
    static constexpr int kRows = 10;
    // Per row r: check 1030 + 6r, atom lists 1031 + 6r and 1032 + 6r, edits
    // 1033 + 6r and 1034 + 6r, colour button 1035 + 6r.
    static constexpr UINT Id(int row, int column) { return IDC_FIRST_ROW + 6 * UINT(row) + UINT(column); }

    explicit CDAConnectionDlg(CWnd* parent, CAtomscopeView* view);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;
    void OnOK() override { ShowWindow(SW_HIDE); }
    void OnCancel() override { ShowWindow(SW_HIDE); }
    // Every row checked, every atom list refilled without a choice.
    void Refill();
    // The distances of each row: negative ones become 0, lower ≤ upper.
    void ReadRanges();

    struct Row {
        int on = 0;
        int atomA = -1, atomB = -1;
        double lower = 0, upper = 0; // Å
        COLORREF colour = 0;
    };
    Row m_rows[kRows];

private:
    void FillAtomCombo(UINT id);
    void PaintSwatch(int row);
    CAtomscopeView* m_view;
};

class CDrawAtomDlg : public CDialog {
public:
    enum : UINT { IDD = 136, IDC_LIST = 1015, IDC_DRAW = 1006, IDC_COLOURING = 1016, IDC_CONNECTION = 1017 };

    explicit CDrawAtomDlg(CAtomscopeView* view);
    ~CDrawAtomDlg() override;
    BOOL OnCommand(UINT id, UINT code) override;
    void OnOK() override { ShowWindow(SW_HIDE); }
    void OnCancel() override { ShowWindow(SW_HIDE); }

    // At every document update: the display groups, all selected.
    void Refill();
    void Apply();
    void SetColouringMode(int mode);
    void ColourAtom(velt::gc::SimGcAtomV& atom);
    static void SetConnectionRow(velt::gc::KesGcConnection& connection, int row, int on, int atomA, int atomB,
                                 double upper, double lower, COLORREF colour);

    CDAColoringDlg* GetColoringDlg() const { return m_coloring.get(); }
    CDAConnectionDlg* GetConnectionDlg() const { return m_connection.get(); }

private:
    CAtomscopeView* m_view;
    std::unique_ptr<CDAColoringDlg> m_coloring;
    std::unique_ptr<CDAConnectionDlg> m_connection;
};

// 0x00BBGGRR to a colour of alpha 1.
velt::base::Color4V ColourOf(COLORREF c);

} // namespace velt::atomscope

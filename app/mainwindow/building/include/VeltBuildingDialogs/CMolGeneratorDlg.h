#pragma once
// The molecule generator: the supply molecules of a system of single
// molecules and the region above the cell where the engine inserts them.
// Every change goes into the document at once; OK and Cancel only close.
#include "VeltBuilding/MolGenerator.h"
#include "platform/ui/Dialog.h"

#include <functional>

#pragma GCC visibility push(default)

namespace velt::doc {
class CZepDoc;
}

namespace velt::builddlg {

// The run settings of one supply molecule.
class CSpCompPropertyDlg : public CDialog {
public:
    enum { IDD = 207 };
    enum : UINT {
        IDC_SECOND_ANGLE = 1001,
        IDC_THIRD_ANGLE = 1019,
        IDC_TEMPERATURE = 1071,
        IDC_NAME = 1091,
        IDC_KIND = 1182,
        IDC_FIRST_ANGLE = 1271,
        IDC_COUNT = 1299
    };
    explicit CSpCompPropertyDlg(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* dx) override;
    // The settings checks first, then the fields.
    void OnOK() override;

    CString m_strName;
    int m_nSecondInteger = 1;
    int m_nFirstInteger = 1;
    double m_dTemperature = 298.0;
    double m_dSecondAngle = 0.0;
    double m_dFirstAngle = 180.0;
    double m_dThirdAngle = 0.0;
};

class CMolGeneratorDlg : public CDialog {
public:
    enum { IDD = 204 };
    enum : UINT {
        IDC_PROPERTIES = 1018,
        IDC_ADD = 1076,
        IDC_HEIGHT = 1079,
        IDC_X_START_TEXT = 1082,
        IDC_LIST = 1083,
        IDC_DELETE = 1084,
        IDC_CLEAR_ALL = 1085,
        IDC_X_END_TEXT = 1086,
        IDC_Y_START_TEXT = 1087,
        IDC_Y_END_TEXT = 1088,
        IDC_X_START = 1101,
        IDC_X_END = 1102,
        IDC_Y_START = 1103,
        IDC_Y_END = 1104
    };
    enum : UINT { IDS_DUPLICATE_NAME = 360, IDS_CLEAR_ALL = 1530, IDS_HEIGHT_BELOW_CELL = 2682 };

    // redraw runs after every change (the view shows the document again).
    CMolGeneratorDlg(velt::doc::CZepDoc* doc, std::function<void()> redraw, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;

    void OnAdd();
    void OnProperties();
    void OnDelete();
    void OnClearAll();
    void OnHeightKillFocus();
    void OnSlider(UINT id);

    double m_dHeight = 20.0;
    CString m_shownHeight; // the height's text as last shown
    // Whether the dialog changed the document (an OK or Cancel of nothing
    // changed leaves the document, and its undo, as they were).
    bool Changed() const { return m_changed; }

private:
    void FillList();
    void ShowRangeLength(UINT edit, int percent, double length);
    velt::doc::CZepDoc* m_doc;
    std::function<void()> m_redraw;
    std::unique_ptr<velt::building::MolGenerator> m_gen;
    bool m_changed = false;
};

} // namespace velt::builddlg

#pragma GCC visibility pop

#pragma once
// The stages of one condition schedule (temperature, pressure or one cell
// length) as a table of end steps and values. OK writes the schedule into
// the document; Cancel leaves it as it was.
#include "platform/ui/Dialog.h"

#include <vector>

#pragma GCC visibility push(default)

namespace velt::doc {
class CZepDoc;
}

namespace velt::cond {

class CMdCondScheduleDlg : public CDialog {
public:
    enum { IDD = 281 };
    enum : UINT {
        IDC_TABLE = 1071,
        IDC_INITIAL = 1185,
        IDC_UNIT = 1039,
        IDC_TOTAL = 1037,
        IDC_ADD = 1076,
        IDC_EDIT = 1129,
        IDC_DELETE = 1084,
        IDC_CLEAR = 1085
    };
    enum Kind { kTemperature = 0, kPressure = 1, kCellA = 2, kCellB = 3, kCellC = 4 };
    // The engine input takes at most this many stages per schedule.
    static constexpr int kMaxRows = 150;
    static constexpr UINT kMsgStepTaken = 240;
    static constexpr UINT kMsgStepOutside = 241;
    static constexpr UINT kMsgTooManyRows = 20261;

    explicit CMdCondScheduleDlg(velt::doc::CZepDoc* doc, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    BOOL OnCommand(UINT id, UINT code) override;

    void OnAdd();
    void OnEdit();
    void OnDelete();
    void OnClear();

    int m_nKind = kTemperature;
    int m_nTotalSteps = 0;
    double m_dInitial = 0.0;

    struct Row {
        int step = 0; // end step of the stage
        double value = 0.0;
    };
    const std::vector<Row>& GetRows() const { return m_rows; }

private:
    void FillTable();
    int FindStep(int step) const;
    // The initial value as shown: short, so read back only when changed.
    CString m_shownInitial;
    void InsertSorted(Row row);
    bool IsCellKind() const { return m_nKind >= kCellA && m_nKind <= kCellC; }

    velt::doc::CZepDoc* m_doc;
    CString m_quantity;
    CString m_unit;
    std::vector<Row> m_rows; // ascending steps, each step once
};

} // namespace velt::cond

#pragma GCC visibility pop

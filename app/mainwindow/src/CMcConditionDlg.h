#pragma once
// The conditions of a Monte Carlo run of the document's system. Its OK
// button runs the engine and leaves the dialog open for the next run; the
// values typed are kept while the program runs.
#include "CMcOptionDlg.h"
#include "platform/ui/Dialog.h"

namespace velt::mainwin {

class CZepView;
class MonteCarlo;

class CMcConditionDlg : public CDialog {
public:
    enum { IDD = 208 };
    enum : UINT {
        IDC_OPTIONS = 4,
        IDC_AVERAGE = 1145,
        IDC_DELTA_X = 1146,
        IDC_DELTA_Y = 1147,
        IDC_DELTA_Z = 1148,
        IDC_TEMPERATURE = 1150,
        IDC_STEPS = 1268
    };

    CMcConditionDlg(CZepView* view, CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;
    void OnOK() override;

    // The run these values make (the engine's folders as they stand).
    void Fill(MonteCarlo& mc) const;
    CMcOptionDlg& Options() { return m_options; }
    // Whether the last OK replaced the system.
    bool LastRunReplaced() const { return m_lastReplaced; }

    CZepView* m_view;
    int m_totalSteps = 1001;
    int m_averageInterval = 1;
    double m_deltaX = 0.1, m_deltaY = 0.1, m_deltaZ = 0.1;
    double m_temperature = 300.0;

private:
    void OnOptions();

    CMcOptionDlg m_options;
    bool m_lastReplaced = false;
};

} // namespace velt::mainwin

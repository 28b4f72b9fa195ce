#pragma once
// The progress dialog of the analysis program: runs one analysis on a
// worker thread and shows its progress every 100 ms with the elapsed and
// remaining time; the button asks before stopping a running analysis and
// closes a finished one.
#include "analysis/AnalysisRun.h"
#include "platform/ui/Dialog.h"

#include <atomic>
#include <ctime>
#include <string>
#include <thread>

namespace velt::analysis {

enum : UINT {
    IDD_ANALYSIS = 102,
    IDC_PROGRESS = 1010,
    IDC_TRAJECTORY = 1020,
    IDC_START_TIME = 1021,
    IDC_ELAPSED = 1022,
    IDC_REMAINING = 1023,
    IDC_PERCENT = 1025,
    IDC_STATUS = 1026,
    ID_RUN_ANALYSIS = 101,
    IDS_ABOUT = 101,
    IDS_CLOSE = 102,
    IDS_FINISHED = 103,
    IDS_PARTIAL_PASS = 104,
    IDS_MAIN_PASS = 105,
    IDS_CANCEL = 106
};

// Set (to anything but "0") the dialog closes itself once the results are
// written; for scripted runs and tests.
constexpr const char* kCloseWhenFinishedVariable = "VELT_ANALYSIS_CLOSE_FINISHED";

void RegisterAnalysisTemplates();

class CAnalysisDlg : public CDialog {
public:
    CAnalysisDlg(int type, std::string conditionPath);
    ~CAnalysisDlg() override;

    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id, UINT code) override;
    void OnTimer(UINT_PTR id) override;
    void OnCancel() override;

    void RunAnalysis();
    void StartProgress();
    void ShowFinished();

    // The program's exit code once the dialog has ended.
    int ExitCode() const { return m_exitCode; }
    int Done() const { return m_done; }
    bool Running() const { return m_running; }

private:
    void Finish(int result);
    void End(int exitCode);

    AnalysisRun m_run;
    std::thread m_worker;
    std::atomic<bool> m_workerDone {false};
    std::atomic<int> m_runResult {0};
    bool m_running = false;
    bool m_stopConfirmed = false;
    int m_done = 0;
    std::time_t m_start = 0;
    int m_exitCode = EXIT_FAILED;
};

} // namespace velt::analysis

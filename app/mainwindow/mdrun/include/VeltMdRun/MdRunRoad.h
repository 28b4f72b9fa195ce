#pragma once
// The road of one MD run from the main view: check and save the document,
// work out the continuation runs still to be done, and for each convert,
// request the run from the run-progress program, and merge its trajectory
// into the previous run's; then show the result. It serves the run, check
// run, estimate run, run-and-take-over, batch and status commands.
#include "platform/CString.h"
#include "platform/LocalServer.h"
#include "platform/Types.h"

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>

namespace velt::doc {
class CZepDoc;
}
class CWnd;

namespace velt::mainwin {

class CMdStatusDlg;
class CMdEstimateDlg;

// What the view lends the road.
struct MdRunContext {
    velt::doc::CZepDoc* doc = nullptr;
    CWnd* view = nullptr; // owner of the dialogs
    CWnd* frame = nullptr; // the main window, which a run holds (may be null)
    std::function<BOOL()> simFileSize; // ask with the size dialog before a run
    std::function<void(int)> setSimFileSize;
    std::function<BOOL()> remoteExec; // send to the remote-execution server
    std::function<void()> resetUndo; // the view's undo bookkeeping (take-over)
    std::function<void()> recreateModel; // the document's system changed
    std::function<void()> save; // the view's plain save command
    std::function<void()> estimateAgain; // posts the estimate command
};

class MdRunRoad {
public:
    // Messages of the road.
    enum : UINT {
        kMsgNeverSaved = 1000,
        kMsgStructureFile = 1001,
        kMsgNoPotentials = 1011,
        kMsgTakeOver = 1023,
        kMsgGoOn = 1520,
        kMsgTakeOverAnyway = 1523,
        kMsgEstimateAgain = 1524,
        kMsgTakeOverRuns = 2006,
        kMsgConvertFailed = 286,
        kMsgMergeFailed = 287,
        kMsgOldFormat = 290,
        kMsgEstimateUnreadable = 297,
        kMsgToolNotStarted = 299,
        kMsgShippedInput = 3200,
    };

    explicit MdRunRoad(MdRunContext context);
    ~MdRunRoad();
    MdRunRoad(const MdRunRoad&) = delete;
    MdRunRoad& operator=(const MdRunRoad&) = delete;

    BOOL CheckBeforeRun() { return CheckBeforeRun(*m_ctx.doc); }
    // The same for another document than the view's (a fit's trial copy).
    // trial: for a check or an estimate, which try a copy of the document
    // as it stands: nothing is saved and no output is removed.
    BOOL CheckBeforeRun(velt::doc::CZepDoc& doc, bool trial = false);
    // True, after a box that says why, when the engine would not run the
    // document as it stands (its input converted as the run converts it):
    // asked before anything is saved or removed.
    static bool RefusedByEngine(velt::doc::CZepDoc& doc);
    // Sends the request of the run name; a box names the run and the cause
    // when no program takes it or the run fails.
    BOOL RequestRun(const CString& text, const CString& name);
    // True, and a box, when a live run holds the name.
    static bool RefuseLiveRun(const CString& folder, const CString& name);
    BOOL RunOneInput(const CString& folder, const CString& name) { return RunOneInput(*m_ctx.doc, folder, name); }
    // restartFolder: where the restart file of the run a continuation goes
    // on from lies (empty: folder).
    BOOL RunOneInput(velt::doc::CZepDoc& doc, const CString& folder, const CString& name,
                     const CString& restartFolder = CString());
    BOOL ExecuteMd(BOOL quiet);

    void OnExecuteMd();
    // A check (mode 2) or an estimate (mode 1) of the document as it stands,
    // on a copy in a folder of its own: the input's file and the outputs of
    // its runs stay as they are. show reads the trial's files before the
    // folder goes. TRUE when the trial ran.
    BOOL RunTrial(int mode, const std::function<void(const CString& folder)>& show);
    void OnCheckMd();
    void OnEstimateMd();
    void OnExecuteMdTakeOver();
    void OnBatchExecute();
    void OnStatusDialog();

    // Enable rules.
    BOOL CanRun() const;
    BOOL CanEstimate() const;
    BOOL CanTakeOver() const;
    BOOL IsStatusDialogVisible() const;

    // The trajectory viewer with the document's trajectory; its process id,
    // or -1 when it could not be started. withoutFocus: its window opens
    // without taking the keys, below the window the user is in (the viewer
    // the run's end opens).
    int StartAtomscope(bool withoutFocus = false);
    // The monitoring viewer on the run's trajectory.
    int StartGauge();
    // Starts programFolder/exe without waiting: with the trajectory
    // {folder}/{name}.sim as its one argument in that folder when the file
    // exists, else without arguments in the program folder. The current
    // folder of this process does not change. withoutFocus: the program's
    // windows open without taking the keyboard.
    static int LaunchTool(const CString& programFolder, const CString& exe, const CString& folder, const CString& name,
                          bool withoutFocus = false);
    // Asks the trajectory viewers on {folder}/{name}.sim (started as this
    // program starts them, by any process) to close: a run of the name is
    // about to write that file anew, and a viewer left on it would read a
    // file that is gone or cut. On the user-interface thread.
    static void CloseViewersOn(const CString& folder, const CString& name);

    CMdStatusDlg& StatusDialog();
    CMdEstimateDlg& EstimateDialog();
    // The object of the last request (held until the next one).
    platform::LocalObject* RunObject() const { return m_runObject.get(); }

private:
    // The viewer of a run's end, the one viewer on the run's trajectory.
    void OpenRunsViewer();
    // The user closed the main window during a run: asks as the progress
    // window's Cancel does and, on Yes, ends the calculation.
    void AskEndRun();

    MdRunContext m_ctx;
    std::unique_ptr<platform::LocalObject> m_runObject;
    std::unique_ptr<CMdStatusDlg> m_status;
    std::unique_ptr<CMdEstimateDlg> m_estimate;
    std::atomic<int> m_runServer {-1}; // the run-progress program of the running request
    // Set on the request's thread the moment the run-progress program has
    // answered: a question about the run then has no point.
    std::atomic<bool> m_requestEnded {false};
    CString m_runFolder, m_runName; // of the running request
    std::time_t m_runStarted = 0;
    // The user had the keyboard in a window of another program (another
    // main window) as the last run ended: its end leaves the keys there.
    bool m_keysElsewhere = false;
    bool m_running = false;
    bool m_askingEnd = false;
};

} // namespace velt::mainwin

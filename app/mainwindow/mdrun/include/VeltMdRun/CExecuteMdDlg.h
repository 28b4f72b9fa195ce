#pragma once
// The batch run queue: saved MD inputs run one after another on a worker
// thread, each converted, run and, after a normal end, merged with the run
// it continues. While a batch runs the user may add inputs at the end and
// remove or reorder those that have not started.
#include "platform/ui/Dialog.h"
#include "VeltWD/ListCtrlEx.h"

#include <vector>

namespace velt::mainwin {

class CExecuteMdDlg : public CDialog {
public:
    enum { IDD = 213 };
    enum : UINT {
        IDC_QUEUE = 1126,
        IDC_STATUS = 1258,
        IDC_ADD = 1076,
        IDC_REMOVE = 1084,
        IDC_MOVE_UP = 1067,
        IDC_MOVE_DOWN = 1068,
        IDC_CLEAR = 1085,
        IDC_EXECUTE = 1127
    };
    static constexpr UINT kMsgConvertFailed = 286;
    static constexpr UINT kMsgMergeFailed = 287;
    static constexpr UINT kMsgNoServer = 289;
    static constexpr UINT kMsgBatchRunning = 292;
    static constexpr UINT kMsgCannotRemove = 293;
    static constexpr UINT kMsgInputInBatch = 2980;
    static constexpr UINT kMsgRemoveOutputs = 1510;

    explicit CExecuteMdDlg(CWnd* parent = nullptr);
    ~CExecuteMdDlg() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;
    // Closing and Escape: refused while a batch runs.
    void OnCancel() override;
    void OnOK() override { }

    void OnAdd();
    // Adds chosen paths as Add does after its file dialog.
    void AddPaths(const std::vector<CString>& paths);
    void OnRemove();
    void OnMoveUp();
    void OnMoveDown();
    void OnClear();
    void OnExecute();
    void UpdateButtons();

    // folder = the path up to its last '/', name = the rest less its last
    // four characters (".zep"); FALSE, outputs untouched, without a '/'.
    static BOOL SplitInputPath(const CString& path, CString& folder, CString& name);
    BOOL GetItemPath(int row, CString& folder, CString& name) const;

    // One batch job on the worker thread, and its run request.
    static BOOL RunOneInput(const CString& folder, const CString& name);
    static BOOL RequestRun(const CString& path, const CString& name);

    // The shared queue state, as the dialog sees it.
    static bool IsRunning();
    static int CurrentIndex();
    // Waits (pumping events) until the worker has ended; for tests and for
    // the program's end.
    static void WaitForBatch();

    CString m_initialFolder; // of the Add file dialog
    velt::wd::CListCtrlEx m_queue;

private:
    void SelectRow(int row);
};

} // namespace velt::mainwin

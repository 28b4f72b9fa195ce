#pragma once
// The run request "3DKesZepData2": the text "{folder}/{name}", for an
// estimate or check run followed by a tab and "-E" or "-C", sent through the
// local-server layer to a new run-progress object. The call returns when the
// run has ended. No windows of its own: the batch queue sends from its
// worker thread and passes the box to show through.
#include "platform/CString.h"
#include "platform/LocalServer.h"
#include "platform/Types.h"

#include <atomic>
#include <functional>
#include <memory>

namespace velt::mainwin {

class MdRunRequest {
public:
    static constexpr char kFormat[] = "3DKesZepData2";
    // The run-progress program, and the outside remote-execution server.
    static constexpr char kRunwatchClass[] = "Runwatch.DataObjImpl";
    static constexpr char kRemoteClass[] = "VeltRemoteExec.DataObjImpl";

    enum Mode { kNormal = 0, kEstimate = 1, kCheck = 2 };
    enum Result { kDone, kNoServer, kFailed };

    // The request text of an input; empty when the folder or the name holds
    // a tab or a line break (it would change the run mode or the input).
    static CString MakeText(const CString& folder, const CString& name, int mode);
    static bool IsSafeText(const CString& part);

    // Creates the object (the remote class when remote is set) into holder,
    // replacing what it held, and sends the text. kNoServer when the object
    // cannot be made; kFailed when the program did not run the request, or
    // the run failed. why, when given, receives the sentence that says why;
    // server, when given, the process id of the program this request started
    // (-1 when it started none), as soon as the object is made.
    static Result Send(const CString& text, bool remote, std::unique_ptr<platform::LocalObject>& holder,
                       CString* why = nullptr, std::atomic<int>* server = nullptr);

    // How a caller shows a box: id, text, type; answers the button.
    using BoxShower = std::function<int(UINT id, const CString& text, UINT type)>;
    // The box that names the run and the cause when no program took the
    // request or the run failed (refused: the engine refused its input
    // before the run started); nothing after kDone.
    static void Report(Result result, const CString& name, const CString& why, const BoxShower& show,
                       bool refused = false);
    // Whether the status file of the run {folder}/{name} says that the
    // engine refused its input before any step.
    static bool InputRefused(const CString& folder, const CString& name);
    // Send, then Report.
    static Result SendAndReport(const CString& text, const CString& name, bool remote,
                                std::unique_ptr<platform::LocalObject>& holder, const BoxShower& show);
    // True, and a box that says so, when a live run holds the name: a
    // second run would destroy its files.
    static bool RefuseLiveRun(const CString& folder, const CString& name, const BoxShower& show);
    // True, and a box that names the trajectory and its whole stored steps,
    // when the continuation's merge could not join the earlier run's
    // trajectory: found before the continuation runs, not after.
    // The box is message (name, the cause).
    static bool RefuseUnjoinable(const CString& folder, const CString& name, UINT message, const BoxShower& show);

    // The message shown when no object can be made.
    static constexpr UINT kMsgNoServer = 289;
    // The message shown for a folder or name that cannot be sent.
    static constexpr UINT kMsgUnsafeName = 288;
    // A live run holds the name (name, folder).
    static constexpr UINT kMsgRunning = 280;
    // The run failed (name, the cause).
    static constexpr UINT kMsgRunFailed = 281;
    // The engine refused the run's input (name, the value it names).
    static constexpr UINT kMsgRunRefused = 8501;
    // The continuation's trajectory cannot be joined (name, the cause),
    // with what the user can do; the batch queue, which joins every run.
    static constexpr UINT kMsgCannotJoin = 2776;
    static constexpr UINT kMsgQueuedCannotJoin = 2777;
};

} // namespace velt::mainwin

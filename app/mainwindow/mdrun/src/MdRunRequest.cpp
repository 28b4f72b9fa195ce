/*
 * Hands a run to the progress program as one line of text and waits for its end. MakeText builds
 * the line, Send creates the server object and passes the line to it, and Report words a failure.
 * Boxes go through the caller's BoxShower. The two Refuse methods are asked before a run and
 * return true once they have shown why it must not start.
 */
#include "VeltMdRun/MdRunRequest.h"

#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "VeltDB/EngineFiles.h"
#include "VeltDB/KesEnv.h"
#include "VeltDB/RunLock.h"
#include "VeltDocument/MrgSim.h"
#include "VeltDocument/ZepText.h"

namespace velt::mainwin {

// A tab parts the path from the mode in the request, so a name such as "a\t-E" could not be told
// from an estimate of "a".
bool MdRunRequest::IsSafeText(const CString& part)
{
    for (char c : part.str())
        if (c == '\t' || c == '\n' || c == '\r')
            return false;
    return true;
}

// An empty text means that the folder or name was unsafe, and callers must test for it. Folder
// "/d", name "a" and kCheck give "/d/a\t-C"; a mode other than the two named here sends the path
// alone.
CString MdRunRequest::MakeText(const CString& folder, const CString& name, int mode)
{
    if (!IsSafeText(folder) || !IsSafeText(name))
        return CString();
    CString text = folder + "/" + name;
    if (mode == kEstimate)
        text += "\t-E";
    else if (mode == kCheck)
        text += "\t-C";
    return text;
}

MdRunRequest::Result MdRunRequest::Send(const CString& text, bool remote,
                                        std::unique_ptr<platform::LocalObject>& holder, CString* why,
                                        std::atomic<int>* server)
{
    // Lets go of the object of an earlier run before a new one is asked for.
    holder.reset();
    std::string reason;
    const platform::HRESULT made = platform::LocalObject::Create(remote ? kRemoteClass : kRunwatchClass,
                                                                 platform::ServerUse::Single, holder, &reason);
    if (!platform::Succeeded(made) || !holder) {
        if (why)
            *why = reason.c_str();
        return kNoServer;
    }
    // Stored before the call that blocks until the run's end, since MdRunRoad::AskEndRun needs the
    // process number while the run is still going.
    if (server)
        *server = holder->ServerProcess();
    // A run answers when it has ended, however long it takes; the wait ends
    // early only when the program dies.
    holder->SetAnswerTimeout(-1);
    const std::string& bytes = text.str();
    const platform::HRESULT hr = holder->SetData(kFormat, platform::Medium::File,
                                                 {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    if (hr == platform::S_OK)
        return kDone;
    // The most telling cause wins: the program's end, then its own error text, and the bare code
    // only when there is neither.
    if (why) {
        if (hr == platform::RPC_E_DISCONNECTED)
            *why = "The run progress program ended before the run had ended.";
        else if (!holder->ErrorText().empty())
            *why = holder->ErrorText().c_str();
        else
            why->Format("The run progress program refused the run (code 0x%08X).", static_cast<unsigned>(hr));
    }
    return kFailed;
}

MdRunRequest::Result MdRunRequest::SendAndReport(const CString& text, const CString& name, bool remote,
                                                 std::unique_ptr<platform::LocalObject>& holder,
                                                 const BoxShower& show)
{
    CString why;
    const Result result = Send(text, remote, holder, &why);
    const int slash = text.ReverseFind('/');
    // The status file is looked at only after a failed run; without a slash in the text there is
    // no folder to look in.
    Report(result, name, why, show, result == kFailed && slash >= 0 && InputRefused(text.Left(slash), name));
    return result;
}

// A result of kDone shows nothing.
void MdRunRequest::Report(Result result, const CString& name, const CString& why, const BoxShower& show, bool refused)
{
    if (result == kNoServer) {
        const CString message = platform::LoadResourceString(kMsgNoServer);
        show(kMsgNoServer, why.IsEmpty() ? message : message + "\n(" + why + ")", MB_OK | MB_ICONEXCLAMATION);
    } else if (result == kFailed) {
        const UINT id = refused ? kMsgRunRefused : kMsgRunFailed;
        show(id, doc::ZepText(id, {name, why}), MB_OK | MB_ICONEXCLAMATION);
    }
}

// A status file that cannot be read counts as not refused, so the user then gets the box for a run
// that failed.
bool MdRunRequest::InputRefused(const CString& folder, const CString& name)
{
    const std::string path =
        platform::ToNativePath((folder + "/" + name + velt::db::KesEnv::GetTail(velt::db::KesEnv::TAIL_STS)).str());
    std::string text;
    return platform::ReadWholeFile(path, text, velt::db::EngineFiles::kReportLimit) &&
        text.find(velt::db::EngineFiles::kInputRefusedMarker) != std::string::npos;
}

bool MdRunRequest::RefuseLiveRun(const CString& folder, const CString& name, const BoxShower& show)
{
    if (!velt::db::RunLock::IsHeld(folder.str(), name.str()))
        return false;
    show(kMsgRunning, doc::ZepText(kMsgRunning, {name, folder}), MB_OK | MB_ICONEXCLAMATION);
    return true;
}

bool MdRunRequest::RefuseUnjoinable(const CString& folder, const CString& name, UINT message, const BoxShower& show)
{
    doc::MrgSim merger;
    // The folder is given twice, as in the merge that MdRunRoad::RunOneInput makes after the run,
    // so the same files are tested.
    const int result = merger.CheckJoinable(name, folder, folder, db::KesEnv::GetTail(db::KesEnv::TAIL_ZEP),
                                            db::KesEnv::GetTail(db::KesEnv::TAIL_SIM));
    // An input that cannot be read is the converter's to report.
    if (result != doc::MrgSim::kCannotOpenSim && result != doc::MrgSim::kCannotReadSim)
        return false;
    show(message, doc::ZepText(message, {name, merger.GetErrorText()}), MB_OK | MB_ICONEXCLAMATION);
    return true;
}

} // namespace velt::mainwin

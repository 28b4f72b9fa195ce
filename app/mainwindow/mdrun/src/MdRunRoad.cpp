#include "VeltMdRun/MdRunRoad.h"

#include "VeltMdRun/CExecuteMdDlg.h"
#include "VeltMdRun/CFileEstimateDlg.h"
#include "VeltMdRun/CMdEstimateDlg.h"
#include "VeltMdRun/CMdStatusDlg.h"
#include "VeltMdRun/EngineInputCheck.h"
#include "VeltMdRun/HeldRunRecord.h"
#include "VeltMdRun/MdRunRequest.h"
#include "VeltMdRun/TrialFolder.h"

#include "platform/EndingSteps.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/Resources.h"
#include "platform/ui/Application.h"
#include "platform/ui/TopLevel.h"
#include "VeltDB/CancelOutlook.h"
#include "VeltDB/KesEnv.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltDocument/CnvExp.h"
#include "VeltDocument/MrgSim.h"
#include "VeltDocument/RestartChain.h"
#include "VeltDocument/ZepText.h"

#include "platform/ui/UserInputException.h"

#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <ctime>
#include <optional>
#include <signal.h>
#include <unistd.h>

#include <sys/stat.h>

using namespace velt::db;
using namespace velt::doc;

namespace velt::mainwin {

namespace {

int Box(UINT id, const CString& text, UINT type)
{
    return platform::ShowMessageBox(id, text, type);
}

int Box(UINT id, UINT type)
{
    return Box(id, platform::LoadResourceString(id), type);
}

// A warning, a line break and the question whether to go on.
bool AskGoOn(UINT warning)
{
    const CString text =
        platform::LoadResourceString(warning) + "\n" + platform::LoadResourceString(MdRunRoad::kMsgGoOn);
    return Box(warning, text, MB_YESNO) == IDYES;
}

// Over the main window while a run holds it: what goes on and what the user
// can do.
constexpr char kRunNotice[] = "An MD run is in progress: this window takes no input until the run ends. "
                              "To stop the run, press Cancel in the MD window, or close this window.";

// Over the top of the window's working area. A child of the window itself,
// not of the area: the area may be an OpenGL view, which on screen keeps
// the pixels of a child that has gone until the whole window is redrawn.
std::unique_ptr<QLabel> ShowRunNotice(QWidget* window)
{
    if (!window)
        return nullptr;
    auto* main = qobject_cast<QMainWindow*>(window);
    QWidget* area = main && main->centralWidget() ? main->centralWidget() : window;
    auto notice = std::make_unique<QLabel>(QString::fromUtf8(kRunNotice), window);
    notice->setObjectName("veltRunNotice");
    notice->setWordWrap(true);
    notice->setStyleSheet("QLabel { background: #ffffe1; color: black; border: 1px solid #808080; padding: 6px; }");
    const int width = std::max(area->width(), 200);
    const QPoint corner = area == window ? QPoint(0, 0) : area->mapTo(window, QPoint(0, 0));
    notice->setGeometry(corner.x(), corner.y(), width, notice->heightForWidth(width));
    notice->show();
    notice->raise();
    return notice;
}

bool Exists(const CString& path)
{
    struct stat st { };
    return ::stat(platform::ToNativePath(path.str()).c_str(), &st) == 0;
}

// The document's file as it would be written now, without saving it: a
// continuation keeps the run it continues, whose restart file stays beside
// the input. Throws CFileException.
std::string CopyBytesOf(const CZepDoc& doc)
{
    CZepDoc copy;
    copy.CopyContentsFrom(doc);
    return copy.WriteZepBytes(doc.GetPathName());
}

// How a tool is started: with the trajectory {folder}/{name}.sim as its one
// argument in that folder when the file exists, else without arguments in
// the program folder.
struct ToolStart {
    std::string program;
    std::vector<std::string> args;
    std::string folder;
};

ToolStart ToolStartOf(const CString& programFolder, const CString& exe, const CString& folder, const CString& name)
{
    const std::string program = platform::ToNativePath((programFolder + "/" + exe).str());
    const CString sim = folder + "/" + name + KesEnv::GetTail(KesEnv::TAIL_SIM);
    if (Exists(sim))
        return {program, {platform::ToNativePath(sim.str())}, platform::ToNativePath(folder.str())};
    return {program, {}, platform::ToNativePath(programFolder.str())};
}

} // namespace

MdRunRoad::MdRunRoad(MdRunContext context) : m_ctx(std::move(context))
{
}

MdRunRoad::~MdRunRoad() = default;

CMdStatusDlg& MdRunRoad::StatusDialog()
{
    if (!m_status)
        m_status = std::make_unique<CMdStatusDlg>(m_ctx.doc, m_ctx.view);
    return *m_status;
}

CMdEstimateDlg& MdRunRoad::EstimateDialog()
{
    if (!m_estimate)
        m_estimate = std::make_unique<CMdEstimateDlg>(m_ctx.doc, m_ctx.view, m_ctx.estimateAgain);
    return *m_estimate;
}

BOOL MdRunRoad::CanRun() const
{
    return !m_ctx.doc->IsOldFormat() && m_ctx.doc->m_molTypeCount > 0;
}

BOOL MdRunRoad::CanEstimate() const
{
    return CanRun() && m_ctx.doc->m_freshStart != 0;
}

BOOL MdRunRoad::CanTakeOver() const
{
    return CanRun() && m_ctx.doc->m_spSupplyCount <= 0 && m_ctx.doc->m_freshStart != 0;
}

BOOL MdRunRoad::IsStatusDialogVisible() const
{
    return m_status && m_status->IsVisible();
}

BOOL MdRunRoad::CheckBeforeRun(CZepDoc& doc, bool trial)
{
    if (doc.IsOldFormat()) {
        Box(kMsgOldFormat, MB_OK);
        return FALSE;
    }
    if (doc.HasNoPotentials() && !AskGoOn(kMsgNoPotentials))
        return FALSE;
    // A trial tries a copy and saves nothing, so nothing is asked to be
    // saved: an input never saved or read from a structure file is tried as
    // it stands. The conditions are checked (and mended, with a word) as a
    // save would.
    if (trial)
        return doc.CheckConditions();
    // The engine looks at the input as it would run before anything is
    // saved or removed: an input it refuses keeps the last run's outputs.
    if (!doc.CheckConditions() || RefusedByEngine(doc))
        return FALSE;
    if (doc.HasNoPath()) {
        Box(kMsgNeverSaved, MB_OK | MB_ICONINFORMATION);
        return doc.SaveAsWithDialog() == 1;
    }
    const CString bdl = KesEnv::GetTail(KesEnv::TAIL_BDL);
    const CString path = doc.GetPathName();
    if (path.GetLength() >= bdl.GetLength() && path.Right(bdl.GetLength()).CompareNoCase(bdl) == 0) {
        Box(kMsgStructureFile, MB_OK);
        return doc.SaveAsWithDialog() == 1;
    }
    // A shipped example, changed or not, runs from the user's own copy: its
    // outputs never land in the program's folders.
    if (!doc.SavesInPlace()) {
        Box(kMsgShippedInput, doc::ZepText(kMsgShippedInput, {doc.GetZeputName()}), MB_OK | MB_ICONINFORMATION);
        return doc.SaveAsWithDialog() == 1;
    }
    if (doc.IsModified() || doc.HasRunOutput())
        return doc.SaveAsInput(path, doc.GetZeputName()) == 1;
    return TRUE;
}

bool MdRunRoad::RefusedByEngine(CZepDoc& doc)
{
    EngineInputCheck::Input input;
    try {
        input.zepBytes = CopyBytesOf(doc);
    } catch (const CFileException& e) {
        Box(EngineInputCheck::kMsgNoEngine,
            doc::ZepText(EngineInputCheck::kMsgNoEngine, {doc.GetZeputName(), e.DescribeCause()}),
            MB_OK | MB_ICONEXCLAMATION);
        return true;
    }
    input.name = doc.GetZeputName();
    input.restartFolder = doc.GetZeputFolder();
    input.item7202 = doc.m_fileSwitch2;
    input.takeOver = doc.m_takeOver;
    return EngineInputCheck::Refuses(input,
                                     [](UINT id, const CString& text, UINT type) { return Box(id, text, type); });
}

BOOL MdRunRoad::RequestRun(const CString& text, const CString& name)
{
    m_runObject.reset();
    const bool remote = m_ctx.remoteExec && m_ctx.remoteExec();
    MdRunRequest::Result result = MdRunRequest::kNoServer;
    CString why;
    QWidget* window = m_ctx.frame ? m_ctx.frame->GetWidget() : nullptr;
    std::unique_ptr<QLabel> notice = ShowRunNotice(window);
    std::optional<platform::ui::CloseRequestWhileBlocked> closing;
    if (window)
        closing.emplace(window, [this] { AskEndRun(); });
    m_runServer = -1;
    m_running = true;
    m_requestEnded = false;
    const int slash = text.ReverseFind('/');
    m_runFolder = slash >= 0 ? text.Left(slash) : CString();
    m_runName = name;
    m_runStarted = std::time(nullptr);
    // Where the user types, from the run's start on (a run may end sooner
    // than the first look): looked at all along, since the progress window,
    // which may have had the keys, goes as the run ends, and the window
    // manager hands them to a window of its own choosing.
    long keysDuringRun = platform::ui::KeyboardWindowProcess();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (const long process = platform::ui::KeyboardWindowProcess(); process > 0)
            keysDuringRun = process;
    });
    watch.start(200);
    // The run blocks this thread until it has ended; windows keep painting.
    platform::ui::RunWithoutUserInput([&] {
        result = MdRunRequest::Send(text, remote, m_runObject, &why, &m_runServer);
        m_requestEnded = true;
    });
    watch.stop();
    const long server = m_runServer;
    const auto elsewhere = [server](long process) { return process > 0 && process != ::getpid() && process != server; };
    const long keysNow = platform::ui::KeyboardWindowProcess();
    m_keysElsewhere = elsewhere(keysDuringRun) && (keysNow == 0 || elsewhere(keysNow));
    m_running = false;
    m_runServer = -1;
    // The run has ended: the window says so no more, under the box of a
    // failure or anything else the end shows.
    notice.reset();
    closing.reset();
    if (result == MdRunRequest::kNoServer)
        m_runObject.reset();
    MdRunRequest::Report(
        result, name, why, [](UINT id, const CString& text, UINT type) { return Box(id, text, type); },
        result == MdRunRequest::kFailed && MdRunRequest::InputRefused(m_runFolder, name));
    return result == MdRunRequest::kDone;
}

void MdRunRoad::AskEndRun()
{
    // One question at a time, and none once the run has ended.
    if (!m_running || m_requestEnded || m_askingEnd)
        return;
    m_askingEnd = true;
    const db::CancelOutlook outlook = db::CancelOutlook::Of(m_runFolder.str(), m_runName.str(), m_runStarted);
    // A question the run's end overtakes goes unanswered: the end is taken
    // as it comes, whatever the user answered before.
    const int cancel = outlook.Ask([this](const std::string& text, unsigned type) {
        platform::MessageBoxRequest box;
        box.text = text.c_str();
        box.type = type;
        box.withdrawn = [this] { return m_requestEnded.load(); };
        return platform::ShowMessageBox(box);
    });
    m_askingEnd = false;
    const int server = m_runServer;
    if (cancel != db::kRunGoesOn && !m_requestEnded && server > 0)
        ::kill(server, cancel == db::kEndRunKeepingRestart ? db::kEndRunKeepingRestartSignal : db::kEndRunSignal);
}

bool MdRunRoad::RefuseLiveRun(const CString& folder, const CString& name)
{
    return MdRunRequest::RefuseLiveRun(folder, name,
                                       [](UINT id, const CString& text, UINT type) { return Box(id, text, type); });
}

BOOL MdRunRoad::RunOneInput(CZepDoc& doc, const CString& folder, const CString& name, const CString& restartFolder)
{
    const CString text = MdRunRequest::MakeText(folder, name, doc.m_runMode);
    if (text.IsEmpty()) {
        Box(MdRunRequest::kMsgUnsafeName, doc::ZepText(MdRunRequest::kMsgUnsafeName, {folder + "/" + name}), MB_OK);
        return FALSE;
    }
    // The input and the outputs of a live run of the name stay untouched.
    if (RefuseLiveRun(folder, name))
        return FALSE;
    // A merge that could not join the earlier trajectory is refused before
    // the run, not after all its steps.
    if (doc.m_runMode == 0 && doc.m_takeOver != 2 && doc.m_fileSwitch3 == 1 &&
        MdRunRequest::RefuseUnjoinable(folder, name, MdRunRequest::kMsgCannotJoin,
                                       [](UINT id, const CString& text, UINT type) { return Box(id, text, type); }))
        return FALSE;
    CnvExp cnv;
    cnv.SetItem7202Value(doc.m_fileSwitch2);
    cnv.SetRunMode(doc.m_runMode);
    cnv.SetTakeOverField(doc.m_takeOver);
    const int code = cnv.Convert(name, folder, restartFolder.IsEmpty() ? folder : restartFolder,
                                 KesEnv::GetDir(KesEnv::DIR_POTLIB), KesEnv::GetTail(KesEnv::TAIL_ZEP),
                                 KesEnv::GetTail(KesEnv::TAIL_EXP), KesEnv::GetTail(KesEnv::TAIL_RST), "functype.dat");
    if (code != 0) {
        Box(kMsgConvertFailed,
            doc::WithDetail(doc::ZepText(kMsgConvertFailed, {name, doc::IntText(code)}), cnv.GetErrorText()), MB_OK);
        return FALSE;
    }
    // A normal run writes its trajectory anew.
    if (doc.m_runMode == 0)
        CloseViewersOn(folder, name);
    // Ended unasked while the run of the user's input holds it (not a fit's
    // trial), this program's next start says where the run stopped (the
    // run-progress program keeps a restart file there as it ends too).
    std::optional<platform::EndingStep> held;
    if (doc.m_runMode == 0 && &doc == m_ctx.doc)
        held.emplace([folder, name](const std::string& program) { HeldRunRecord::Record(program, folder, name); });
    if (!RequestRun(text, name))
        return FALSE;
    held.reset();
    if (doc.m_runMode != 0)
        return TRUE;
    // A run that did not end normally is neither merged nor continued.
    if (!CZepDoc::RunEndedNormally(folder, name))
        return FALSE;
    if (doc.m_takeOver != 2 && doc.m_fileSwitch3 == 1) {
        doc::MrgSim merger;
        const int merged = merger.Merge(name, folder, folder, KesEnv::GetTail(KesEnv::TAIL_ZEP),
                                        KesEnv::GetTail(KesEnv::TAIL_SIM), KesEnv::GetTail(KesEnv::TAIL_TMP));
        if (merged != 0) {
            Box(kMsgMergeFailed,
                doc::WithDetail(doc::ZepText(kMsgMergeFailed, {doc::IntText(merged)}), merger.GetErrorText()), MB_OK);
            return FALSE;
        }
    }
    return TRUE;
}

BOOL MdRunRoad::ExecuteMd(BOOL quiet)
{
    m_keysElsewhere = false;
    // Before the save that may remove the outputs of the name.
    if (!m_ctx.doc->HasNoPath() && RefuseLiveRun(m_ctx.doc->GetZeputFolder(), m_ctx.doc->GetZeputName()))
        return FALSE;
    if (!CheckBeforeRun())
        return FALSE;
    CZepDoc& doc = *m_ctx.doc;
    const CString path = doc.GetPathName();
    const CString name = doc.GetZeputName();
    const CString folder = doc.GetZeputFolder();
    if (!quiet && m_ctx.simFileSize && m_ctx.simFileSize()) {
        CFileEstimateDlg size(&doc, m_ctx.view, m_ctx.setSimFileSize);
        if (size.DoModal() != IDOK)
            return FALSE;
    }
    doc::RestartChain chain(path, name, KesEnv::GetTail(KesEnv::TAIL_ZEP), folder, KesEnv::GetTail(KesEnv::TAIL_SIM),
                            KesEnv::GetTail(KesEnv::TAIL_RST));
    int status = 0;
    CString message = " ";
    const CString* runs = chain.GetRunList(status, message);
    if (status == doc::RestartChain::kAsk && Box(0, message, MB_YESNO) != IDYES)
        return FALSE;
    if (status == doc::RestartChain::kStop) {
        Box(0, message, MB_OK);
        return FALSE;
    }

    // The main window stays where the user has it, under the notice that a
    // run holds it, and the boxes of a failed run come up over it.
    BOOL result = TRUE;
    for (int i = 0; i < chain.runCount && result; ++i)
        result = RunOneInput(folder, runs[i]);

    if (!quiet) {
        // The status takes the keyboard, so that the user's next keys go to
        // what the run's end shows first; not from a user who types in
        // another window meanwhile: it comes to the front without them.
        const bool keysElsewhere = m_keysElsewhere;
        CMdStatusDlg& statusDlg = StatusDialog();
        statusDlg.ShowDialog(keysElsewhere);
        // The viewer opens below the status, above the main window.
        if (statusDlg.IsNormalEnd())
            OpenRunsViewer();
        if (!keysElsewhere)
            platform::ui::ActivateForUser(statusDlg.GetWidget());
    }
    return result;
}

void MdRunRoad::OnExecuteMd()
{
    ExecuteMd(FALSE);
}

BOOL MdRunRoad::RunTrial(int mode, const std::function<void(const CString& folder)>& show)
{
    CZepDoc& doc = *m_ctx.doc;
    if (!CheckBeforeRun(doc, true))
        return FALSE;
    TrialFolder trial;
    if (!trial.Made()) {
        Box(0, "The input cannot be tried: no folder for the trial can be made (" + trial.Cause() + ").",
            MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    const CString name = doc.GetZeputName();
    std::string bytes;
    CString cause;
    try {
        bytes = CopyBytesOf(doc);
    } catch (const CFileException& e) {
        cause = e.DescribeCause();
    }
    const CString path = trial.Path() + "/" + name + KesEnv::GetTail(KesEnv::TAIL_ZEP);
    if (cause.IsEmpty())
        trial.WriteFile(name + KesEnv::GetTail(KesEnv::TAIL_ZEP), bytes, cause);
    if (!cause.IsEmpty()) {
        Box(0, "The input cannot be tried: its copy " + path + " cannot be written (" + cause + ").",
            MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    doc.m_runMode = mode;
    BOOL ran = FALSE;
    try {
        ran = RunOneInput(doc, trial.Path(), name, doc.GetZeputFolder());
    } catch (...) {
        doc.m_runMode = 0;
        throw;
    }
    doc.m_runMode = 0;
    if (ran && show)
        show(trial.Path());
    return ran;
}

void MdRunRoad::OnCheckMd()
{
    CZepDoc& doc = *m_ctx.doc;
    RunTrial(2, [&](const CString& folder) {
        CMdCheckDlg check(&doc, m_ctx.view, folder);
        check.DoModal();
    });
}

void MdRunRoad::OnEstimateMd()
{
    CMdEstimateDlg& estimate = EstimateDialog();
    if (estimate.m_visible) {
        estimate.ShowDialog();
        if (Box(kMsgEstimateAgain, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    RunTrial(1, [&](const CString& folder) {
        if (estimate.LoadEstimate(folder))
            estimate.ShowDialog();
        else
            Box(kMsgEstimateUnreadable, MB_OK);
    });
}

void MdRunRoad::OnExecuteMdTakeOver()
{
    CZepDoc& doc = *m_ctx.doc;
    if (!AskGoOn(kMsgTakeOver))
        return;
    if (m_ctx.resetUndo)
        m_ctx.resetUndo();
    doc.m_takeOver = 2;
    Box(kMsgTakeOverRuns, MB_OK | MB_ICONINFORMATION);
    if (!ExecuteMd(TRUE) && Box(kMsgTakeOverAnyway, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        doc.m_takeOver = 0;
        return;
    }
    const CString sim = doc.GetZeputFolder() + "/" + doc.GetZeputName() + KesEnv::GetTail(KesEnv::TAIL_SIM);
    if (doc.LoadLastSimFrame(sim, TRUE)) {
        doc.SetModifiedFlag(TRUE);
        if (m_ctx.recreateModel)
            m_ctx.recreateModel();
    }
    doc.m_takeOver = 0;
}

void MdRunRoad::OnBatchExecute()
{
    if (m_ctx.save)
        m_ctx.save();
    CExecuteMdDlg dlg(m_ctx.view);
    dlg.m_initialFolder = KesEnv::GetDir(KesEnv::DIR_PRV_DATA);
    dlg.DoModal();
}

void MdRunRoad::OnStatusDialog()
{
    CMdStatusDlg& status = StatusDialog();
    if (status.IsVisible())
        status.HideDialog();
    else
        status.ShowDialog();
}

void MdRunRoad::OpenRunsViewer()
{
    // One viewer on the trajectory: not one more beside a viewer opened on
    // it while the run went.
    CloseViewersOn(m_ctx.doc->GetZeputFolder(), m_ctx.doc->GetZeputName());
    StartAtomscope(true);
}

void MdRunRoad::CloseViewersOn(const CString& folder, const CString& name)
{
    const std::string program =
        platform::ToNativePath((KesEnv::GetDir(KesEnv::DIR_PROGRAM) + "/Atomscope").str());
    const std::string sim = platform::ToNativePath((folder + "/" + name + KesEnv::GetTail(KesEnv::TAIL_SIM)).str());
    for (const int pid : platform::ProcessesRunning(program, {sim}))
        platform::ui::CloseWindowsOf(pid);
}

int MdRunRoad::StartAtomscope(bool withoutFocus)
{
    return LaunchTool(KesEnv::GetDir(KesEnv::DIR_PROGRAM), "Atomscope", m_ctx.doc->GetZeputFolder(),
                      m_ctx.doc->GetZeputName(), withoutFocus);
}

int MdRunRoad::StartGauge()
{
    return LaunchTool(KesEnv::GetDir(KesEnv::DIR_PROGRAM), "Gauge", m_ctx.doc->GetZeputFolder(),
                      m_ctx.doc->GetZeputName());
}

int MdRunRoad::LaunchTool(const CString& programFolder, const CString& exe, const CString& folder, const CString& name,
                          bool withoutFocus)
{
    const ToolStart tool = ToolStartOf(programFolder, exe, folder, name);
    std::vector<std::string> env;
    if (withoutFocus)
        env.push_back(std::string(platform::ui::kStartWithoutFocusVariable) + "=1");
    const platform::ProcessResult started = platform::StartDetachedProcess(tool.program, tool.args, tool.folder, env);
    return started.started ? started.pid : -1;
}

} // namespace velt::mainwin

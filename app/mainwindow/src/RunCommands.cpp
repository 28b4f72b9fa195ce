// The MD commands of the main program: the MD option sheet, the run road
// (run, check, estimate, take over, batch, status), the run history and
// the trajectory viewer.
#include "AppSettings.h"
#include "VeltMdRun/CFileHistoryDlg.h"
#include "CMainFrame.h"
#include "VeltMdRun/CMdStatusDlg.h"
#include "CZepApp.h"
#include "CZepView.h"
#include "CommandHandlers.h"
#include "CommandIds.h"
#include "ToolLauncher.h"
#include "VeltMdRun/MdRunRoad.h"
#include "VeltConditions/CMdOptionDlg.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltDocument/ZepText.h"
#include "VeltDB/KesEnv.h"
#include "platform/MessageBox.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommandRegistry.h"

#include <memory>

using namespace velt::cond;
using velt::db::KesEnv;

namespace velt::mainwin {

void SetUpRunCommands(MainParts& p)
{
    CZepView& view = p.view;
    CZepApp& app = p.app;
    platform::ui::CommandRegistry& commands = app.Commands();
    MdRunContext run;
    run.doc = view.GetDocument();
    run.view = &view;
    run.frame = &p.frame;
    run.simFileSize = [] { return g_bSimFileSize; };
    run.setSimFileSize = [&app](int on) { app.SetSimFileSize(on); };
    run.remoteExec = [] { return g_bRemoteExec; };
    // Rebuilding the model from the document clears the undo list as well.
    run.resetUndo = [] {};
    run.recreateModel = [&view] { view.RecreateModel(); };
    run.save = [&commands] { commands.Execute(ID_FILE_SAVE); };
    run.estimateAgain = [&commands, &view] {
        platform::ui::PostCommand(view.GetWidget(), [&commands] { commands.Execute(ID_RUN_ESTIMATE); });
    };
    auto road = std::make_shared<MdRunRoad>(run);
    p.frame.KeepPart(road);
    MdRunRoad* r = road.get();
    p.road = r;
    view.SetStatusReload([r] {
        if (r->IsStatusDialogVisible())
            r->StatusDialog().LoadStatus();
    });
}

// The MD option sheet edits the open document; the view follows what it changed.
void OnMdOption(MainParts& p, UINT)
{
    CZepView& view = p.view;
    CMdOptionDlg sheet(view.GetDocument(), CMdOptionDlg::kCaption, &view);
    sheet.SetViewRefresh([&view] {
        view.Init();
        view.Draw();
    });
    sheet.DoModal();
}

void OnRun(MainParts& p, UINT)
{
    p.road->OnExecuteMd();
}

void OnRunCheck(MainParts& p, UINT)
{
    p.road->OnCheckMd();
}

void OnRunEstimate(MainParts& p, UINT)
{
    p.road->OnEstimateMd();
}

void OnRunTakeOver(MainParts& p, UINT)
{
    p.road->OnExecuteMdTakeOver();
}

void OnRunBatch(MainParts& p, UINT)
{
    p.road->OnBatchExecute();
}

void OnRunStatus(MainParts& p, UINT)
{
    p.road->OnStatusDialog();
}

// Chosen from the menu, a viewer that does not start says so; after a run
// the road starts it without a word.
namespace {

void ReportViewerStart(int started, const char* viewer)
{
    if (started >= 0)
        return;
    platform::MessageBoxRequest box;
    box.stringId = MdRunRoad::kMsgToolNotStarted;
    box.text = doc::ZepText(MdRunRoad::kMsgToolNotStarted, {viewer});
    box.type = MB_OK | MB_ICONEXCLAMATION;
    platform::ShowMessageBox(box);
}

} // namespace

void OnTrajectoryViewer(MainParts& p, UINT)
{
    ReportViewerStart(p.road->StartAtomscope(), "Atomscope");
}

void OnMonitoringViewer(MainParts& p, UINT)
{
    ReportViewerStart(p.road->StartGauge(), "Gauge");
}

void OnTool(MainParts& p, UINT id)
{
    const ToolProgram* tool = FindToolProgram(id);
    if (!tool)
        return;
    const CString programs = KesEnv::GetDir(KesEnv::DIR_PROGRAM);
    // Started and left alone: a missing program or a failed start says nothing.
    if (tool->withTrajectory) {
        const doc::CZepDoc* doc = p.view.GetDocument();
        MdRunRoad::LaunchTool(programs, ProgramOf(tool->exe), doc->GetZeputFolder(), doc->GetZeputName());
    } else {
        LaunchToolPlain(programs, tool->exe);
    }
}

void OnToolDocument(MainParts&, UINT id)
{
    if (const ToolDocument* document = FindToolDocument(id))
        OpenToolDocument(KesEnv::GetDir(KesEnv::DIR_PROGRAM), *document);
}

void OnRunHistory(MainParts& p, UINT)
{
    CZepApp& app = p.app;
    CFileHistoryDlg::Run(*p.view.GetDocument(), &p.view,
                         [&app](const CString& path) { app.OpenByExtension(path); });
}

void UpdateRun(MainParts& p, CCmdUI& ui)
{
    ui.Enable(p.road->CanRun());
}

void UpdateRunEstimate(MainParts& p, CCmdUI& ui)
{
    ui.Enable(p.road->CanEstimate());
}

void UpdateRunTakeOver(MainParts& p, CCmdUI& ui)
{
    ui.Enable(p.road->CanTakeOver());
}

void UpdateRunStatus(MainParts& p, CCmdUI& ui)
{
    ui.SetCheck(p.road->IsStatusDialogVisible() ? 1 : 0);
}

} // namespace velt::mainwin

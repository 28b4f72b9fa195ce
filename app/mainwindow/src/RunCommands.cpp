#include "CommandHookups.h"

#include "AppSettings.h"
#include "CFileHistoryDlg.h"
#include "CMdStatusDlg.h"
#include "CMainFrame.h"
#include "CZepApp.h"
#include "CZepView.h"
#include "CommandIds.h"
#include "EditCommandHookups.h"
#include "MdRunRoad.h"
#include "NaviCommandHookups.h"
#include "ViewCommandHookups.h"
#include "VeltConditions/CMdOptionDlg.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltDocument/ZepText.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"

#include <QTimer>

namespace velt::mainwin {

namespace {

// The MD option sheet edits the open document; the view follows what it changed.
void RegisterConditionCommands(MainContext& context)
{
    CZepView& view = context.view;
    context.commands.Add(ID_MD_OPTION, [&view] {
        CMdOptionDlg sheet(view.GetDocument(), CMdOptionDlg::kCaption, &view);
        sheet.SetViewRefresh([&view] {
            view.Init();
            view.Draw();
        });
        sheet.DoModal();
    });
}

// The MD run road: run, check, estimate, take over, batch, status, history
// and the trajectory viewer.
MdRunRoad& RegisterRunCommands(MainContext& context)
{
    CZepView& view = context.view;
    CZepApp& app = context.app;
    CommandRegistry& commands = context.commands;
    MdRunContext run;
    run.doc = view.GetDocument();
    run.view = &view;
    run.frame = &context.frame;
    run.simFileSize = [] { return g_bSimFileSize; };
    run.setSimFileSize = [&app](int on) { app.SetSimFileSize(on); };
    run.remoteExec = [] { return g_bRemoteExec; };
    // Rebuilding the model from the document clears the undo list as well.
    run.resetUndo = [] {};
    run.recreateModel = [&view] { view.RecreateModel(); };
    run.save = [&commands] { commands.Execute(ID_FILE_SAVE); };
    run.estimateAgain = [&commands] {
        QTimer::singleShot(0, [&commands] { commands.Execute(MdRunRoad::ID_ESTIMATE_MD); });
    };
    auto road = std::make_shared<MdRunRoad>(run);
    context.frame.KeepPart(road);
    MdRunRoad* r = road.get();
    view.SetStatusReload([r] {
        if (r->IsStatusDialogVisible())
            r->StatusDialog().LoadStatus();
    });
    const auto enableIf = [](auto rule) { return [rule](CCmdUI& ui) { ui.Enable(rule()); }; };
    commands.Add(
        MdRunRoad::ID_EXECUTE_MD, [r] { r->OnExecuteMd(); }, enableIf([r] { return r->CanRun(); }));
    commands.Add(
        MdRunRoad::ID_CHECK_MD, [r] { r->OnCheckMd(); }, enableIf([r] { return r->CanRun(); }));
    commands.Add(
        MdRunRoad::ID_ESTIMATE_MD, [r] { r->OnEstimateMd(); }, enableIf([r] { return r->CanEstimate(); }));
    commands.Add(
        MdRunRoad::ID_EXECUTE_MD_TAKEOVER, [r] { r->OnExecuteMdTakeOver(); },
        enableIf([r] { return r->CanTakeOver(); }));
    commands.Add(MdRunRoad::ID_BATCH_EXECUTE, [r] { r->OnBatchExecute(); });
    commands.Add(
        MdRunRoad::ID_STATUS_DIALOG, [r] { r->OnStatusDialog(); },
        [r](CCmdUI& ui) { ui.SetCheck(r->IsStatusDialogVisible() ? 1 : 0); });
    // Chosen from the menu, a viewer that does not start says so; after a
    // run the road starts it without a word.
    commands.Add(MdRunRoad::ID_ATOMSCOPE, [r] {
        if (r->StartAtomscope() < 0) {
            platform::MessageBoxRequest box;
            box.stringId = MdRunRoad::kMsgToolNotStarted;
            box.text = doc::ZepText(MdRunRoad::kMsgToolNotStarted, {"Atomscope"});
            box.type = MB_OK | MB_ICONEXCLAMATION;
            platform::ShowMessageBox(box);
        }
    });
    commands.Add(MdRunRoad::ID_FILE_HISTORY, [&view, &app] {
        CFileHistoryDlg::Run(*view.GetDocument(), &view, [&app](const CString& path) { app.OpenByExtension(path); });
    });
    return *r;
}

} // namespace

void HookUpCommands(MainContext& context)
{
    RegisterConditionCommands(context);
    MdRunRoad& road = RegisterRunCommands(context);
    RegisterEditCommands(context);
    // The view's own commands answer last: they replace the edit hookups'
    // handlers of the same ids.
    RegisterViewCommands(context);
    RegisterNavigatorCommands(context, road);
}

} // namespace velt::mainwin

// The navigator in the main program: its parts and hooks, the navigator
// bar's commands with their pressed buttons, the frame's chain, the
// navigator's start, and the view's entries to two of the steps.
#include "CMainFrame.h"
#include "VeltMdRun/CMdStatusDlg.h"
#include "CZepApp.h"
#include "CZepView.h"
#include "CommandHandlers.h"
#include "CommandIds.h"
#include "VeltMdRun/MdRunRoad.h"
#include "VeltBuildingDialogs/CMolGeneratorDlg.h"
#include "VeltBuildingDialogs/CNaviCellTopPg.h"
#include "VeltBuildingDialogs/CellWizards.h"
#include "VeltConditions/CSelectStepDlg.h"
#include "VeltConditions/ConditionSettings.h"
#include "VeltConditions/ZepNavigator.h"
#include "VeltDocument/CZepDoc.h"
#include "platform/Resources.h"

#include <QAction>
#include <QLabel>
#include <QPixmap>
#include <QToolBar>

#include <filesystem>
#include <memory>

using namespace velt::doc;
using namespace velt::cond;

namespace velt::mainwin {

// The navigator bar's buttons shown pressed while their step runs.
class NaviBar {
public:
    explicit NaviBar(CMainFrame& frame) : m_frame(frame) { }

    void Press(UINT id, bool down)
    {
        m_pressed = down ? id : (m_pressed == id ? 0 : m_pressed);
        QToolBar* bar = m_frame.GetBar(CMainFrame::BarNavi);
        if (!bar)
            return;
        for (QAction* a : bar->actions()) {
            if (a->data().toUInt() != id)
                continue;
            a->setCheckable(true);
            a->setChecked(down);
        }
        // The press shows before a step's dialog takes over.
        bar->repaint();
    }
    bool IsPressed(UINT id) const { return m_pressed == id; }

private:
    CMainFrame& m_frame;
    UINT m_pressed = 0;
};

namespace {

// Shows the image table's bitmap (or icon) bitmapId in a picture control,
// scaled into the control; a missing image leaves the control empty.
void ShowImageTableBitmap(CWnd& picture, UINT bitmapId)
{
    auto* label = qobject_cast<QLabel*>(picture.GetWidget());
    if (!label)
        return;
    auto resources = platform::CurrentResources();
    const std::string path = resources && resources->GetImage(bitmapId) ? resources->GetImagePath(bitmapId) : "";
    QPixmap pixmap;
    std::error_code ec;
    if (!path.empty() && std::filesystem::is_regular_file(path, ec))
        pixmap.load(QString::fromStdString(path));
    if (pixmap.isNull()) {
        label->clear();
        return;
    }
    const QSize room = label->size().isEmpty() ? label->sizeHint() : label->size();
    if (pixmap.width() > room.width() || pixmap.height() > room.height())
        pixmap = pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(pixmap);
}

// The build step replaces the system: one undo step, and a question when
// it drops the potential assignments. FALSE when the result was not kept.
LRESULT BuildStep(CZepView& view, CZepNavigator& navigator)
{
    LRESULT answer = 0;
    const BOOL kept = view.ReplaceSystem([&] {
        answer = navigator.OnNaviStep(navi::kBuildSystem);
        return answer == navi::kStepSuccess ? TRUE : FALSE;
    });
    return kept ? answer : 0;
}

// The frame sends a step to its active view; without one nothing runs.
NaviStepSender StepSender(MainParts& p)
{
    if (!p.frame.GetActiveView())
        return {};
    CZepNavigator* n = p.navigator;
    CZepView* view = &p.view;
    return [n, view](UINT step) { return step == navi::kBuildSystem ? BuildStep(*view, *n) : n->OnNaviStep(step); };
}

NaviButtonPresser Presser(MainParts& p)
{
    NaviBar* b = p.naviBar;
    return [b](UINT id, bool down) { b->Press(id, down); };
}

} // namespace

void SetUpNaviCommands(MainParts& p)
{
    CZepView& view = p.view;
    CMainFrame& frame = p.frame;
    CZepApp& app = p.app;

    // The condition dialogs' hooks: the trajectory step chooser, the
    // continuation name dialog and the pictures of the image table.
    InstallConditionHooks();
    ConditionSettings::SetBitmapShower(ShowImageTableBitmap);

    auto nav = std::make_shared<CZepNavigator>(view.GetDocument(), &view);
    auto bar = std::make_shared<NaviBar>(frame);
    frame.KeepPart(nav);
    frame.KeepPart(bar);
    frame.SetNavigator(nav.get());
    p.navigator = nav.get();
    p.naviBar = bar.get();
    MdRunRoad* r = p.road;
    NaviHooks& hooks = nav->Hooks();
    hooks.recreateModel = [&view] { view.RecreateModel(); };
    hooks.viewProperty = [&view] { view.ViewProperty(); };
    hooks.canRun = [r] { return r->CanRun() != FALSE; };
    hooks.runMd = [r] { r->OnExecuteMd(); };
    hooks.startViewer = [r] { r->StartAtomscope(); };
    // The run's status file says, whether or not its window was ever shown.
    hooks.lastRunEndedNormally = [&view] {
        const CZepDoc* doc = view.GetDocument();
        return doc && CZepDoc::RunEndedNormally(doc->GetZeputFolder(), doc->GetZeputName());
    };
    hooks.lastRunStoppedWithRestart = [&view] {
        CZepDoc* doc = view.GetDocument();
        return doc && CZepDoc::StoppedRunRestartStep(doc->GetZeputFolder(), doc->GetZeputName()) >= 0;
    };
    hooks.prepareRestart = [&view] { view.OnPrepareRestart(); };
    hooks.hiddenMode = [&app] { return app.m_bHiddenMode != FALSE; };
    // The build step: the cell-kind page and the builders of the kinds.
    auto cellKind = std::make_shared<std::unique_ptr<velt::builddlg::CNaviCellTopPg>>();
    hooks.chooseCellKind = [cellKind, &view](int& kind) {
        *cellKind = std::make_unique<velt::builddlg::CNaviCellTopPg>();
        if (!velt::builddlg::ChooseCellKind(**cellKind, &view))
            return false;
        kind = (*cellKind)->m_nKind;
        return true;
    };
    hooks.runCellWizard = [cellKind, &view](int) {
        return *cellKind && velt::builddlg::RunCellWizard(**cellKind, view.GetDocument(), &view);
    };
    hooks.assignPotentials = [&view] { return RunPotentialWizard(view); };
    InstallPotentialSettings(app);

    MainParts* parts = &p;
    frame.SetNaviChain([parts] { RunNaviChain(StepSender(*parts), Presser(*parts)); });
}

void OnNaviStep(MainParts& p, UINT id)
{
    RunNaviCommand(id, StepSender(p), Presser(p));
}

void UpdateNaviStep(MainParts& p, CCmdUI& ui)
{
    ui.Enable(p.navigator->IsStepAvailable(ui.m_nID));
    ui.SetCheck(p.naviBar->IsPressed(ui.m_nID));
}

void OnNaviStart(MainParts& p, UINT id)
{
    p.naviBar->Press(id, true);
    p.app.StartNavigator();
    p.naviBar->Press(id, false);
}

void UpdateNaviStart(MainParts& p, CCmdUI& ui)
{
    ui.SetCheck(p.naviBar->IsPressed(ui.m_nID));
}

void OnNaviBuild(MainParts& p, UINT)
{
    BuildStep(p.view, *p.navigator);
}

void UpdateNaviBuild(MainParts& p, CCmdUI& ui)
{
    ui.Enable(p.view.IsFreshInput() && p.navigator->IsStepAvailable(navi::kBuildSystem));
}

void OnLayerWizard(MainParts& p, UINT)
{
    p.view.ReplaceSystem([&p] { return velt::builddlg::RunLayerWizard(p.view.GetDocument(), &p.view) ? TRUE : FALSE; });
}

void OnMolGenerator(MainParts& p, UINT)
{
    CZepView& view = p.view;
    // Whatever the dialog ended with, its changes are in the document; a
    // dialog that changed nothing leaves the model and its undo alone.
    view.ReplaceSystem([&view] {
        velt::builddlg::CMolGeneratorDlg dlg(
            view.GetDocument(),
            [&view] {
                view.Init();
                view.Draw();
            },
            &view);
        dlg.DoModal();
        return dlg.Changed() ? TRUE : FALSE;
    });
}

void OnPrepareRestart(MainParts& p, UINT)
{
    p.view.OnPrepareRestart();
}

} // namespace velt::mainwin

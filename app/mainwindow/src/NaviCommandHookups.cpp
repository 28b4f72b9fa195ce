#include "NaviCommandHookups.h"

#include "CMainFrame.h"
#include "CMdStatusDlg.h"
#include "CZepApp.h"
#include "CZepView.h"
#include "CommandIds.h"
#include "MdRunRoad.h"
#include "VeltConditions/CSelectRandomDlg.h"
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

namespace velt::mainwin {

namespace {

// The steps of the navigator bar (32903 is no step and has no command).
constexpr UINT kStepCommands[] = {navi::kRestart,          navi::kStartViewer,   navi::kRunMd,
                                  navi::kAssignPotentials, navi::kSetConditions, navi::kBuildSystem};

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

} // namespace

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

void RegisterNavigatorCommands(MainContext& context, MdRunRoad& road)
{
    CZepView& view = context.view;
    CMainFrame& frame = context.frame;
    CZepApp& app = context.app;
    CommandRegistry& commands = context.commands;

    // The condition dialogs' hooks: the trajectory step chooser, the
    // continuation name dialog and the pictures of the image table.
    InstallConditionHooks();
    ConditionSettings::SetBitmapShower(ShowImageTableBitmap);

    auto nav = std::make_shared<CZepNavigator>(view.GetDocument(), &view);
    auto bar = std::make_shared<NaviBar>(frame);
    frame.KeepPart(nav);
    frame.KeepPart(bar);
    frame.SetNavigator(nav.get());
    MdRunRoad* r = &road;
    NaviHooks& hooks = nav->Hooks();
    hooks.recreateModel = [&view] { view.RecreateModel(); };
    hooks.viewProperty = [&view] { view.ViewProperty(); };
    hooks.canRun = [r] { return r->CanRun() != FALSE; };
    hooks.runMd = [r] { r->OnExecuteMd(); };
    hooks.startViewer = [r] { r->StartAtomscope(); };
    hooks.lastRunEndedNormally = [r] {
        CMdStatusDlg& status = r->StatusDialog();
        status.LoadStatus();
        return status.IsNormalEnd() != FALSE;
    };
    hooks.lastRunStoppedWithRestart = [&view] {
        CZepDoc* doc = view.GetDocument();
        return doc && CZepDoc::StoppedRunRestartStep(doc->GetZeputFolder(), doc->GetZeputName()) >= 0;
    };
    hooks.prepareRestart = [&view] { view.OnPrepareRestart(); };
    hooks.hiddenMode = [&app] { return app.m_bHiddenMode != FALSE; };
    // The cell-kind page with its builders and the potential wizard are not
    // part of the program yet: the build and potential steps stay disabled.

    // The frame sends a step to its active view; without one nothing runs.
    CZepNavigator* n = nav.get();
    NaviBar* b = bar.get();
    const auto sender = [&frame, n]() -> NaviStepSender {
        if (!frame.GetActiveView())
            return {};
        return [n](UINT step) { return n->OnNaviStep(step); };
    };
    const NaviButtonPresser press = [b](UINT id, bool down) { b->Press(id, down); };

    for (UINT id : kStepCommands) {
        commands.Add(
            id, [id, sender, press] { RunNaviCommand(id, sender(), press); },
            [n, b, id](CCmdUI& ui) {
                ui.Enable(n->IsStepAvailable(id));
                ui.SetCheck(b->IsPressed(id));
            });
    }
    frame.SetNaviChain([sender, press] { RunNaviChain(sender(), press); });
    commands.Add(
        ID_NAVI_START,
        [&app, b] {
            b->Press(ID_NAVI_START, true);
            app.StartNavigator();
            b->Press(ID_NAVI_START, false);
        },
        [b](CCmdUI& ui) { ui.SetCheck(b->IsPressed(ID_NAVI_START)); });

    // The view's own entries to two of the steps.
    commands.Add(
        ID_NAVI_BUILD, [n] { n->NaviBuildSystem(); },
        [n, &view](CCmdUI& ui) { ui.Enable(view.IsFreshInput() && n->IsStepAvailable(navi::kBuildSystem)); });
    commands.Add(ID_PREPARE_RESTART, [&view] { view.OnPrepareRestart(); });

    // Random selection: the dialog stays open for repeated picks and keeps
    // its count between uses.
    auto random = std::make_shared<CSelectRandomDlg>([&view] { return view.GetGcMolCrystal(); },
                                                     [&view] {
                                                         view.Init();
                                                         view.Draw();
                                                     },
                                                     &view);
    frame.KeepPart(random);
    commands.Add(ID_SELECT_RANDOM, [d = random.get()] { d->DoModal(); });
}

} // namespace velt::mainwin

#include "CMainFrame.h"
#include "CPropDialogBar.h"

#include "AppSettings.h"
#include "CZepApp.h"
#include "CZepView.h"
#include "CommandIds.h"
#include "CommandHandlers.h"
#include "MainCommands.h"
#include "platform/ui/HelpBook.h"
#include "ToolBars.h"
#include "VeltConditions/NaviSteps.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltWD/TextToolBar.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "platform/ui/Application.h"
#include "platform/ui/Text.h"
#include "platform/ui/TopLevel.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDockWidget>
#include <QVBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

using namespace velt::wd;
using namespace velt::doc;
using namespace velt::cond;

namespace velt::mainwin {

namespace {

// Keys of the Expert-mode bars and their defaults.
struct BarKey {
    CMainFrame::Bar bar;
    const char* key;
    int def;
};
constexpr BarKey kBarKeys[] = {
    {CMainFrame::BarNavi, "ToolBarExpNavi", 0},   {CMainFrame::BarMain, "ToolBarExpMain", 1},
    {CMainFrame::BarTools, "ToolBarExpTools", 1}, {CMainFrame::BarView1, "ToolBarExpView1", 1},
    {CMainFrame::BarView2, "ToolBarExpView2", 0},
};
constexpr char kPropKey[] = "ToolBarExpProp";
constexpr int kPropDefault = 1;
// The window's place, size and maximised state as the window system saved them.
constexpr char kPlacementKey[] = "WindowPlacement";
// Room left below the window for a title bar the window system adds.
constexpr int kTitleBarAllowance = 40;

// The text colour of the navigator band and the wizard bars.
constexpr int kBandText[3] = {0, 0, 90};

// Opens a tool button's drop-down menu from the keyboard, as Down (or F4)
// opens a drop-down list: a mouse is not the only road to its items.
class DropDownByKeys : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* button = qobject_cast<QToolButton*>(watched);
        if (!button || event->type() != QEvent::KeyPress || !button->menu())
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Down && key != Qt::Key_F4 && key != Qt::Key_Menu)
            return false;
        button->showMenu();
        return true;
    }
};

QString Rgb(COLORREF c)
{
    return QString("rgb(%1,%2,%3)").arg(c & 0xFF).arg((c >> 8) & 0xFF).arg((c >> 16) & 0xFF);
}

// The menu without the items the frame deletes.
std::vector<platform::MenuEntry> Without(std::vector<platform::MenuEntry> entries, const std::vector<UINT>& ids)
{
    std::erase_if(entries, [&](const platform::MenuEntry& e) {
        return e.kind == platform::MenuEntry::Item && std::find(ids.begin(), ids.end(), e.id) != ids.end();
    });
    for (platform::MenuEntry& e : entries)
        if (e.kind == platform::MenuEntry::Popup)
            e.children = Without(std::move(e.children), ids);
    return entries;
}

// The menu with one slot for each recent file after the first: the update
// of the list shows as many of them as it holds.
std::vector<platform::MenuEntry> WithRecentFileSlots(std::vector<platform::MenuEntry> entries)
{
    for (size_t i = 0; i < entries.size(); ++i) {
        platform::MenuEntry& e = entries[i];
        if (e.kind == platform::MenuEntry::Popup) {
            e.children = WithRecentFileSlots(std::move(e.children));
        } else if (e.kind == platform::MenuEntry::Item && e.id == ID_FILE_MRU_FILE1) {
            std::vector<platform::MenuEntry> more;
            for (UINT k = 1; k < static_cast<UINT>(kMaxMruList); ++k) {
                platform::MenuEntry slot = e;
                slot.id = ID_FILE_MRU_FILE1 + k;
                more.push_back(std::move(slot));
            }
            entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(i) + 1, more.begin(), more.end());
            break;
        }
    }
    return entries;
}

bool Contains(const std::vector<platform::MenuEntry>& entries, UINT id)
{
    for (const platform::MenuEntry& e : entries) {
        if (e.kind == platform::MenuEntry::Item && e.id == id)
            return true;
        if (e.kind == platform::MenuEntry::Popup && Contains(e.children, id))
            return true;
    }
    return false;
}

// The short name of a command: the text after the last line break of its
// string, or the whole string.
QString ShortText(UINT id)
{
    const CString s = platform::LoadResourceString(id);
    const int nl = s.ReverseFind('\n');
    return platform::ui::ToQString(nl >= 0 ? s.Mid(nl + 1) : s);
}

// A tool bar's images: one strip of square images in the image table under
// the bar's resource id, one image per button in the bar's order.
void SetBarImages(QToolBar* bar, UINT resourceId)
{
    auto resources = platform::CurrentResources();
    const platform::ImageEntry* e = resources ? resources->GetImage(resourceId) : nullptr;
    if (!e || e->kind != platform::ImageEntry::Bitmap)
        return;
    const QPixmap strip(QString::fromStdString(resources->GetImagePath(resourceId)));
    const int size = strip.height();
    if (size <= 0)
        return;
    int index = 0;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator())
            continue;
        if ((index + 1) * size <= strip.width())
            a->setIcon(QIcon(strip.copy(index * size, 0, size, size)));
        ++index;
    }
    bar->setIconSize(QSize(size, size));
}

} // namespace

CMainFrame::CMainFrame(CZepApp& app) : m_app(app)
{
}

// The view goes first (member order) and takes its GL window with it while
// the frame's window still stands.
CMainFrame::~CMainFrame() = default;

QToolBar* CMainFrame::MakeBar(UINT resourceId, bool text)
{
    auto bar = text ? std::make_unique<CTextToolBar>() : std::make_unique<CToolBar>();
    if (!bar->Create(this) || !bar->LoadToolBar(std::to_string(resourceId).c_str()))
        return nullptr;
    auto* q = qobject_cast<QToolBar*>(bar->GetWidget());
    q->setObjectName(QString("toolbar%1").arg(resourceId));
    q->setMovable(true);
    SetBarImages(q, resourceId);
    for (QAction* a : q->actions()) {
        if (a->isSeparator())
            continue;
        const UINT id = a->data().toUInt();
        if (!text && a->icon().isNull())
            a->setText(ShortText(id));
        const CString tip = platform::LoadResourceString(id);
        a->setToolTip(platform::ui::ToQString(tip.Left(tip.Find('\n') >= 0 ? tip.Find('\n') : tip.GetLength())));
    }
    m_toolBars.push_back(std::move(bar));
    return q;
}

BOOL CMainFrame::LoadFrame()
{
    if (!Create(m_app.m_strProductTitle, 0, IDR_ACCEL))
        return FALSE;
    RegisterToolBars();
    QMainWindow* w = GetMainWindow();
    auto resources = platform::CurrentResources();
    if (!resources)
        return FALSE;
    // A language file without the menus gives no window: it is named.
    for (UINT menu : {UINT(IDR_MENU_STANDARD), UINT(IDR_MENU_EXPERT)})
        if (!resources->GetMenu(menu)) {
            CString text;
            text.Format("%s\n%s: it holds no menu %u.", kNoResourceFile, resources->Path().c_str(), menu);
            AfxMessageBox(text, MB_OK | MB_ICONSTOP);
            return FALSE;
        }

    // The band of the navigator and the two wizard bars.
    m_bars[BarNavi] = MakeBar(IDR_TOOLBAR_NAVI, true);
    // The wizard bars take a row of their own, as bands too wide for one
    // row wrap: the viewing modes stay in sight at the usual width.
    w->addToolBarBreak();
    m_bars[BarWizard1] = MakeBar(IDR_TOOLBAR_WIZARD1, false);
    m_bars[BarWizard2] = MakeBar(IDR_TOOLBAR_WIZARD2, false);
    w->addToolBarBreak();
    m_bars[BarMain] = MakeBar(IDR_TOOLBAR_MAIN, false);
    m_bars[BarTools] = MakeBar(IDR_TOOLBAR_TOOLS, false);
    m_bars[BarView1] = MakeBar(IDR_TOOLBAR_VIEW1, false);
    m_bars[BarView2] = MakeBar(IDR_TOOLBAR_VIEW2, false);
    for (QToolBar* bar : m_bars)
        if (!bar)
            return FALSE;
    const QString text = QString("rgb(%1,%2,%3)").arg(kBandText[0]).arg(kBandText[1]).arg(kBandText[2]);
    m_bars[BarNavi]->setStyleSheet(
        QString("QToolBar { background: %1; } QToolButton { color: %2; }").arg(Rgb(g_nNaviBg), text));
    for (Bar b : {BarWizard1, BarWizard2})
        m_bars[b]->setStyleSheet(QString("QToolButton { color: %1; }").arg(text));
    // The bands of Standard mode are the way through the work: their
    // buttons take the focus by Tab and are pressed with Space, as a
    // dialog's are.
    for (Bar b : {BarNavi, BarWizard1, BarWizard2})
        for (QAction* a : m_bars[b]->actions())
            if (QWidget* button = m_bars[b]->widgetForAction(a))
                button->setFocusPolicy(Qt::TabFocus);

    // The navigator's step button drops down menu 135.
    if (const auto* drop = resources->GetMenu(IDR_MENU_NAVI_DROPDOWN)) {
        for (QAction* a : m_bars[BarNavi]->actions()) {
            if (a->data().toUInt() != navi::kStartViewer)
                continue;
            auto* menu = new QMenu(m_bars[BarNavi]);
            const auto& items =
                !drop->empty() && drop->front().kind == platform::MenuEntry::Popup ? drop->front().children : *drop;
            for (const platform::MenuEntry& e : items) {
                if (e.kind == platform::MenuEntry::Separator)
                    menu->addSeparator();
                if (e.kind != platform::MenuEntry::Item)
                    continue;
                const UINT id = e.id;
                QAction* item = menu->addAction(platform::ui::ToQString(e.text));
                item->setData(id);
                QObject::connect(item, &QAction::triggered, menu,
                                 [this, id] { platform::ui::GuardCommand([&] { return OnCommand(id, 0); }); });
            }
            // The items follow their commands' enable rules, as the menus do
            // (and under the guard, as the menus' are).
            QObject::connect(menu, &QMenu::aboutToShow, menu, platform::ui::Guarded([this, menu] {
                for (QAction* item : menu->actions()) {
                    if (item->isSeparator())
                        continue;
                    CCmdUI ui;
                    ui.m_nID = item->data().toUInt();
                    OnUpdateCommand(&ui);
                    item->setEnabled(ui.enabled);
                }
            }));
            if (auto* button = qobject_cast<QToolButton*>(m_bars[BarNavi]->widgetForAction(a))) {
                button->setMenu(menu);
                button->setPopupMode(QToolButton::MenuButtonPopup);
                button->installEventFilter(new DropDownByKeys(button));
            }
        }
    }

    // Status bar: the message pane and three information panes.
    QStatusBar* status = w->statusBar();
    m_panes[0] = new QLabel(status);
    // A long message is cut at the window's edge (its whole text in the
    // tip), never widening the window.
    m_panes[0]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    status->addWidget(m_panes[0], 1);
    for (int i = 0; i < 3; ++i) {
        m_panes[i + 1] = new QLabel(status);
        m_panes[i + 1]->setMinimumWidth(kPaneWidths[i]);
        m_panes[i + 1]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        status->addPermanentWidget(m_panes[i + 1]);
    }

    // The property bar docks left or right only; its pages come with it.
    m_propBar = new QDockWidget(platform::ui::ToQString(platform::LoadResourceString(ID_TOGGLE_PROP_BAR)), w);
    m_propBar->setObjectName("propertyBar");
    m_propBar->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    m_propBar->setWidget(new QWidget(m_propBar));
    m_propBar->widget()->setMinimumWidth(180);
    new QVBoxLayout(m_propBar->widget());
    m_propBar->widget()->layout()->setContentsMargins(0, 0, 0, 0);
    w->addDockWidget(Qt::RightDockWidgetArea, m_propBar);

    m_zepView = std::make_unique<CZepView>(m_app.GetDocument());
    if (!m_zepView->Create(w, kWidth, kHeight))
        return FALSE;
    SetView(m_zepView.get());
    m_propDialogBar = std::make_unique<CPropDialogBar>();
    m_propDialogBar->Create(m_propBar->widget(), m_zepView.get());
    m_zepView->SetDrawListener([bar = m_propDialogBar.get()] { bar->Refresh(); });
    auto parts = std::make_shared<MainParts>(MainParts {m_app, *this, *m_zepView});
    KeepPart(parts);
    BindMainCommands(*parts, m_app.Commands());
    ApplyRunMode();
    OnUpdateFrameTitle();
    PlaceWindow();
    // The run-progress window of a run started from here stays above it.
    platform::ui::OfferOwnerWindow(w);
    DragAcceptFiles();
    return TRUE;
}

void CMainFrame::PlaceWindow()
{
    QMainWindow* w = GetMainWindow();
    const CString saved = m_app.GetProfile().GetProfileString(kSettings, kPlacementKey, "");
    // The window system checks the saved place against today's screens.
    if (!saved.IsEmpty() && w->restoreGeometry(QByteArray::fromBase64(QByteArray(saved.GetString())))) {
        platform::ui::CascadeFromOwnKind(w);
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, kLeft + kWidth, kTop + kHeight);
    w->resize(std::max(std::min(kWidth, area.width() - 2 * kLeft), 1),
              std::max(std::min(kHeight, area.height() - 2 * kTop - kTitleBarAllowance), 1));
    // A move places the outer frame, title bar included.
    w->move(area.topLeft() + QPoint(kLeft, kTop));
    // A second main window (the program started again) opens below and to
    // the right of the first, not exactly over it.
    platform::ui::CascadeFromOwnKind(w);
}

void CMainFrame::SaveWindowPlacement()
{
    if (QMainWindow* w = GetMainWindow())
        m_app.GetProfile().WriteProfileString(kSettings, kPlacementKey, w->saveGeometry().toBase64().constData());
}

void CMainFrame::OnUpdateFrameTitle()
{
    CString document = "Untitled";
    if (const CZepDoc* doc = m_app.GetDocument(); doc && !doc->GetTitle().IsEmpty()) {
        document = doc->GetTitle();
        // The file's name without its kind, as the file lists show it.
        const int dot = document.ReverseFind('.');
        if (dot > 0)
            document = document.Left(dot);
    }
    // Unsaved work shows as a star after the name.
    if (CZepDoc* doc = m_app.GetDocument(); doc && doc->IsModified())
        document += "*";
    CString title;
    title.Format("%s - %s", document.GetString(), m_app.m_strProductTitle.GetString());
    SetWindowText(title);
}

void CMainFrame::OnDropFiles(const std::vector<CString>& paths)
{
    // One document at a time: the first file.
    if (!paths.empty())
        m_app.OpenByExtension(paths.front());
}

bool CMainFrame::IsBarVisible(Bar bar) const
{
    return m_bars[bar] && !m_bars[bar]->isHidden();
}

bool CMainFrame::IsPropertyBarVisible() const
{
    return m_propBar && !m_propBar->isHidden();
}

void CMainFrame::ToggleBar(Bar bar, const char* key)
{
    if (!m_bars[bar])
        return;
    const bool show = m_bars[bar]->isHidden();
    m_bars[bar]->setVisible(show);
    m_app.GetProfile().WriteProfileInt(kSettings, key, show ? 1 : 0);
}

void CMainFrame::TogglePropertyBar()
{
    if (!m_propBar)
        return;
    const bool show = m_propBar->isHidden();
    m_propBar->setVisible(show);
    m_app.GetProfile().WriteProfileInt(kSettings, kPropKey, show ? 1 : 0);
}

void CMainFrame::ApplyRunMode()
{
    auto resources = platform::CurrentResources();
    const bool standard = m_app.m_nRunMode == 1;
    m_menuId = standard ? IDR_MENU_STANDARD : IDR_MENU_EXPERT;
    std::vector<UINT> deleted = {ID_HELP_FINDER};
    if (m_app.m_strVescaExe.IsEmpty())
        deleted.push_back(ID_VESCA);
    if (resources && resources->GetMenu(m_menuId))
        LoadMenu(WithRecentFileSlots(Without(*resources->GetMenu(m_menuId), deleted)));
    if (standard) {
        for (Bar b : {BarMain, BarTools, BarView1, BarView2})
            if (m_bars[b])
                m_bars[b]->hide();
        if (m_propBar)
            m_propBar->hide();
        for (Bar b : {BarNavi, BarWizard1, BarWizard2})
            if (m_bars[b])
                m_bars[b]->show();
    } else {
        for (Bar b : {BarWizard1, BarWizard2})
            if (m_bars[b])
                m_bars[b]->hide();
        for (const BarKey& k : kBarKeys)
            if (m_bars[k.bar])
                m_bars[k.bar]->setVisible(m_app.GetProfile().GetProfileInt(kSettings, k.key, k.def) == 1);
        if (m_propBar)
            m_propBar->setVisible(m_app.GetProfile().GetProfileInt(kSettings, kPropKey, kPropDefault) == 1);
    }
}

void CMainFrame::OnRunModeChanged()
{
    ApplyRunMode();
    if (m_propDialogBar)
        m_propDialogBar->Refresh();
    if (GetMainWindow())
        GetMainWindow()->update();
}

bool CMainFrame::MenuHasItem(UINT id) const
{
    auto resources = platform::CurrentResources();
    if (!resources || !resources->GetMenu(m_menuId))
        return false;
    std::vector<UINT> deleted = {ID_HELP_FINDER};
    if (m_app.m_strVescaExe.IsEmpty())
        deleted.push_back(ID_VESCA);
    return Contains(Without(*resources->GetMenu(m_menuId), deleted), id);
}

void CMainFrame::SetPaneText(int pane, const char* text)
{
    if (pane < 0 || pane > 3 || !m_panes[pane])
        return;
    m_panes[pane]->setText(platform::ui::ToQString(text));
    if (pane == 0)
        m_panes[pane]->setToolTip(m_panes[pane]->text());
    m_panes[pane]->repaint();
}

CString CMainFrame::GetPaneText(int pane) const
{
    if (pane < 0 || pane > 3 || !m_panes[pane])
        return CString();
    return platform::ui::FromQString(m_panes[pane]->text());
}

void CMainFrame::OnUpdateCommand(CCmdUI* ui)
{
    platform::ui::CommandRegistry& c = m_app.Commands();
    if (!c.Has(ui->m_nID)) {
        ui->Enable(FALSE);
        return;
    }
    if (c.Update(ui->m_nID, *ui))
        return;
    if (m_zepView && HasCommandRule(ui->m_nID)) {
        // One state per update pass (the menus ask for every command at
        // once); a single command outside a pass takes the state afresh.
        if (!m_inUpdatePass || !m_stateTaken) {
            m_state = m_zepView->GetState();
            m_stateTaken = m_inUpdatePass;
        }
        const CommandState s = EvaluateCommand(ui->m_nID, m_state);
        ui->Enable(s.enabled);
        ui->SetCheck(s.checked);
    }
}

void CMainFrame::UpdateCommands()
{
    m_inUpdatePass = true;
    m_stateTaken = false;
    CFrameWnd::UpdateCommands();
    m_inUpdatePass = false;
    m_stateTaken = false;
}

BOOL CMainFrame::OnCommand(UINT id, UINT code)
{
    CCmdUI ui;
    ui.m_nID = id;
    OnUpdateCommand(&ui);
    // A disabled command is refused, as the menus refuse it.
    if (!ui.enabled)
        return FALSE;
    const BOOL done = m_app.Commands().Execute(id) ? TRUE : FALSE;
    (void)code;
    UpdateCommands();
    return done;
}

QMenu* CMainFrame::BuildContextMenu()
{
    auto resources = platform::CurrentResources();
    const auto* entries = resources ? resources->GetMenu(IDR_MENU_CONTEXT) : nullptr;
    if (!entries || entries->empty() || entries->front().kind != platform::MenuEntry::Popup || !m_zepView)
        return nullptr;
    auto* menu = new QMenu(GetMainWindow());
    const MainState state = m_zepView->GetState();
    for (const platform::MenuEntry& e : entries->front().children) {
        if (e.kind == platform::MenuEntry::Separator) {
            menu->addSeparator();
            continue;
        }
        if (e.kind != platform::MenuEntry::Item)
            continue;
        const UINT id = e.id;
        QAction* a = menu->addAction(platform::ui::ToQString(e.text));
        a->setData(id);
        a->setEnabled(m_app.Commands().Has(id) && !IsGreyedInContextMenu(id, state));
        QObject::connect(a, &QAction::triggered, menu,
                         [this, id] { platform::ui::GuardCommand([&] { return OnCommand(id, 0); }); });
    }
    return menu;
}

void CMainFrame::OnWizardMenu()
{
    auto resources = platform::CurrentResources();
    const auto* entries = resources ? resources->GetMenu(IDR_MENU_WIZARD) : nullptr;
    if (!entries || entries->empty() || entries->front().kind != platform::MenuEntry::Popup || !m_bars[BarWizard2])
        return;
    QMenu menu;
    for (const platform::MenuEntry& e : entries->front().children) {
        if (e.kind == platform::MenuEntry::Separator) {
            menu.addSeparator();
        } else if (e.kind == platform::MenuEntry::Item) {
            const UINT id = e.id;
            QAction* a = menu.addAction(platform::ui::ToQString(e.text));
            a->setEnabled(m_app.Commands().Has(id));
            QObject::connect(a, &QAction::triggered, &menu,
                             [this, id] { platform::ui::GuardCommand([&] { return OnCommand(id, 0); }); });
        }
    }
    // Under the bar, keeping the bar itself uncovered.
    QToolBar* bar = m_bars[BarWizard2];
    menu.exec(bar->mapToGlobal(QPoint(0, bar->height())));
}

void CMainFrame::OnImportSim(const CString& path, bool renew)
{
    if (CZepDoc* doc = ImportTarget(renew))
        doc->ImportSimFrame(path, renew ? TRUE : FALSE);
}

void CMainFrame::OnImportMcrdb(const CString& path, bool renew)
{
    if (CZepDoc* doc = ImportTarget(renew))
        doc->ImportMcrdb(path, renew ? TRUE : FALSE);
}

void CMainFrame::OnImportMoldb(const CString& path, bool renew)
{
    if (CZepDoc* doc = ImportTarget(renew))
        doc->ImportMoldb(path, renew ? TRUE : FALSE);
}

CZepDoc* CMainFrame::ImportTarget(bool renew) const
{
    CZepDoc* doc = m_app.GetDocument();
    // A changed document takes no import, unless the import replaces it.
    if (!m_zepView || !doc || (!renew && doc->IsModified()))
        return nullptr;
    return doc;
}

void CMainFrame::PostNaviChain()
{
    if (QMainWindow* w = GetMainWindow())
        platform::ui::PostCommand(w, [this] { OnNaviChain(); });
}

void CMainFrame::OnNaviChain()
{
    if (m_naviChain)
        m_naviChain();
}

void CMainFrame::WinHelp(DWORD data, UINT command)
{
    using namespace platform::ui;
    const HelpBook& help = m_app.GetHelp();
    // A context without a page of its own takes the page of the first window
    // around the one under the mouse whose control id has one.
    if (command == HELP_CONTEXT && data != 0 && help.Exists() && help.PageOf(data).empty()) {
        QWidget* w = QApplication::widgetAt(QCursor::pos());
        CWnd* wnd = w ? CWnd::FromWidget(w) : nullptr;
        while (wnd && (wnd = wnd->GetParent()) != nullptr) {
            const std::string page = help.PageOf(0x50000 + wnd->GetDlgCtrlID());
            if (!page.empty()) {
                ShowHelpPage(page);
                return;
            }
        }
    }
    // Everything else as every window of the program asks for help.
    if (auto* app = Application::Instance())
        app->WinHelp(data, command);
}

void CMainFrame::OnClose()
{
    CZepDoc* doc = m_app.GetDocument();
    if (doc && !doc->SaveModified())
        return;
    SaveWindowPlacement();
    if (auto* app = platform::ui::Application::Instance())
        app->Quit(0);
}

} // namespace velt::mainwin

// The main program in process: start-up, the frame's layout by run mode,
// opening by extension, imports, help, the main view's commit rules and the
// navigator.
// Its view is an OpenGL view: these tests run under an X server.
#include "FirstStartDone.h"
#include "testing/ProgramStart.h"
#include "testing/SpecialFiles.h"
#include "CAboutProDlg.h"
#include "CCreateEnvPg.h"
#include "CPropCellPg.h"
#include "CPropCompPg.h"
#include "CPropDialogBar.h"
#include "VeltBuildingDialogs/CCompListPg.h"
#include "VeltForcefieldDialogs/CPotRulesDlg.h"
#include "VeltWD/UpDownCtrl.h"
#include "CSplashWnd.h"
#include "VeltGC/GcMolCrystal.h"
#include "VeltGC/Renderer.h"
#include "VeltGC/UndoGcList.h"
#include "platform/Profile.h"
#include "platform/Resources.h"
#include "CWelcomeDlg.h"
#include "VeltWD/VeltWD.h"
#include "CMainFrame.h"
#include "CFileDialog4Tmpl.h"
#include "CEndSaveMolDlg.h"
#include "VeltWD/SaveMolDlg.h"
#include "VeltWD/UnitedMsgDlg.h"
#include "ViewDisplayDlgs.h"
#include "CToolOptionDlg.h"
#include "CZepApp.h"
#include "CZepView.h"
#include "CommandIds.h"
#include "DocFixtures.h"
#include "SimFixtures.h"
#include "platform/ui/HelpBook.h"
#include "VeltWD/ImageLists.h"
#include "VeltBS/FileStream.h"
#include "VeltDB/KesEnv.h"
#include "VeltDB/TrajectoryWriter.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltForcefield/ZepDocPotentials.h"
#include "platform/File.h"
#include "platform/FileInUseMark.h"
#include "platform/Document.h"
#include "platform/NextStartRecord.h"
#include "TurnSelectionDlg.h"
#include "VeltDB/EngineFiles.h"
#include "VeltDB/RestartFile.h"
#include "VeltMdRun/HeldRunRecord.h"
#include "VeltConditions/CCondTemplateDlg.h"
#include "VeltBuilding/RandomCell.h"
#include "VeltBS/Calc.h"
#include "VeltDB/DbItem.h"
#include "VeltConditions/CNaviFileDlg.h"
#include "VeltConditions/CNaviFileOpenDlg.h"
#include "VeltWD/EditSymmetryDlg.h"
#include "VeltConditions/CMdOptionDlg.h"
#include "VeltConditions/CMdOptionGenPg.h"
#include "VeltConditions/CNaviCondDlg.h"
#include "VeltConditions/CNaviFileOpenDlg.h"
#include "VeltConditions/CSelectStepDlg.h"
#include "VeltConditions/ConditionSettings.h"
#include "VeltConditions/NaviCondPages.h"
#include "VeltConditions/ZepNavigator.h"
#include "VeltForcefieldDialogs/CAssignPotDlg.h"
#include "VeltWD/PropertyCellDlg.h"
#include "VeltWD/PropertyCompAttrPg.h"
#include "VeltWD/PropertyCompGenPg.h"
#include "platform/ui/PropertySheet.h"
#include "VeltWD/SuperDlgDlg.h"
#include "VeltBuildingDialogs/CNaviCellLayerDlg.h"
#include "VeltBuildingDialogs/CNaviCellLcDlg.h"
#include "VeltBuildingDialogs/CNaviCellPolyDlg.h"
#include "VeltBuildingDialogs/CNaviCellRandomDlg.h"
#include "VeltBuildingDialogs/CMolGeneratorDlg.h"
#include "VeltBuildingDialogs/CNaviCellTopPg.h"
#include "platform/LocalServer.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/GlHost.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommonDialogs.h"
#include "testing/TestEnvironment.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QCompleter>
#include <QDialog>
#include <QDockWidget>
#include <QImage>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <set>
#include <functional>
#include <typeindex>

#include <sys/wait.h>
#include <unordered_map>

using namespace velt::mainwin;
using namespace velt::base;
using namespace velt::db;
using namespace velt::doc;
using namespace velt::wd;
using namespace velt::cond;

using testing_support::ScriptedMessageBoxes;
using testing_support::TempEnvironment;

namespace {

const std::string kSettingsKey = "HKEY_CURRENT_USER\\Software\\Tarnwell\\VeltX3.0\\Quillon\\Settings";

// Every atom position of a system, molecule by molecule.
std::vector<Vertex3D> Positions(const KesDbMolCrystal& system)
{
    std::vector<Vertex3D> out;
    for (int m = 0; m < system.GetMolCount(); ++m)
        for (int a = 0; a < system.GetMolAt(m)->GetAtomCount(); ++a)
            out.push_back(system.GetMolAt(m)->GetAtomAt(a)->position);
    return out;
}

double LargestShift(const std::vector<Vertex3D>& a, const std::vector<Vertex3D>& b)
{
    double largest = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        largest = std::max({largest, std::abs(a[i].x - b[i].x), std::abs(a[i].y - b[i].y), std::abs(a[i].z - b[i].z)});
    return a.size() == b.size() ? largest : 1e9;
}

void SendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers keys = Qt::ShiftModifier)
{
    QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, keys);
    QApplication::sendEvent(w, &event);
    platform::ui::PumpMessages();
}

// A plain left-button drag from the middle of w by (dx, dy), in steps.
void DragAcross(QWidget* w, int dx, int dy, int steps)
{
    const QPoint from = w->rect().center();
    SendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    for (int step = 1; step <= steps; ++step)
        SendMouse(w, QEvent::MouseMove, from + QPoint(dx * step / steps, dy * step / steps), Qt::NoButton,
                  Qt::LeftButton, Qt::NoModifier);
    SendMouse(w, QEvent::MouseButtonRelease, from + QPoint(dx, dy), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
}

// The helpers below poll for the dialog they answer and stop as they answer
// it, so that each answers one dialog only. Their timers belong to the test
// that set them up (owner), so that one never answers a later test's dialog.

// Answers the next file dialog with path, as a user typing it and pressing
// Save would (through the dialog's own typing hook: selecting the file alone
// leaves a name field that has the focus empty, and nothing is saved).
void ChooseInNextFileDialog(QObject* owner, const std::string& path)
{
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, [timer, path] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dlg = modal ? dynamic_cast<CFileDialog*>(CWnd::FromWidget(modal)) : nullptr;
        if (dlg) {
            timer->stop();
            dlg->SetFileNameText(path.c_str());
            QMetaObject::invokeMethod(modal, "accept", Qt::QueuedConnection);
            timer->deleteLater();
        }
    });
    timer->start(20);
}

// Sends a key through the application, as the keyboard does.
void PressKey(QWidget* w, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

// As a user answers a save dialog: picks the type of row `type` in the
// dialog's own type box with the arrow keys, types the name and presses Return.
void TypeInFileDialog(CFileDialog& d, int type, const std::string& name)
{
    auto* types = d.GetWidget()->findChild<QComboBox*>("fileTypeCombo");
    auto* field = d.GetWidget()->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(types && field);
    while (types->currentIndex() < type)
        PressKey(types, Qt::Key_Down);
    field->clear();
    for (QChar c : QString::fromStdString(name))
        PressKey(field, 0, c);
    PressKey(field, Qt::Key_Return);
}

// Runs fill on the next modal dialog once it shows; fill ends the dialog.
void FillNextDialog(QObject* owner, std::function<void(CDialog&)> fill)
{
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, [timer, fill] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dlg = modal ? dynamic_cast<CDialog*>(CWnd::FromWidget(modal)) : nullptr;
        if (!dlg)
            return;
        timer->stop();
        timer->deleteLater();
        fill(*dlg);
    });
    timer->start(20);
}

int AtomCountIn(const std::string& path)
{
    CZepDoc doc;
    if (!doc.OnOpenDocument(path.c_str()))
        return -1;
    doc.RebuildSystemFromMolTypes();
    return doc.GetSystem().GetAtomCount();
}

int ReadDword(const char* name, int def)
{
    platform::RegistryStore store;
    platform::RegValue v;
    return store.QueryValue(kSettingsKey, name, v) ? static_cast<int>(v.dword) : def;
}

// Installs a modal driver for the life of the fixture.
struct ModalDriverScope {
    explicit ModalDriverScope(platform::ui::ModalDriver driver) { platform::ui::SetModalDriver(std::move(driver)); }
    ~ModalDriverScope() { platform::ui::SetModalDriver(nullptr); }
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.InstallShippedFiles();
        mainwin_test::FirstStartDone();
    }
    void TearDown() override
    {
        if (app)
            app->ExitInstance();
        app.reset();
    }

    void Start(std::vector<std::string> args = {})
    {
        app = std::make_unique<CZepApp>();
        const StartResult r = app->InitInstance(args);
        for (const auto& b : boxes.Shown())
            ADD_FAILURE() << "message at start: " << b.text.GetString();
        ASSERT_TRUE(r.run);
        platform::ui::PumpMessages();
        shownAtStart = std::move(dialogsShown);
        dialogsShown.clear();
    }
    // Runs a modal dialog of class D with driver. Every dialog shown is
    // recorded; one without a driver runs as it would for a user (until
    // something closes it).
    template <class D>
    void OnModal(std::function<void(D&)> driver)
    {
        drivers[std::type_index(typeid(D))] = [driver](CWnd& w) { driver(static_cast<D&>(w)); };
    }
    template <class D>
    int TimesShown() const
    {
        return static_cast<int>(std::count(dialogsShown.begin(), dialogsShown.end(), std::type_index(typeid(D))));
    }
    static void Click(CWnd& w, UINT id)
    {
        auto* b = w.GetDlgItemAs<CButton>(id);
        ASSERT_NE(nullptr, b) << "button " << id;
        b->Click();
    }
    CMainFrame& Frame() { return *app->GetMainFrame(); }
    CZepView& View() { return *Frame().GetZepView(); }
    CZepDoc& Doc() { return *app->GetDocument(); }

    void ChooseInNextFileDialog(const std::string& path) { ::ChooseInNextFileDialog(&helpers, path); }
    void FillNextDialog(std::function<void(CDialog&)> fill) { ::FillNextDialog(&helpers, std::move(fill)); }
    // Closes the window as the user would, inside the program's event loop,
    // which the close ends.
    void CloseWindow()
    {
        QTimer::singleShot(0, [this] { Frame().GetMainWindow()->close(); });
        QTimer fallback;
        fallback.setSingleShot(true);
        QObject::connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        fallback.start(20000);
        EXPECT_EQ(qt->Run(), 0) << "closing the window did not end the program";
    }
    // Ends the program's run and starts it again on the same settings.
    void Restart()
    {
        app->ExitInstance();
        app.reset();
        Start();
    }
    // The menu item of a command in the menu bar now set.
    QAction* MenuAction(UINT id)
    {
        const std::function<QAction*(const QList<QAction*>&)> find = [&](const QList<QAction*>& actions) {
            for (QAction* a : actions) {
                if (a->menu()) {
                    if (QAction* found = find(a->menu()->actions()))
                        return found;
                } else if (!a->isSeparator() && a->data().toUInt() == id) {
                    return a;
                }
            }
            return static_cast<QAction*>(nullptr);
        };
        return find(Frame().GetMainWindow()->menuBar()->actions());
    }
    // A saved MD input of n waters at the path below the test's root.
    std::string SaveWaterInput(const std::string& relative, int n)
    {
        const std::string path = env.Path(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        CZepDoc doc;
        doc.OnNewDocument();
        doc_test::FillWaterSystem(doc.GetSystem(), n);
        doc.RebuildMolTypes(TRUE);
        EXPECT_TRUE(doc.OnSaveDocument(path.c_str())) << path;
        return path;
    }

    // A picture of the window for a look by eye, when asked for.
    void Shot(const char* name)
    {
        const char* dir = std::getenv("VELT_SCREENSHOT_DIR");
        if (!dir || !*dir)
            return;
        platform::ui::PumpMessages();
        // The whole screen, so that dialogs beside the window show too.
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString("%1/%2.png").arg(dir, name));
    }

    std::string WriteMol(const char* name)
    {
        const std::string path = env.Path(name);
        std::FILE* f = std::fopen(path.c_str(), "w");
        FileStream fs(f, 512);
        std::unique_ptr<KesDbMolecule> water(doc_test::Water(0.0, 0.0, 0.0, 10.0));
        water->WriteMoldb(fs);
        std::fclose(f);
        return path;
    }

    std::string WriteSim(const char* name)
    {
        TrajectoryHeader h;
        h.title = "test";
        h.totalSteps = 20;
        h.firstStep = 10;
        h.lastStep = 20;
        h.interval = 10;
        h.timeStep = 1.0f;
        TrajectoryKind argon;
        argon.name = "Ar";
        argon.molecules = 4;
        argon.distinctNames = 1;
        argon.atomValue = {1};
        argon.atomNames = {"Ar"};
        argon.masses = {39.948f};
        argon.charges = {0.0f};
        h.kinds = {argon};
        for (int i = 0; i < 4; ++i) {
            h.initX.push_back(-0.4f + 0.2f * float(i));
            h.initY.push_back(0.0f);
            h.initZ.push_back(0.0f);
        }
        h.initCell = {10, 0, 0, 0, 10, 0, 0, 0, 10};
        const std::string path = env.Path(name);
        TrajectoryWriter writer(path);
        writer.WriteHeader(h);
        std::vector<float> d(7 * 4, 0.1f);
        for (int s = 0; s < 2; ++s) {
            TrajectoryStep st;
            st.cell = {12, 0, 0, 0, 12, 0, 0, 0, 12};
            const float* p = d.data();
            st.x = p, st.y = p + 4, st.z = p + 8, st.vx = p + 12, st.vy = p + 16, st.vz = p + 20;
            st.energy = p + 24;
            writer.WriteStep(st);
        }
        writer.Close();
        return path;
    }

    // The application installs its own message boxes: it comes first.
    platform::ui::Application* qt = platform::ui::EnsureApplication();
    // Owner of the dialog helpers' timers: they go with the test.
    QObject helpers;
    // A dialog nobody answers would wait for ever: after a minute it is
    // closed and the test fails instead.
    QTimer watchdog;
    QPointer<QWidget> lastModal;
    int modalTicks = 0;
    bool watching = [this] {
        QObject::connect(&watchdog, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal == lastModal && ++modalTicks >= 60) {
                ADD_FAILURE() << "a dialog waited a minute for an answer: " << modal->windowTitle().toStdString();
                modal->close();
                modalTicks = 0;
            } else if (modal != lastModal) {
                lastModal = modal;
                modalTicks = 0;
            }
        });
        watchdog.start(1000);
        return true;
    }();
    TempEnvironment env;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<CZepApp> app;
    std::unordered_map<std::type_index, std::function<void(CWnd&)>> drivers;
    std::vector<std::type_index> dialogsShown, shownAtStart;
    ModalDriverScope modal {[this](CWnd& w) {
        dialogsShown.emplace_back(typeid(w));
        if (auto it = drivers.find(std::type_index(typeid(w))); it != drivers.end()) {
            it->second(w);
            return;
        }
        // Shown again as the modal window it would be without a driver.
        if (auto* dialog = qobject_cast<QDialog*>(w.GetWidget())) {
            dialog->hide();
            dialog->exec();
        }
    }};
    // Cancelled unless a test says otherwise: the navigator that Standard
    // mode starts with the window, and the trajectory import's step chooser
    // (which then takes the last step).
    bool cancelByDefault = [this] {
        OnModal<CNaviFileDlg>([](CNaviFileDlg& d) { Click(d, IDCANCEL); });
        OnModal<CSelectStepDlg>([](CSelectStepDlg& d) { Click(d, IDCANCEL); });
        return true;
    }();
};

// The picture taker of the walk-throughs: numbered pictures of the whole
// screen in the folder VELT_WALKTHROUGH_DIR; empty when it is not set.
std::function<void(const char*)> WalkThroughShooter()
{
    const char* dir = std::getenv("VELT_WALKTHROUGH_DIR");
    if (!dir || !*dir)
        return {};
    auto step = std::make_shared<int>(0);
    return [out = std::string(dir), step](const char* what) {
        platform::ui::PumpMessages();
        char name[16];
        std::snprintf(name, sizeof name, "%02d-", ++*step);
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(out + "/" + name + what + ".png"));
    };
}

} // namespace

// A language file missing or empty is named with why; no window starts.
TEST(MainProgram, WithoutTheLanguageFileItSaysSoAndStartsNoWindow)
{
    platform::ui::EnsureApplication();
    TempEnvironment env;
    const std::string lang = platform::LanguageFilePath("zep");
    for (const auto& [what, cause] : {std::pair<std::string, std::string> {"missing", "file not found (No such file or directory)"},
                                      {"empty", "it is empty"}}) {
        SCOPED_TRACE(what);
        if (what == "empty")
            env.WriteFile("program/Lang/zep.lang", "");
        ScriptedMessageBoxes boxes;
        CZepApp app;
        const StartResult r = app.InitInstance({});
        EXPECT_FALSE(r.run);
        EXPECT_NE(r.exitCode, 0);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text.str(), "No resource file found!\n" + lang + ": " + cause + ".");
        EXPECT_EQ(app.GetMainFrame(), nullptr);
    }
}

TEST_F(MainWindowTest, StartsOnANewDocumentWithTheStandardLayout)
{
    Start();
    EXPECT_TRUE(boxes.Shown().empty());
    QMainWindow* w = Frame().GetMainWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Untitled - Quillon");
    // The libraries' own texts are there: the views library's questions are not empty.
    EXPECT_FALSE(velt::wd::VwdLoadString(40110).IsEmpty());
    EXPECT_EQ(Frame().GetCurrentMenuId(), IDR_MENU_STANDARD);
    EXPECT_FALSE(Frame().MenuHasItem(ID_HELP_FINDER));
    EXPECT_FALSE(Frame().MenuHasItem(ID_VESCA)); // no sibling package here
    EXPECT_TRUE(Frame().MenuHasItem(ID_FILE_OPEN));
    EXPECT_TRUE(Frame().IsBarVisible(CMainFrame::BarNavi));
    EXPECT_TRUE(Frame().IsBarVisible(CMainFrame::BarWizard1));
    EXPECT_FALSE(Frame().IsBarVisible(CMainFrame::BarMain));
    EXPECT_FALSE(Frame().IsPropertyBarVisible());
    EXPECT_EQ(Frame().GetPaneText(1), "Fresh start");
    EXPECT_EQ(Frame().GetPaneText(2), "0 atoms");
    EXPECT_EQ(Frame().GetPropertyBar()->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    EXPECT_FALSE(Doc().IsModified());
    Shot("01-start-standard");
}

TEST_F(MainWindowTest, StandardModeHidesThePropertyBarAndExpertRestoresItFromItsKey)
{
    platform::RegistryStore().SetDword(kSettingsKey, "RunMode", 2);
    platform::RegistryStore().SetDword(kSettingsKey, "ToolBarExpProp", 1);
    Start();
    EXPECT_EQ(Frame().GetCurrentMenuId(), IDR_MENU_EXPERT);
    EXPECT_TRUE(Frame().IsPropertyBarVisible());
    EXPECT_TRUE(Frame().IsBarVisible(CMainFrame::BarMain));
    EXPECT_FALSE(Frame().IsBarVisible(CMainFrame::BarView2)); // default 0
    EXPECT_FALSE(Frame().IsBarVisible(CMainFrame::BarWizard1));
    EXPECT_TRUE(shownAtStart.empty()); // no navigator in Expert mode
    Shot("02-expert");

    Frame().SendCommand(ID_TOGGLE_RUN_MODE);
    EXPECT_EQ(ReadDword("RunMode", 0), 1);
    EXPECT_FALSE(Frame().IsPropertyBarVisible());
    // A toggle in Standard mode still writes its key.
    Frame().SendCommand(ID_TOGGLE_MAIN_BAR);
    EXPECT_EQ(ReadDword("ToolBarExpMain", -1), 1);
    Frame().SendCommand(ID_TOGGLE_MAIN_BAR);
    EXPECT_EQ(ReadDword("ToolBarExpMain", -1), 0);

    Frame().SendCommand(ID_TOGGLE_RUN_MODE);
    EXPECT_EQ(ReadDword("RunMode", 0), 2);
    EXPECT_TRUE(Frame().IsPropertyBarVisible());
    EXPECT_FALSE(Frame().IsBarVisible(CMainFrame::BarMain));
    Frame().UpdateCommands();
    EXPECT_TRUE(Frame().IsCommandChecked(ID_TOGGLE_PROP_BAR));
}

// The property bar's List tab, clicked as a user does, shows the component
// list with its lines.
TEST_F(MainWindowTest, TheListTabShowsTheComponentList)
{
    platform::RegistryStore().SetDword(kSettingsKey, "RunMode", 2);
    platform::RegistryStore().SetDword(kSettingsKey, "ToolBarExpProp", 1);
    Start();
    doc_test::FillWaterSystem(Doc().GetSystem(), 2);
    View().CommitSystemChange(TRUE);
    Doc().UpdateAllViews(nullptr);
    ASSERT_TRUE(Frame().IsPropertyBarVisible());
    CPropDialogBar* bar = Frame().GetPropDialogBar();
    auto* tabs = bar->GetWidget()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    const QPoint at = tabs->tabRect(CPropDialogBar::kTabList).center();
    SendMouse(tabs, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    SendMouse(tabs, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    ASSERT_EQ(bar->GetCurSel(), CPropDialogBar::kTabList);
    ASSERT_NE(bar->GetListPage(), nullptr);
    QWidget* page = bar->GetListPage()->GetWidget();
    EXPECT_TRUE(page->isVisible());
    QWidget* list = bar->GetListPage()->GetDlgItem(velt::builddlg::CCompListPg::IDC_LIST)->GetWidget();
    EXPECT_TRUE(list->isVisible());
    EXPECT_GT(list->height(), 20);
    EXPECT_EQ(bar->GetListPage()->GetLines().GetCount(), 2);
}

// The property bar shows one page at a time: in Expert mode the List page's
// buttons and list were drawn over the Cell page, clicked tab by tab.
TEST_F(MainWindowTest, ThePropertyBarShowsOnePageAtATime)
{
    platform::RegistryStore().SetDword(kSettingsKey, "RunMode", 2);
    platform::RegistryStore().SetDword(kSettingsKey, "ToolBarExpProp", 1);
    Start();
    platform::ui::PumpMessages();
    ASSERT_TRUE(Frame().IsPropertyBarVisible());
    CPropDialogBar* bar = Frame().GetPropDialogBar();
    ASSERT_NE(bar->GetListPage(), nullptr);
    QWidget* pages[] = {bar->GetCompPage().GetWidget(), bar->GetCellPage().GetWidget(), bar->GetListArea()};
    auto* tabs = bar->GetWidget()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    for (int tab : {CPropDialogBar::kTabCell, CPropDialogBar::kTabList, CPropDialogBar::kTabComponent,
                    CPropDialogBar::kTabCell}) {
        if (tab != bar->GetCurSel()) {
            const QPoint at = tabs->tabRect(tab).center();
            SendMouse(tabs, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            SendMouse(tabs, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        }
        ASSERT_EQ(bar->GetCurSel(), tab);
        for (int page = 0; page < 3; ++page)
            EXPECT_EQ(pages[page]->isVisible(), page == tab) << "tab " << tab << ", page " << page;
    }
}

TEST_F(MainWindowTest, OpensByExtensionWithoutCaseAndImportsOnlyIntoAnUnmodifiedDocument)
{
    Start();
    const std::string sim = WriteSim("run.SIM");
    // The step chooser offers the last stored step; OK takes it.
    int chosen = 0;
    const auto previous = platform::ui::SetModalDriver([&chosen](CWnd& w) {
        ++chosen;
        w.OnCommand(IDOK, 0);
    });
    app->OpenByExtension(sim.c_str());
    platform::ui::SetModalDriver(previous);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(Doc().GetSystem().GetAtomCount(), 4);
    EXPECT_EQ(Doc().m_molTypeCount, 1);
    EXPECT_EQ(Frame().GetPaneText(2), "4 atoms");
    Shot("03-imported-sim");
    // The import is unsaved work.
    EXPECT_TRUE(Doc().IsModified());

    const std::string mol = WriteMol("water.MOL");
    boxes.Answer(IDNO); // the imported system is not kept
    app->OpenByExtension(mol.c_str());
    EXPECT_EQ(Doc().GetSystem().GetAtomCount(), 3);

    // A changed document the user keeps: the import changes nothing.
    Doc().SetModifiedFlag(TRUE);
    boxes.Answer(IDCANCEL);
    app->OpenByExtension(sim.c_str());
    EXPECT_EQ(Doc().GetSystem().GetAtomCount(), 3);
    EXPECT_TRUE(Doc().IsModified());
}

TEST_F(MainWindowTest, APathWithoutADotOpensAsADocument)
{
    Start();
    CZepDoc saved;
    saved.OnNewDocument();
    doc_test::FillWaterSystem(saved.GetSystem(), 2);
    saved.RebuildMolTypes(TRUE);
    const std::string path = env.Path("waterinput");
    ASSERT_TRUE(saved.OnSaveDocument(path.c_str()));
    app->OpenByExtension(path.c_str());
    EXPECT_EQ(Doc().GetPathName(), path.c_str());
    EXPECT_EQ(Doc().GetSystem().GetAtomCount(), 6);
    EXPECT_EQ(app->GetRecentFiles()->GetCount(), 1);
    Shot("04-opened-zep");
}

TEST_F(MainWindowTest, HelpTellsAMissingFileAndOpensTheContentsForAnUnknownContext)
{
    Start();
    std::vector<std::string> opened;
    bool browserStarts = true;
    const auto oldOpener = platform::ui::SetBrowserOpener([&](const std::string& page) {
        opened.push_back(page);
        return browserStarts;
    });
    app->SetHelpFile(env.Path("program/Help/None.html"));
    Frame().WinHelp(0, HELP_CONTEXT);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, platform::ui::MissingHelpText(env.Path("program/Help/None.html")));

    // A context without a page of its own opens the contents, never a box
    // of numbers.
    app->SetHelpFile(env.Path("program/Help/Velt.html"));
    boxes.Clear();
    Frame().WinHelp(0, HELP_CONTEXT);
    EXPECT_TRUE(boxes.Shown().empty());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(std::filesystem::path(opened[0]).filename(), "Velt.html");
    opened.clear();
    boxes.Clear();
    Frame().SendCommand(ID_HELP);
    EXPECT_TRUE(boxes.Shown().empty());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(std::filesystem::path(opened[0]).filename(), "main-window.html");

    // No browser starts: each request says so with its page's path, F1 on
    // a mapped context included, never as an unknown context.
    browserStarts = false;
    opened.clear();
    const struct {
        UINT command;
        DWORD data;
    } requests[] = {{HELP_CONTEXT, 0x20000 + IDR_ACCEL}, {HELP_INDEX, 0}, {HELP_FINDER, 0}};
    for (const auto& r : requests) {
        boxes.Clear();
        Frame().WinHelp(r.data, r.command);
        ASSERT_EQ(boxes.Shown().size(), 1u) << r.command;
        ASSERT_EQ(opened.size(), 1u) << r.command;
        EXPECT_EQ(boxes.Shown()[0].text, platform::ui::NoBrowserText(opened[0])) << r.command;
        EXPECT_TRUE(std::filesystem::is_regular_file(opened[0])) << opened[0];
        opened.clear();
    }
    platform::ui::SetBrowserOpener(oldOpener);
}

TEST_F(MainWindowTest, EditsCommitToTheDocumentAndAContinuationRefusesThem)
{
    Start();
    doc_test::FillWaterSystem(Doc().GetSystem(), 3);
    Doc().RebuildMolTypes(TRUE);
    Doc().UpdateAllViews(nullptr);
    EXPECT_EQ(Frame().GetPaneText(2), "9 atoms");
    EXPECT_FALSE(Doc().IsModified());

    View().SelectAll();
    Frame().UpdateCommands();
    EXPECT_TRUE(Frame().SendCommand(ID_EDIT_DELETE));
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(Doc().m_molTypeCount, 0);
    EXPECT_EQ(Frame().GetPaneText(2), "0 atoms");
    // Undo commits whatever it took back.
    EXPECT_TRUE(Frame().SendCommand(ID_EDIT_UNDO));
    EXPECT_EQ(Doc().GetSystem().GetAtomCount(), 9);
    EXPECT_EQ(Doc().m_molTypeCount, 1);

    Doc().m_freshStart = 0;
    Doc().SetModifiedFlag(FALSE);
    View().SelectAll();
    EXPECT_FALSE(Frame().SendCommand(ID_EDIT_DELETE));
    EXPECT_EQ(Doc().GetSystem().GetAtomCount(), 9);
    EXPECT_FALSE(Doc().IsModified());
    platform::DataPackage data;
    EXPECT_EQ(View().OnDragOver(data, 0, CPoint(1, 1)), DROPEFFECT_NONE);
    View().UpdateRunStatus();
    EXPECT_EQ(Frame().GetPaneText(1), "Continuation");
}

namespace {

// Every entry of the table given a library, as an assignment leaves it.
void MarkAssigned(CZepDoc& doc)
{
    for (PotTableEntry* e = doc.m_potTable.head; e; e = e->next) {
        e->libIndex = 0;
        CopyField(e->libName, 20, "Sample");
    }
}

std::vector<std::string> TableLibraries(const CZepDoc& doc)
{
    std::vector<std::string> names;
    for (const PotTableEntry* e = doc.m_potTable.head; e; e = e->next)
        names.emplace_back(e->libName);
    return names;
}

} // namespace

TEST_F(MainWindowTest, EditsKeepThePotentialsOrAskAndUndoBringsThemBack)
{
    Start();
    doc_test::FillWaterSystem(Doc().GetSystem(), 3);
    Doc().GetSystem().AppendMol(doc_test::Single("Ar", "Ar  ", 0.6, 0.6, 0.6));
    Doc().GetSystem().UpdateMolTypeList();
    Doc().RebuildMolTypes(TRUE);
    MarkAssigned(Doc());
    Doc().UpdateAllViews(nullptr);
    const std::vector<std::string> assigned = TableLibraries(Doc());
    ASSERT_EQ(assigned.size(), 4u); // water's own, water, argon, water-argon

    // Nothing selected: Delete and Cut are refused and change nothing.
    Frame().UpdateCommands();
    for (UINT id : {ID_EDIT_DELETE, ID_EDIT_CUT}) {
        EXPECT_FALSE(Frame().IsCommandEnabled(id)) << id;
        EXPECT_FALSE(Frame().SendCommand(id)) << id;
    }
    EXPECT_EQ(View().EditDelete(), 0);
    EXPECT_EQ(View().EditCut(), 0);
    EXPECT_FALSE(Doc().IsModified());
    EXPECT_EQ(TableLibraries(Doc()), assigned);

    // A water deleted keeps the kinds and so the potentials, without a word.
    View().GetGcMolCrystal()->GetMolList().front()->EnableSpot(1);
    Frame().UpdateCommands();
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_DELETE));
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(Doc().GetSystem().GetAtomCount(), 7);
    EXPECT_EQ(TableLibraries(Doc()), assigned);
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_UNDO));
    EXPECT_EQ(Doc().GetSystem().GetAtomCount(), 10);
    EXPECT_EQ(TableLibraries(Doc()), assigned);

    // Everything deleted drops the potentials: the user is asked; No takes
    // the edit back.
    Doc().SetModifiedFlag(FALSE);
    View().SelectAll();
    Frame().UpdateCommands();
    boxes.Answer(IDNO);
    EXPECT_TRUE(Frame().SendCommand(ID_EDIT_DELETE));
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {CZepView::kMsgDropPotentials});
    EXPECT_EQ(Doc().GetSystem().GetAtomCount(), 10);
    EXPECT_EQ(TableLibraries(Doc()), assigned);
    EXPECT_FALSE(Doc().IsModified());

    // Yes drops them; Undo brings back the atoms and the potentials, and a
    // save writes them.
    boxes.Clear();
    View().SelectAll();
    Frame().UpdateCommands();
    boxes.Answer(IDYES);
    EXPECT_TRUE(Frame().SendCommand(ID_EDIT_DELETE));
    EXPECT_EQ(Doc().GetSystem().GetAtomCount(), 0);
    EXPECT_TRUE(Doc().HasNoPotentials());
    Frame().UpdateCommands();
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_UNDO));
    EXPECT_EQ(Doc().GetSystem().GetAtomCount(), 10);
    EXPECT_EQ(TableLibraries(Doc()), assigned);
    const std::string path = env.Path("kept.zep");
    ASSERT_EQ(Doc().SaveAsInput(path.c_str(), "kept"), 1);
    CZepDoc saved;
    ASSERT_TRUE(saved.OnOpenDocument(path.c_str()));
    EXPECT_EQ(TableLibraries(saved), assigned);

    // A system replaced whole that drops them asks too, and Undo brings the
    // document back as it was.
    boxes.Clear();
    boxes.Answer(IDYES);
    EXPECT_TRUE(View().ReplaceSystem([&] {
        Doc().GetSystem().ClearMol();
        Doc().GetSystem().AppendMol(doc_test::Single("Ne", "Ne  ", 0.5, 0.5, 0.5));
        Doc().GetSystem().UpdateMolTypeList();
        Doc().RebuildMolTypes(TRUE);
        Doc().SetModifiedFlag(TRUE);
        return TRUE;
    }));
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {CZepView::kMsgDropPotentials});
    EXPECT_EQ(Doc().GetSystem().GetAtomCount(), 1);
    Frame().UpdateCommands();
    ASSERT_TRUE(Frame().IsCommandEnabled(ID_EDIT_UNDO));
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_UNDO));
    EXPECT_EQ(Doc().GetSystem().GetAtomCount(), 10);
    EXPECT_EQ(View().GetGcMolCrystal()->GetDb()->GetAtomCount(), 10);
    EXPECT_EQ(TableLibraries(Doc()), assigned);
    Frame().UpdateCommands();
    EXPECT_FALSE(Frame().IsCommandEnabled(ID_EDIT_UNDO));
}

// Undo takes the user's last change, whatever it touched: a change of the
// MD conditions after an edit of the system is undone first, alone; Redo
// does each again, and a new change takes the place of what was undone.
TEST_F(MainWindowTest, UndoTakesTheLastChangeWhateverItWasAndRedoDoesItAgain)
{
    Start();
    doc_test::FillWaterSystem(Doc().GetSystem(), 3);
    Doc().RebuildMolTypes(TRUE);
    Doc().UpdateAllViews(nullptr);
    const double startTemperature = Doc().m_temperature;
    Frame().UpdateCommands();
    EXPECT_FALSE(Frame().IsCommandEnabled(ID_EDIT_UNDO));
    EXPECT_FALSE(Frame().IsCommandEnabled(ID_EDIT_REDO));
    // Redo is offered wherever Undo is: the menu and the main tool bar.
    QToolBar* bar = Frame().GetBar(CMainFrame::BarMain);
    ASSERT_NE(bar, nullptr);
    const auto onBar = [bar](UINT id) {
        const QList<QAction*> actions = bar->actions();
        return std::any_of(actions.begin(), actions.end(), [id](QAction* a) { return a->data().toUInt() == id; });
    };
    EXPECT_TRUE(onBar(ID_EDIT_UNDO));
    EXPECT_TRUE(onBar(ID_EDIT_REDO));

    // The system: one water deleted.
    View().GetGcMolCrystal()->GetMolList().front()->EnableSpot(1);
    Frame().UpdateCommands();
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_DELETE));
    ASSERT_EQ(Doc().GetSystem().GetAtomCount(), 6);
    // The conditions: a temperature typed into the MD sheet.
    OnModal<CMdOptionDlg>([](CMdOptionDlg& s) {
        s.GetGeneralPage().SetDlgItemText(CMdOptionGenPg::IDC_TEMPERATURE, "350");
        s.PressButton(IDOK);
    });
    ASSERT_TRUE(Frame().SendCommand(ID_MD_OPTION));
    ASSERT_EQ(Doc().m_temperature, 350.0);
    platform::ui::PumpMessages();

    Frame().UpdateCommands();
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_UNDO));
    EXPECT_EQ(Doc().m_temperature, startTemperature) << "the conditions' change is undone first";
    EXPECT_EQ(Doc().GetSystem().GetAtomCount(), 6) << "the system's edit stays";
    EXPECT_TRUE(Doc().IsModified());
    Frame().UpdateCommands();
    ASSERT_TRUE(Frame().IsCommandEnabled(ID_EDIT_REDO));
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_UNDO));
    EXPECT_EQ(Doc().GetSystem().GetAtomCount(), 9);
    EXPECT_EQ(View().GetGcMolCrystal()->GetDb()->GetAtomCount(), 9) << "the view follows";

    Frame().UpdateCommands();
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_REDO));
    EXPECT_EQ(Doc().GetSystem().GetAtomCount(), 6);
    EXPECT_EQ(Doc().m_temperature, startTemperature);
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_REDO));
    EXPECT_EQ(Doc().m_temperature, 350.0);
    Frame().UpdateCommands();
    EXPECT_FALSE(Frame().IsCommandEnabled(ID_EDIT_REDO));

    // A new change after an undo: nothing is left to do again.
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_UNDO));
    Doc().SetTemperature(200.0);
    Frame().UpdateCommands();
    EXPECT_FALSE(Frame().IsCommandEnabled(ID_EDIT_REDO));
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_UNDO));
    EXPECT_EQ(Doc().m_temperature, startTemperature);
    EXPECT_EQ(Doc().GetSystem().GetAtomCount(), 6);
}

// OK on an MD Conditions sheet left as it was changes nothing to save; a
// change and its undo come back to the saved input, whose title then has no
// "*" and whose end asks nothing.
TEST_F(MainWindowTest, OkOnAnUnchangedSheetAndAnUndoBackToTheSaveLeaveNothingToSave)
{
    Start();
    app->OpenByExtension(SaveWaterInput("melt.zep", 2).c_str());
    ASSERT_EQ(Frame().GetMainWindow()->windowTitle(), "melt - Quillon");
    const auto sheet = [this](const char* temperature) {
        OnModal<CMdOptionDlg>([temperature](CMdOptionDlg& s) {
            if (temperature)
                s.GetGeneralPage().SetDlgItemText(CMdOptionGenPg::IDC_TEMPERATURE, temperature);
            s.PressButton(IDOK);
        });
        ASSERT_TRUE(Frame().SendCommand(ID_MD_OPTION));
        platform::ui::PumpMessages();
    };
    sheet(nullptr);
    EXPECT_FALSE(Doc().IsModified());
    EXPECT_EQ(Frame().GetMainWindow()->windowTitle(), "melt - Quillon");

    sheet("350");
    EXPECT_EQ(Frame().GetMainWindow()->windowTitle(), "melt* - Quillon");
    Frame().UpdateCommands();
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_UNDO));
    EXPECT_FALSE(Doc().IsModified());
    EXPECT_EQ(Frame().GetMainWindow()->windowTitle(), "melt - Quillon");
    boxes.Clear();
    EXPECT_TRUE(Doc().SaveModified());
    EXPECT_TRUE(boxes.Shown().empty()) << "the end asks nothing";
    Frame().UpdateCommands();
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_REDO));
    EXPECT_EQ(Frame().GetMainWindow()->windowTitle(), "melt* - Quillon");
}

TEST_F(MainWindowTest, IconListsTakeTheirIconsFromTheImageTable)
{
    Start();
    CImageListPot pot;
    ASSERT_TRUE(pot.CreateIcons());
    EXPECT_EQ(pot.GetImageCount(), 5);
    CImageListZep zep;
    ASSERT_TRUE(zep.CreateIcons());
    EXPECT_EQ(zep.GetImageCount(), 2);
    // A missing icon leaves its slot out.
    std::filesystem::remove(env.Path("program/Lang/images/potlib-common.png"));
    CImageListPot fewer;
    ASSERT_TRUE(fewer.CreateIcons());
    EXPECT_EQ(fewer.GetImageCount(), 4);
}

TEST(MainProgramProcess, RegistrationSwitchesWriteTheServiceListAndOpenNoWindow)
{
    TempEnvironment env;
    for (const char* sw : {"/regserver", "-REGSERVER"}) {
        platform::UnregisterServerClass("Zep.Document");
        const platform::ProcessResult r = platform::StartProcess(VELT_PROGRAM, {sw}, {}, true);
        ASSERT_TRUE(r.started) << r.error;
        EXPECT_EQ(r.exitCode, 0) << sw;
        EXPECT_EQ(platform::FindServerProgram("Zep.Document"), std::filesystem::canonical(VELT_PROGRAM).string()) << sw;
    }
    const platform::ProcessResult embed = platform::StartProcess(VELT_PROGRAM, {"-Embedding"}, {}, true);
    ASSERT_TRUE(embed.started);
    EXPECT_NE(embed.exitCode, 0);
}

// A file of the command line that is no regular file, of each kind the
// program opens, is named with what it is within seconds, and the program
// stays up: nothing waits on a FIFO or reads a device until memory runs out.
TEST(MainProgramProcess, ASpecialFileOnTheCommandLineIsNamedAndTheProgramStays)
{
    TempEnvironment env;
    env.InstallShippedFiles();
    mainwin_test::FirstStartDone();
    platform::RegistryStore().SetDword(kSettingsKey, "RunMode", 2);
    for (const char* name : {"zero.zep", "run.sim"})
        testing_support::ExpectSpecialFilesNamedAtStart(VELT_PROGRAM, env.Path(std::string("special-") + name), name,
                                                        testing_support::kProgramStartMemoryKb);
    // A 4 GB file of zeros is judged by its head, not read.
    testing_support::ExpectSparseFileNamedAtStart(VELT_PROGRAM, env.Path("sparse-zep"), "zero.zep",
                                                  "is not an MD input document", testing_support::kProgramStartMemoryKb);
}

// The user's settings file is read through the one read: a FIFO or a 4 GB
// file in its place is named with what it is, and the program starts.
TEST(MainProgramProcess, AVeltIniThatCannotBeReadIsNamedAndTheProgramStarts)
{
    TempEnvironment env;
    env.InstallShippedFiles();
    mainwin_test::FirstStartDone();
    platform::RegistryStore().SetDword(kSettingsKey, "RunMode", 2);
    CString folder, file;
    velt::db::KesEnv::GetPrivateEnv(folder, file);
    ASSERT_FALSE(file.IsEmpty());
    const std::string ini = file.str();
    for (const auto& [what, cause] : {std::pair<std::string, std::string> {"a FIFO", "it is a FIFO (named pipe)"},
                                      {"a sparse 4 GB file", "it is 4 GB long, more than a settings file holds"}}) {
        SCOPED_TRACE(what);
        std::filesystem::remove(ini);
        if (what == "a FIFO")
            ::mkfifo(ini.c_str(), 0600);
        else
            testing_support::MakeSparseFile(ini);
        const testing_support::ProgramAnswer answer = testing_support::StartProgramAndWaitFor(
            VELT_PROGRAM, {}, ini + " cannot be read: " + cause, testing_support::kProgramAnswerSeconds);
        EXPECT_TRUE(answer.said) << answer.output;
        EXPECT_TRUE(answer.running) << "the program starts; it said:\n" << answer.output;
        EXPECT_LT(answer.peakKb, testing_support::kProgramStartMemoryKb);
    }
    std::filesystem::remove(ini);
}

TEST_F(MainWindowTest, TheMdOptionSheetOpensFromItsCommand)
{
    Start();
    // Cancel the sheet as soon as it shows.
    bool shown = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&shown] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown = true;
            modal->close();
        }
    });
    closer.start(50);
    EXPECT_TRUE(Frame().SendCommand(ID_MD_OPTION));
    EXPECT_TRUE(shown);
    EXPECT_FALSE(Doc().IsModified());
}

// The potential sheet from its command and the wizard from the navigator's
// step, once the input has molecule types.
TEST_F(MainWindowTest, ThePotentialSheetAndWizardOpenOnceThereAreMoleculeTypes)
{
    Start();
    doc_test::FillWaterSystem(Doc().GetSystem(), 2);
    Doc().RebuildMolTypes(TRUE);
    Frame().UpdateCommands();
    ASSERT_TRUE(Frame().IsCommandEnabled(ID_ASSIGN_POT));
    int page = -1;
    OnModal<velt::ffdlg::CAssignPotDlg>([&page](velt::ffdlg::CAssignPotDlg& s) {
        page = s.GetActiveIndex();
        s.PressButton(IDCANCEL);
    });
    EXPECT_TRUE(Frame().SendCommand(ID_ASSIGN_POT));
    EXPECT_EQ(page, 0) << "water has an intramolecular entry";
    int steps = 0;
    OnModal<velt::ffdlg::CNaviPotDlg>([&steps](velt::ffdlg::CNaviPotDlg& w) {
        steps = w.GetPage(2) == w.m_pChargePg ? 3 : 0;
        w.OnOK();
    });
    EXPECT_TRUE(Frame().SendCommand(navi::kAssignPotentials));
    EXPECT_EQ(steps, 3);
}

TEST_F(MainWindowTest, RunAndEditCommandsFollowTheDocument)
{
    Start();
    Frame().UpdateCommands();
    // Nothing to run, cut, copy or delete in an empty system.
    EXPECT_FALSE(Frame().IsCommandEnabled(ID_RUN));
    EXPECT_TRUE(Frame().IsCommandEnabled(ID_RUN_BATCH));
    for (UINT id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_DELETE}) {
        ASSERT_TRUE(Frame().MenuHasItem(id)) << id;
        EXPECT_FALSE(Frame().IsCommandEnabled(id)) << id;
    }

    doc_test::FillWaterSystem(Doc().GetSystem(), 3);
    Doc().RebuildMolTypes(TRUE);
    Doc().UpdateAllViews(nullptr);
    Frame().UpdateCommands();
    EXPECT_TRUE(Frame().IsCommandEnabled(ID_RUN));
    EXPECT_FALSE(Frame().IsCommandChecked(ID_RUN_STATUS));
    // Cut and delete take the selection; copy copies all without one.
    EXPECT_TRUE(Frame().IsCommandEnabled(ID_EDIT_COPY));
    for (UINT id : {ID_EDIT_CUT, ID_EDIT_DELETE})
        EXPECT_FALSE(Frame().IsCommandEnabled(id)) << id;
    View().SelectAll();
    Frame().UpdateCommands();
    for (UINT id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_DELETE})
        EXPECT_TRUE(Frame().IsCommandEnabled(id)) << id;
}

// The slab of a supply input is marked thermostatted as its help page says:
// Edit, Select All (Ctrl+A), then Edit, Component Properties, whose pages
// open on the selection (its names, and the attribute its atoms have) and
// whose Attribute page offers Surface; the saved input keeps the marks.
TEST_F(MainWindowTest, SelectAllAndComponentPropertiesMarkTheSlabOfASupplyInputAsSurface)
{
    Start();
    const std::string path = env.Path("deposit.zep");
    std::filesystem::copy_file(
        std::filesystem::path(VELT_PROGRAM).parent_path() / "Examples" / "Deposition" / "Deposition.zep", path);
    ChooseInNextFileDialog(path);
    ASSERT_TRUE(Frame().SendCommand(ID_FILE_OPEN));
    ASSERT_GT(Doc().m_spSupplyCount, 0);
    const auto flags = [](const KesDbMolCrystal& system) {
        std::vector<int> out;
        for (int m = 0; m < system.GetMolCount(); ++m)
            for (int a = 0; a < system.GetMolAt(m)->GetAtomCount(); ++a)
                out.push_back(system.GetMolAt(m)->GetAtomAt(a)->flag);
        return out;
    };
    const std::size_t atoms = flags(Doc().GetSystem()).size();
    ASSERT_GT(atoms, 0u);
    using velt::wd::CPropertyCompAttrPg;
    // The shipped slab is held (Surface); freed, then marked again.
    const struct {
        UINT shown, chosen;
        int flag;
    } passes[] = {{CPropertyCompAttrPg::IDC_ATTR1, CPropertyCompAttrPg::IDC_ATTR0, 0},
                  {CPropertyCompAttrPg::IDC_ATTR0, CPropertyCompAttrPg::IDC_ATTR1, 1}};
    for (const auto& pass : passes) {
        ASSERT_TRUE(Frame().SendCommand(ID_EDIT_SELECT_ALL));
        Frame().UpdateCommands();
        ASSERT_TRUE(Frame().IsCommandEnabled(ID_VIEW_COMP_PROPERTY));
        std::string caption, names;
        bool surfaceOffered = false, shown = false;
        OnModal<CPropertySheet>([&](CPropertySheet& sheet) {
            caption = sheet.GetWidget()->windowTitle().toStdString();
            names = View().GetGenPage()->m_strNames.GetString();
            ASSERT_EQ(sheet.GetPageCount(), 2);
            ASSERT_TRUE(sheet.SetActivePage(1));
            CPropertyCompAttrPg* attr = View().GetAttrPage();
            auto* shownButton = attr->GetDlgItemAs<CButton>(pass.shown);
            auto* surface = attr->GetDlgItemAs<CButton>(CPropertyCompAttrPg::IDC_ATTR1);
            auto* chosen = attr->GetDlgItemAs<CButton>(pass.chosen);
            ASSERT_TRUE(shownButton && surface && chosen);
            shown = shownButton->GetCheck() == BST_CHECKED;
            surfaceOffered = surface->IsWindowEnabled();
            chosen->Click();
            sheet.PressButton(IDOK);
        });
        ASSERT_TRUE(Frame().SendCommand(ID_VIEW_COMP_PROPERTY));
        EXPECT_EQ(caption, "Component Properties");
        EXPECT_EQ(names.rfind("Ar", 0), 0u) << "the general page names the selection: " << names;
        EXPECT_TRUE(shown) << "the page opens on the attribute the atoms have, pass " << pass.flag;
        EXPECT_TRUE(surfaceOffered) << "a supply input offers Surface";
        EXPECT_EQ(flags(Doc().GetSystem()), std::vector<int>(atoms, pass.flag));
        EXPECT_TRUE(Doc().IsModified());
    }

    ASSERT_TRUE(Frame().SendCommand(ID_FILE_SAVE));
    CZepDoc reread;
    ASSERT_TRUE(reread.OnOpenDocument(path.c_str()));
    reread.RebuildSystemFromMolTypes();
    EXPECT_EQ(flags(reread.GetSystem()), std::vector<int>(atoms, 1)) << "the saved input lost the marks";
    for (const auto& b : boxes.Shown())
        ADD_FAILURE() << "message: " << b.text.GetString();
}

// A turn of the selection changes the system: the document must know it, or
// the next update and a save would bring the old positions back.
TEST_F(MainWindowTest, TurningTheSelectionCommitsAndSurvivesAnUpdateAndASave)
{
    Start();
    doc_test::FillWaterSystem(Doc().GetSystem(), 3);
    Doc().RebuildMolTypes(TRUE);
    Doc().UpdateAllViews(nullptr);
    const std::vector<Vertex3D> start = Positions(Doc().GetSystem());
    ASSERT_EQ(start.size(), 9u);

    QWidget* host = View().GetHost();
    ASSERT_NE(host, nullptr);
    const QPoint from = host->rect().center();
    const auto shiftDrag = [&] {
        SendMouse(host, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int step = 1; step <= 4; ++step)
            SendMouse(host, QEvent::MouseMove, from + QPoint(20 * step, 10 * step), Qt::NoButton, Qt::LeftButton);
        SendMouse(host, QEvent::MouseButtonRelease, from + QPoint(80, 40), Qt::LeftButton, Qt::NoButton);
    };
    // In a move mode the selection does not move: nothing to save.
    ASSERT_TRUE(Frame().SendCommand(ID_VIEW_MOVE_F));
    View().SelectAll();
    shiftDrag();
    EXPECT_FALSE(Doc().IsModified()) << "a drag that moved nothing marked the document changed";
    EXPECT_EQ(LargestShift(start, Positions(Doc().GetSystem())), 0.0);

    // Shift with the left button in a rotation mode turns only the selection.
    ASSERT_TRUE(Frame().SendCommand(ID_VIEW_ROTATE_F));
    View().SelectAll();
    shiftDrag();
    Shot("05-turned-by-drag");

    EXPECT_TRUE(Doc().IsModified());
    const std::vector<Vertex3D> dragged = Positions(Doc().GetSystem());
    EXPECT_GT(LargestShift(start, dragged), 1e-3) << "the drag did not turn the selection";
    Doc().UpdateAllViews(nullptr);
    EXPECT_LT(LargestShift(dragged, Positions(Doc().GetSystem())), 1e-9) << "the update lost the turn";

    // The turn dialog of the edit menu: each applied turn is committed too.
    Doc().SetModifiedFlag(FALSE);
    View().SelectAll();
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_ROTATE_SELECTION));
    TurnSelectionDlg* dlg = View().GetTurnSelectionDlg();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->GetWidget()->isVisible());
    dlg->SetDlgItemText(velt::wd::CViewingLocalDlg::IDC_ANGLE_D, "90");
    Shot("06-turn-dialog");
    dlg->OnCommand(velt::wd::CViewingLocalDlg::IDC_APPLY, BN_CLICKED);
    EXPECT_TRUE(Doc().IsModified());
    const std::vector<Vertex3D> turned = Positions(Doc().GetSystem());
    EXPECT_GT(LargestShift(dragged, turned), 1e-3) << "the dialog did not turn the selection";
    Doc().UpdateAllViews(nullptr);
    EXPECT_LT(LargestShift(turned, Positions(Doc().GetSystem())), 1e-9) << "the update lost the turn";

    const std::string path = env.Path("turned.zep");
    ASSERT_EQ(Doc().SaveAsInput(path.c_str(), "turned"), 1);
    CZepDoc reread;
    ASSERT_TRUE(reread.OnOpenDocument(path.c_str()));
    reread.RebuildSystemFromMolTypes();
    // The file keeps positions as cell fractions in single precision.
    EXPECT_LT(LargestShift(turned, Positions(reread.GetSystem())), 1e-5) << "the saved file lost the turn";
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(MainWindowTest, SaveWritesOnlyAChangedDocumentAndAsksForAPathOnce)
{
    Start();
    int asked = 0;
    const std::string path = env.Path("water.zep");
    auto saved = CZepDoc::Ui().chooseSavePath;
    CZepDoc::Ui().chooseSavePath = [&](CString& chosen) {
        ++asked;
        chosen = path.c_str();
        return true;
    };
    Frame().SendCommand(ID_FILE_SAVE);
    EXPECT_EQ(asked, 0) << "an unchanged document was saved";

    doc_test::FillWaterSystem(Doc().GetSystem(), 2);
    View().CommitSystemChange(TRUE);
    Frame().SendCommand(ID_FILE_SAVE);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Doc().GetPathName(), path.c_str());
    EXPECT_EQ(Doc().GetZeputName(), "water");
    EXPECT_FALSE(Doc().IsModified());
    EXPECT_EQ(AtomCountIn(path), 6);

    // The next save goes to the document's own file without asking.
    doc_test::FillWaterSystem(Doc().GetSystem(), 1);
    View().CommitSystemChange(TRUE);
    Frame().SendCommand(ID_FILE_SAVE);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(AtomCountIn(path), 9);
    EXPECT_TRUE(boxes.Shown().empty());
    CZepDoc::Ui().chooseSavePath = saved;
}

TEST_F(MainWindowTest, SaveAsWritesTheKindOfItsExtension)
{
    Start();
    doc_test::FillWaterSystem(Doc().GetSystem(), 2);
    View().CommitSystemChange(TRUE);
    Doc().UpdateAllViews(nullptr);

    // A typed upper-case tail saves under the lower-case one, the name the
    // runs' tools open.
    ChooseInNextFileDialog(env.Path("first.ZEP"));
    Frame().SendCommand(ID_FILE_SAVE_AS);
    const std::string zep = env.Path("first.zep");
    EXPECT_EQ(Doc().GetPathName(), zep.c_str());
    EXPECT_EQ(Doc().GetZeputName(), "first");
    EXPECT_EQ(AtomCountIn(zep), 6);
    EXPECT_FALSE(std::filesystem::exists(env.Path("first.ZEP")));
    EXPECT_FALSE(Doc().IsModified());

    const std::string bmp = env.Path("view.bmp");
    Doc().SetTemperature(Doc().m_temperature + 1.0);
    ChooseInNextFileDialog(bmp);
    Frame().SendCommand(ID_FILE_SAVE_AS);
    std::FILE* f = std::fopen(bmp.c_str(), "rb");
    ASSERT_NE(f, nullptr) << "no picture written";
    char magic[2] = {};
    EXPECT_EQ(std::fread(magic, 1, 2, f), 2u);
    std::fclose(f);
    EXPECT_EQ(std::string(magic, 2), "BM");
    EXPECT_EQ(Doc().GetPathName(), zep.c_str()) << "a picture must not become the document's file";
    EXPECT_TRUE(Doc().IsModified()) << "a picture saves nothing of the document";

    // A structure file from a saved continuation input asks first; No writes nothing.
    Doc().m_freshStart = 0;
    View().UpdateRunStatus();
    const std::string bdl = env.Path("structure.bdl");
    boxes.Answer(IDNO);
    ChooseInNextFileDialog(bdl);
    Frame().SendCommand(ID_FILE_SAVE_AS);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text.Find("A structure file keeps the system only"), 0);
    EXPECT_NE(boxes.Shown()[0].text.Find("Do you want to go on?"), -1);
    EXPECT_FALSE(std::filesystem::exists(bdl));
    EXPECT_EQ(Doc().GetPathName(), zep.c_str());

    // Yes: the document becomes a new input under the structure file's name.
    boxes.Answer(IDYES);
    ChooseInNextFileDialog(bdl);
    Frame().SendCommand(ID_FILE_SAVE_AS);
    EXPECT_TRUE(std::filesystem::exists(bdl));
    EXPECT_EQ(Doc().GetPathName(), bdl.c_str());
    EXPECT_EQ(Doc().GetZeputName(), "structure");
    EXPECT_EQ(Doc().m_freshStart, 1);
    EXPECT_EQ(Frame().GetPaneText(1), "Fresh start");

    // Save of a structure-file document writes the structure file again.
    const auto before = std::filesystem::file_size(bdl);
    doc_test::FillWaterSystem(Doc().GetSystem(), 2);
    View().CommitSystemChange(TRUE);
    Frame().SendCommand(ID_FILE_SAVE);
    EXPECT_GT(std::filesystem::file_size(bdl), before);
    EXPECT_FALSE(Doc().IsModified());
    Shot("07-saved-as-structure");
}

// Save As after opening an input of the program's own folders (the shipped
// example) proposes the user's Data folder, never the one a user may not
// be able to write; an input of the user's own, its own folder.
TEST_F(MainWindowTest, SaveAsProposesTheDataFolderForTheShippedExample)
{
    Start();
    const std::string examples = env.ProgramDir() + "/Examples";
    std::filesystem::create_directories(examples);
    std::filesystem::create_directories(env.Path("mine"));
    for (const std::string& folder : {examples, env.Path("mine")}) {
        CZepDoc input;
        doc_test::FillWaterSystem(input.GetSystem(), 1);
        input.RebuildMolTypes(TRUE);
        ASSERT_TRUE(input.DoSave((folder + "/water.zep").c_str()));
    }
    const struct {
        std::string input;
        CString proposed;
    } cases[] = {{examples + "/water.zep", KesEnv::GetDir(KesEnv::DIR_PRV_DATA)},
                 {env.Path("mine/water.zep"), env.Path("mine").c_str()}};
    for (const auto& c : cases) {
        Doc().SetModifiedFlag(FALSE);
        ASSERT_TRUE(app->OpenDocumentFile(c.input.c_str())) << c.input;
        CString proposed;
        auto* timer = new QTimer(&helpers);
        QObject::connect(timer, &QTimer::timeout, [timer, &proposed] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dlg = modal ? dynamic_cast<CFileDialog*>(CWnd::FromWidget(modal)) : nullptr) {
                timer->stop();
                proposed = dlg->GetFolderPath();
                QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
                timer->deleteLater();
            }
        });
        timer->start(20);
        Frame().SendCommand(ID_FILE_SAVE_AS);
        EXPECT_EQ(proposed, c.proposed) << c.input;
    }
}

TEST_F(MainWindowTest, ClosingAChangedDocumentAsksAndCancelKeepsTheWindow)
{
    Start();
    const std::string path = env.Path("kept.zep");
    doc_test::FillWaterSystem(Doc().GetSystem(), 2);
    View().CommitSystemChange(TRUE);
    ASSERT_EQ(Doc().SaveAsInput(path.c_str(), "kept"), 1);
    doc_test::FillWaterSystem(Doc().GetSystem(), 1);
    View().CommitSystemChange(TRUE);

    boxes.Answer(IDCANCEL);
    Frame().GetMainWindow()->close();
    platform::ui::PumpMessages();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(Frame().GetMainWindow()->isVisible());
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(AtomCountIn(path), 6);

    // Yes saves into the document's own file, then the program's event loop
    // ends (the fallback timer ends it only when exit did not).
    boxes.Answer(IDYES);
    bool timedOut = false;
    QTimer::singleShot(0, [this] { Frame().SendCommand(ID_APP_EXIT); });
    QTimer fallback; // goes with the test, never firing into a later one
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [&timedOut] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    fallback.start(20000);
    EXPECT_EQ(qt->Run(), 0);
    EXPECT_FALSE(timedOut) << "exit did not end the program";
    EXPECT_EQ(boxes.Shown().size(), 2u);
    EXPECT_FALSE(Doc().IsModified());
    EXPECT_EQ(AtomCountIn(path), 9);
}

TEST_F(MainWindowTest, StructureCommandsChangeTheDocumentAndCyclingTheAxesRoundTrips)
{
    Start();
    doc_test::FillWaterSystem(Doc().GetSystem(), 3);
    KesDbZep& sys = Doc().GetSystem();
    sys.b = 25.0;
    sys.gamma = 100.0;
    Doc().RebuildMolTypes(TRUE);
    Doc().UpdateAllViews(nullptr);
    const std::vector<Vertex3D> start = Positions(sys);
    Frame().UpdateCommands();
    ASSERT_TRUE(Frame().IsCommandEnabled(ID_AXIS_FORWARD));

    ASSERT_TRUE(Frame().SendCommand(ID_AXIS_FORWARD));
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(sys.a, 25.0);
    EXPECT_EQ(sys.c, 20.0);
    EXPECT_EQ(sys.beta, 100.0);
    EXPECT_EQ(Positions(sys)[1].x, start[1].y);
    EXPECT_EQ(Positions(sys)[1].z, start[1].x);
    Shot("08-axes-cycled");
    ASSERT_TRUE(Frame().SendCommand(ID_AXIS_BACKWARD));
    EXPECT_EQ(LargestShift(start, Positions(sys)), 0.0);
    EXPECT_EQ(sys.b, 25.0);
    EXPECT_EQ(sys.gamma, 100.0);
    // Both cycles are one undo step each.
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_UNDO));
    EXPECT_EQ(sys.a, 25.0);
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_UNDO));
    EXPECT_EQ(sys.b, 25.0);
    EXPECT_EQ(LargestShift(start, Positions(sys)), 0.0);

    // Repeating the unit cell asks first and rebuilds the system twice as large.
    Doc().SetModifiedFlag(FALSE);
    boxes.Answer(IDYES);
    FillNextDialog([](CDialog& dlg) {
        dlg.SetDlgItemText(velt::wd::CEditSymmetryDlg::kEditIds[0], "2");
        dlg.SetDlgItemText(velt::wd::CEditSymmetryDlg::kEditIds[1], "1");
        dlg.SetDlgItemText(velt::wd::CEditSymmetryDlg::kEditIds[2], "1");
        dlg.OnOK();
    });
    ASSERT_TRUE(Frame().SendCommand(ID_REPEAT_CELL));
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(sys.GetAtomCount(), 18);
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(Frame().GetPaneText(2), "18 atoms");
    Shot("09-repeated-cell");

    // A continuation input keeps its structure.
    Doc().m_freshStart = 0;
    Frame().UpdateCommands();
    for (UINT id : {ID_AXIS_FORWARD, ID_MIRROR, ID_REPEAT_CELL})
        EXPECT_FALSE(Frame().SendCommand(id)) << id;
}

// The sibling package starts after its choice dialog: with no argument
// for a new sample, with the chosen file for an existing one.
TEST_F(MainWindowTest, TheSiblingPackageStartsAfterItsChoiceDialog)
{
    const std::string folder = env.Path("vesca");
    std::filesystem::create_directories(folder);
    const std::string record = env.Path("vesca-args.txt");
    const std::string exe = folder + "/vesca.exe";
    {
        std::FILE* f = std::fopen(exe.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "#!/bin/sh\nprintf '[%%s]' \"$@\" > '%s.part' && mv '%s.part' '%s'\n", record.c_str(),
                     record.c_str(), record.c_str());
        std::fclose(f);
        std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
    }
    platform::RegistryStore().SetString("HKEY_LOCAL_MACHINE\\Software\\Tarnwell\\Vesca", "VescaPath", folder);
    Start();
    ASSERT_TRUE(Frame().MenuHasItem(ID_VESCA));
    const auto recorded = [&] {
        for (int i = 0; i < 200 && !std::filesystem::exists(record); ++i)
            platform::Sleep(50);
        std::string text;
        if (std::FILE* f = std::fopen(record.c_str(), "r")) {
            char buffer[512] = {};
            text.assign(buffer, std::fread(buffer, 1, sizeof buffer - 1, f));
            std::fclose(f);
        }
        std::filesystem::remove(record);
        return text;
    };

    // Closed without a choice: nothing starts.
    FillNextDialog([](CDialog& dlg) { dlg.OnCancel(); });
    Frame().SendCommand(ID_VESCA);
    platform::Sleep(300);
    EXPECT_FALSE(std::filesystem::exists(record));

    FillNextDialog([this](CDialog& dlg) {
        Shot("10-sibling-choice");
        dlg.OnCommand(CNaviFileDlg::IDC_CREATE_NEW, BN_CLICKED);
    });
    Frame().SendCommand(ID_VESCA);
    EXPECT_EQ(recorded(), "[]");

    const std::string sample = env.Path("sample with space.csf");
    std::fclose(std::fopen(sample.c_str(), "w"));
    FillNextDialog([](CDialog& dlg) { dlg.OnCommand(CNaviFileDlg::IDC_OPEN_EXISTING, BN_CLICKED); });
    ChooseInNextFileDialog(sample);
    Frame().SendCommand(ID_VESCA);
    EXPECT_EQ(recorded(), "[" + sample + "]");
}

// Tools start from the program folder by their target names: with the
// document's trajectory as one argument in the document's folder, or
// without arguments in the program folder.
TEST_F(MainWindowTest, ToolsStartWithTheTrajectoryOrPlainAndDocumentsOpenOnTheDesktop)
{
    const std::string log = env.Path("tool.log");
    for (const char* name : {"pair", "Drift", "trelwin"}) {
        const std::string exe = env.ProgramDir() + "/" + name;
        std::ofstream(exe) << "#!/bin/sh\n{ printf '%s\\n' \"$#\" \"$@\"; pwd; } > '" << log << ".part' && mv '"
                           << log << ".part' '" << log << "'\n";
        std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
    }
    const auto recorded = [&] {
        for (int i = 0; i < 200 && !std::filesystem::exists(log); ++i)
            platform::Sleep(50);
        std::string text = TempEnvironment::ReadFile(log);
        std::filesystem::remove(log);
        return text;
    };
    Start();
    // A document never run: the front end starts empty in the program folder.
    ASSERT_TRUE(Frame().SendCommand(32861));
    EXPECT_EQ(recorded(), "0\n" + env.ProgramDir() + "\n");

    const std::string folder = env.Path("my runs");
    std::filesystem::create_directories(folder);
    doc_test::FillWaterSystem(Doc().GetSystem(), 1);
    View().CommitSystemChange(TRUE);
    ASSERT_EQ(Doc().SaveAsInput((folder + "/water box.zep").c_str(), "water box"), 1);
    std::ofstream(folder + "/water box.sim") << "x";
    ASSERT_TRUE(Frame().SendCommand(32861));
    EXPECT_EQ(recorded(), "1\n" + folder + "/water box.sim\n" + folder + "\n");
    // The mean square displacement front end is the program Drift.
    ASSERT_TRUE(Frame().SendCommand(32860));
    EXPECT_EQ(recorded(), "1\n" + folder + "/water box.sim\n" + folder + "\n");
    ASSERT_TRUE(Frame().SendCommand(32981));
    EXPECT_EQ(recorded(), "0\n" + env.ProgramDir() + "\n");
    // A tool that is not installed starts nothing and says nothing.
    ASSERT_TRUE(Frame().SendCommand(33029));
    EXPECT_TRUE(boxes.Shown().empty());

    std::vector<std::string> opened;
    bool browserStarts = true;
    auto opener = platform::ui::SetBrowserOpener([&](const std::string& page) {
        opened.push_back(page);
        return browserStarts;
    });
    // The program folder holds what the build ships: the tutorial and the
    // guide open, each its own page.
    const std::string tutorial = env.ProgramDir() + "/Tutorial/index.html";
    const std::string guide = env.ProgramDir() + "/Help/Velt.html";
    ASSERT_TRUE(Frame().SendCommand(ID_TUTORIAL));
    ASSERT_TRUE(Frame().SendCommand(ID_USER_GUIDE));
    EXPECT_EQ(opened, (std::vector<std::string> {tutorial, guide}));
    EXPECT_TRUE(boxes.Shown().empty());
    // No browser starts: each says so with its page's path.
    browserStarts = false;
    for (auto [id, page] : {std::pair {UINT(ID_TUTORIAL), tutorial}, {UINT(ID_USER_GUIDE), guide}}) {
        boxes.Clear();
        ASSERT_TRUE(Frame().SendCommand(id));
        ASSERT_EQ(boxes.Shown().size(), 1u) << id;
        EXPECT_EQ(boxes.Shown()[0].text, platform::ui::NoBrowserText(page)) << id;
    }
    boxes.Clear();
    // Without them, each says what is missing.
    opened.clear();
    std::filesystem::remove_all(env.ProgramDir() + "/Tutorial");
    std::filesystem::remove_all(env.ProgramDir() + "/Help");
    ASSERT_TRUE(Frame().SendCommand(ID_TUTORIAL));
    ASSERT_TRUE(Frame().SendCommand(ID_USER_GUIDE));
    EXPECT_EQ(boxes.ShownIds(), (std::vector<UINT> {1030, 1031}));
    EXPECT_EQ(boxes.Shown()[0].caption, "Quillon") << "the boxes carry the name the main window shows";
    EXPECT_TRUE(opened.empty());
    platform::ui::SetBrowserOpener(opener);
}

namespace {

// Whether a row of the band under the start picture's subtitle holds more
// than the background's one colour.
bool HasTextInTheStartingBand(const QImage& picture)
{
    for (int y = picture.height() * 3 / 4 + 5; y < picture.height() - 5; ++y)
        for (int x = 1; x < picture.width(); ++x)
            if (picture.pixel(x, y) != picture.pixel(0, y))
                return true;
    return false;
}

} // namespace

// The about box shows the version; the mouse sequence opens the code
// dialog, and only the installation's code, typed exactly, unlocks.
TEST_F(MainWindowTest, TheAboutBoxShowsItsVersionAndOnlyTheExactCodeUnlocks)
{
    Start();
    std::vector<CString> typed;
    size_t next = 0;
    OnModal<CAboutEeDlg>([&](CAboutEeDlg& d) {
        d.SetDlgItemText(CAboutEeDlg::IDC_CODE, next < typed.size() ? typed[next++] : CString());
        d.OnOK();
    });
    CString version, caption;
    bool picture = false;
    QImage image;
    std::vector<BOOL> unlocked;
    OnModal<CAboutProDlg>([&](CAboutProDlg& d) {
        version = d.GetDlgItemText(CAboutProDlg::IDC_VERSION);
        caption = d.GetWindowText();
        auto* shown = qobject_cast<QLabel*>(d.GetDlgItem(CAboutProDlg::IDC_PICTURE)->GetWidget());
        picture = shown && !shown->pixmap().isNull();
        if (picture)
            image = shown->pixmap().toImage();
        // Out of order or outside the regions: no step, no code dialog.
        d.OnLButtonDblClk(0, CPoint(250, 100));
        d.OnRButtonDblClk(CPoint(201, 160));
        d.OnRButtonUp(0, CPoint(250, 160));
        EXPECT_EQ(next, 0u);
        // The regions' corners.
        d.OnRButtonDblClk(CPoint(202, 149));
        d.OnLButtonDblClk(0, CPoint(291, 143));
        d.OnLButtonDblClk(0, CPoint(315, 173));
        for (size_t i = 0; i < typed.size(); ++i) {
            d.OnRButtonUp(0, CPoint(250, 160));
            unlocked.push_back(d.IsUnlocked());
        }
        d.OnOK();
    });
    typed = {" 614", "0614", "614 ", "614"};
    ASSERT_TRUE(Frame().SendCommand(ID_APP_ABOUT));
    EXPECT_EQ(version, "5.01.000");
    // The product's title and picture; the Help menu's items name it too.
    EXPECT_EQ(caption, "About Quillon");
    EXPECT_TRUE(picture);
    // No "Starting..." in the about box: the band under the subtitle, where
    // the splash says it, is the background alone.
    EXPECT_EQ(image.size(), QSize(420, 240));
    EXPECT_FALSE(HasTextInTheStartingBand(image));
    Frame().UpdateCommands();
    EXPECT_EQ(MenuAction(ID_APP_ABOUT)->text(), "&About Quillon...");
    EXPECT_EQ(MenuAction(ID_WELCOME)->text(), "&Welcome to Quillon...");
    EXPECT_EQ(next, typed.size());
    EXPECT_EQ(unlocked, (std::vector<BOOL> {FALSE, FALSE, FALSE, TRUE}));
    EXPECT_TRUE(app->m_bHiddenMode);
    EXPECT_EQ(ReadDword("EasterEggQL4", 0), 1);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Congratulations!\nHidden functions are now available!");

    // The alternative title, and a code the installation changed: the old
    // one no longer opens.
    app->m_bAltTitle = TRUE;
    env.WriteFile("program/SysVelt.ini", TempEnvironment::ReadFile(env.ProgramDir() + "/SysVelt.ini") +
                                             "hidden-functions-code    7001\r\n");
    KesEnv::ReadSystem();
    typed = {"614", "7001"};
    next = 0;
    unlocked.clear();
    ASSERT_TRUE(Frame().SendCommand(ID_APP_ABOUT));
    EXPECT_EQ(version, "2.01.000");
    EXPECT_EQ(unlocked, (std::vector<BOOL> {FALSE, TRUE}));
    KesEnv::ReadSystem();
}

// The options write only what changed: the recent-file count alone leaves
// the folder; the potential-table switch turned and turned back writes
// nothing but warns at each click; a relative folder is refused.
TEST_F(MainWindowTest, ToolOptionsWriteOnlyWhatChangedAndRefuseARelativeFolder)
{
    Start();
    app->m_bHiddenMode = TRUE;
    CString folder;
    KesEnv::DIRSTATUS status = KesEnv::DIR_OK;
    KesEnv::GetPrivateEnv(folder, status);
    platform::RegValue none;
    ASSERT_FALSE(platform::RegistryStore().QueryValue(kSettingsKey, "Pot3", none));

    OnModal<CToolOptionDlg>([](CToolOptionDlg& sheet) {
        CToolOptionFilePg& file = sheet.GetFilePage();
        file.SetDlgItemText(CToolOptionFilePg::IDC_COUNT, "7");
        file.OnCommand(CToolOptionFilePg::IDC_COUNT, EN_CHANGE);
        ASSERT_TRUE(sheet.SetActivePage(1));
        CToolOptionSimPg& sim = sheet.GetSimPage();
        EXPECT_TRUE(sim.GetDlgItem(CToolOptionSimPg::IDC_POT3)->IsWindowEnabled());
        Click(sim, CToolOptionSimPg::IDC_POT3);
        Click(sim, CToolOptionSimPg::IDC_POT3);
        sheet.PressButton(IDOK);
    });
    ASSERT_TRUE(Frame().SendCommand(ID_TOOL_OPTION));
    EXPECT_EQ(ReadDword("MRUList", 0), 7);

    // The count steps with its arrows; the Sim page opens the priority
    // rules; the sheet has its Help button.
    bool rulesShown = false, help = false;
    OnModal<velt::ffdlg::CPotRulesDlg>([&](velt::ffdlg::CPotRulesDlg& d) {
        rulesShown = true;
        Click(d, IDCANCEL);
    });
    OnModal<CToolOptionDlg>([&](CToolOptionDlg& sheet) {
        CToolOptionFilePg& file = sheet.GetFilePage();
        auto* spin = file.GetDlgItemAs<velt::wd::CUpDownCtrl>(CToolOptionFilePg::IDC_SPIN);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->GetPos(), 7);
        spin->Step(+1);
        ASSERT_TRUE(sheet.SetActivePage(1));
        Click(sheet.GetSimPage(), CToolOptionSimPg::IDC_RULES);
        for (QAbstractButton* b : sheet.GetWidget()->findChildren<QAbstractButton*>())
            help = help || b->text() == "&Help";
        sheet.PressButton(IDOK);
    });
    ASSERT_TRUE(Frame().SendCommand(ID_TOOL_OPTION));
    EXPECT_TRUE(rulesShown);
    EXPECT_TRUE(help);
    EXPECT_EQ(ReadDword("MRUList", 0), 8);
    EXPECT_FALSE(platform::RegistryStore().QueryValue(kSettingsKey, "Pot3", none));
    ASSERT_EQ(boxes.Shown().size(), 2u) << "the potential warning at each click";
    EXPECT_NE(boxes.Shown()[1].text.Find("clear the current potential assignment"), -1);
    CString after;
    KesEnv::GetPrivateEnv(after, status);
    EXPECT_EQ(after, folder);

    // A relative folder is refused with message 500; the sheet stays until
    // cancelled and nothing moves.
    bool stayed = false;
    OnModal<CToolOptionDlg>([&stayed](CToolOptionDlg& sheet) {
        CToolOptionFilePg& file = sheet.GetFilePage();
        file.SetDlgItemText(CToolOptionFilePg::IDC_FOLDER, "my data");
        file.OnCommand(CToolOptionFilePg::IDC_FOLDER, EN_CHANGE);
        sheet.PressButton(IDOK);
        stayed = sheet.GetWidget() && sheet.GetWidget()->isVisible();
        sheet.PressButton(IDCANCEL);
    });
    ASSERT_TRUE(Frame().SendCommand(ID_TOOL_OPTION));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(boxes.ShownIds().back(), 500u);
    KesEnv::GetPrivateEnv(after, status);
    EXPECT_EQ(after, folder);
    EXPECT_EQ(CheckPrivateFolderText(""), 0);
    EXPECT_EQ(CheckPrivateFolderText("/home/me/velt"), 1);
}

// The display dialogs hand their switches to the model at every drawing,
// with the document's current values; a glyph switched off keeps its last
// geometry.
TEST_F(MainWindowTest, DisplayDialogsShowTheCutoffAndTheFieldsOfTheDocument)
{
    Start();
    auto& model = *View().GetModel();
    EXPECT_FALSE(model.IsCutoffSphereEnabled());
    OnModal<CViewCutoffDlg>([this](CViewCutoffDlg& d) {
        Shot("11-cutoff-dialog");
        Click(d, CViewCutoffDlg::IDC_SHOW);
        d.OnOK();
    });
    ASSERT_TRUE(Frame().SendCommand(ID_VIEW_CUTOFF));
    EXPECT_TRUE(model.IsCutoffSphereEnabled());
    EXPECT_EQ(model.GetCutoffSphere(), Doc().m_interCutoff);
    Doc().m_interCutoff = 12.5;
    View().Draw();
    EXPECT_EQ(model.GetCutoffSphere(), 12.5);
    // Cancel keeps the switch.
    OnModal<CViewCutoffDlg>([](CViewCutoffDlg& d) {
        Click(d, CViewCutoffDlg::IDC_SHOW);
        d.OnCancel();
    });
    ASSERT_TRUE(Frame().SendCommand(ID_VIEW_CUTOFF));
    View().Draw();
    EXPECT_TRUE(model.IsCutoffSphereEnabled());

    double tensor[3][3] = {};
    double values[13] = {1, 2, 3, 0, 0, -9.8, 0, 0, 0, 4, 5, 0, 0};
    Doc().SetExternalFields(tensor, values);
    View().Draw();
    EXPECT_EQ(model.GetElectroStatic().z, 3.0);
    EXPECT_EQ(model.GetContainSphereR0(), 5.0);
    EXPECT_EQ(model.GetContainSphereR1(), 4.0);
    OnModal<CViewExtFieldDlg>([this](CViewExtFieldDlg& d) {
        Shot("12-external-field-dialog");
        Click(d, CViewExtFieldDlg::kChecks[FieldDisplay::Electric]);
        d.OnOK();
    });
    ASSERT_TRUE(Frame().SendCommand(ID_VIEW_EXT_FIELD));
    values[2] = 7;
    Doc().SetExternalFields(tensor, values);
    View().Draw();
    EXPECT_FALSE(model.IsElectroStaticEnabled());
    EXPECT_EQ(model.GetElectroStatic().z, 3.0) << "a glyph switched off keeps its geometry";
    View().GetExtFieldDlg().m_display.show[FieldDisplay::Electric] = TRUE;
    View().Draw();
    EXPECT_EQ(model.GetElectroStatic().z, 7.0);
}

// A molecule read from a file is saved into the molecule folder; ticked,
// it is inserted and committed at once, so that the document has it.
TEST_F(MainWindowTest, ABuiltMoleculeIsSavedAndInsertedOnlyWhenTicked)
{
    Start();
    doc_test::FillWaterSystem(Doc().GetSystem(), 2);
    View().CommitSystemChange(TRUE);
    Doc().UpdateAllViews(nullptr);
    Doc().SetModifiedFlag(FALSE);
    const std::string molfile = env.WriteFile("n2.molfile", "N2\n  test\n\n"
                                                            "  2  1  0  0  0  0  0  0  0  0999 V2000\n"
                                                            "    0.0000    0.0000    0.0000 N   0  0  0  0  0  0\n"
                                                            "    1.1000    0.0000    0.0000 N   0  0  0  0  0  0\n"
                                                            "  1  2  3  0  0  0  0\nM  END\n");
    const std::string folder = KesEnv::GetDir(KesEnv::DIR_PRV_MOL).GetString();
    OnModal<velt::wd::CUnitedMsgDlg>([](velt::wd::CUnitedMsgDlg& d) { d.OnCancel(); });
    for (const char* name : {"kept", "inserted"}) {
        const bool insert = std::string(name) == "inserted";
        ChooseInNextFileDialog(molfile);
        OnModal<velt::wd::CSaveMolDlg>([name](velt::wd::CSaveMolDlg& d) {
            d.SetDlgItemText(velt::wd::CSaveMolDlg::IDC_FILE, name);
            d.SetDlgItemText(velt::wd::CSaveMolDlg::IDC_NAME, "N2");
            d.OnOK();
        });
        CString text;
        OnModal<CEndSaveMolDlg>([&](CEndSaveMolDlg& d) {
            text = d.GetDlgItemText(CEndSaveMolDlg::IDC_TEXT);
            if (insert)
                Click(d, CEndSaveMolDlg::IDC_INSERT);
            d.OnOK();
        });
        ASSERT_TRUE(Frame().SendCommand(ID_BUILD_MOLECULE1));
        EXPECT_TRUE(std::filesystem::exists(folder + "/" + name + ".mol")) << name;
        EXPECT_NE(text.Find(name), -1) << text.GetString();
        EXPECT_EQ(Doc().GetSystem().GetAtomCount(), insert ? 8 : 6);
        EXPECT_EQ(Doc().IsModified(), insert);
    }
}

// The type picked in a save dialog's box decides the format, the folder and
// the extension of a name typed without one; Save As starts in the private
// inputs folder.
TEST_F(MainWindowTest, TheTypePickedInTheSaveDialogsDecidesWhatIsWritten)
{
    Start();
    doc_test::FillWaterSystem(Doc().GetSystem(), 2);
    View().CommitSystemChange(TRUE);
    Doc().UpdateAllViews(nullptr);
    const std::string inputs = KesEnv::GetDir(KesEnv::DIR_PRV_DATA).GetString();

    // Save As, "Picture of the view (*.bmp)", a bare name: a picture; the
    // document keeps its name and writes no input.
    std::string startedIn;
    OnModal<CFileDialog>([&](CFileDialog& d) {
        startedIn = d.GetFolderPath().GetString();
        TypeInFileDialog(d, 2, "view");
    });
    ASSERT_TRUE(Frame().SendCommand(ID_FILE_SAVE_AS));
    EXPECT_EQ(std::filesystem::canonical(startedIn), std::filesystem::canonical(inputs));
    EXPECT_TRUE(std::filesystem::exists(inputs + "/view.bmp"));
    EXPECT_FALSE(std::filesystem::exists(inputs + "/view.zep"));
    EXPECT_TRUE(Doc().GetPathName().IsEmpty());

    // Save as Template: each type writes into its own folder, under the
    // typed name with the type's extension.
    const struct {
        int type;
        int kind;
        const char* file;
    } templates[] = {{1, KesEnv::DIR_PRV_CONDTMPL, "cool.ini"}, {0, KesEnv::DIR_PRV_TEMPLATE, "cool.bdl"}};
    for (const auto& t : templates) {
        OnModal<CFileDialog4Tmpl>([&](CFileDialog4Tmpl& d) { TypeInFileDialog(d, t.type, "cool"); });
        ASSERT_TRUE(Frame().SendCommand(ID_SAVE_TEMPLATE));
        EXPECT_TRUE(std::filesystem::exists(std::string(KesEnv::GetDir(t.kind).GetString()) + "/" + t.file)) << t.file;
    }
    EXPECT_TRUE(boxes.Shown().empty());

    // Saving an untitled document asks where, starting in the inputs folder too.
    startedIn.clear();
    OnModal<CFileDialog>([&](CFileDialog& d) {
        startedIn = d.GetFolderPath().GetString();
        qobject_cast<QDialog*>(d.GetWidget())->reject();
    });
    ASSERT_TRUE(Frame().SendCommand(ID_FILE_SAVE));
    ASSERT_FALSE(startedIn.empty());
    EXPECT_EQ(std::filesystem::canonical(startedIn), std::filesystem::canonical(inputs));
}

TEST_F(MainWindowTest, TemplatesSaveTheSystemOrTheConditionsByExtension)
{
    Start();
    doc_test::FillWaterSystem(Doc().GetSystem(), 2);
    View().CommitSystemChange(TRUE);
    Doc().UpdateAllViews(nullptr);

    // A structure-file template holds the system; the document keeps its own file.
    const std::string folder = KesEnv::GetDir(KesEnv::DIR_PRV_TEMPLATE).GetString();
    const std::string bdl = folder + "/two-waters.bdl";
    // The dialog carries its description line under the file types.
    std::string chosen = bdl;
    bool described = false;
    OnModal<CFileDialog4Tmpl>([&](CFileDialog4Tmpl& d) {
        auto* label = d.GetWidget()->findChild<QLabel*>("description");
        described = label && label->isVisible() && label->text().contains("condition template");
        d.SetFileNameText(chosen.c_str());
        QMetaObject::invokeMethod(d.GetWidget(), "accept");
    });
    ASSERT_TRUE(Frame().SendCommand(ID_SAVE_TEMPLATE));
    EXPECT_TRUE(described);
    EXPECT_TRUE(std::filesystem::is_directory(KesEnv::GetDir(KesEnv::DIR_PRV_CONDTMPL).GetString()));
    EXPECT_EQ(AtomCountIn(bdl), 6);
    EXPECT_TRUE(Doc().GetPathName().IsEmpty());

    // A condition template gets the 52 condition items.
    const std::string ini = env.Path("conditions.ini");
    chosen = ini;
    ASSERT_TRUE(Frame().SendCommand(ID_SAVE_TEMPLATE));
    std::ifstream in(ini);
    int keys = 0;
    for (std::string line; std::getline(in, line);)
        keys += line.find('=') != std::string::npos ? 1 : 0;
    // Each numeric item reads back as the document's value; time series
    // and the left-out items are not in the file.
    CCondTemplateDlg expected, readBack;
    int numeric = 0;
    for (int id : CCondTemplateDlg::ItemIds()) {
        const bool leftOut = (id >= 7107 && id <= 7110) || (id >= 7113 && id <= 7116);
        DbItem* want = expected.FindItem(id);
        Doc().GetItem(*want);
        if (want->GetValueType() == DbItem::TIMESERIES)
            continue;
        DbItem* got = readBack.FindItem(id);
        EXPECT_EQ(got->ReadProfile(ini.c_str()), leftOut ? 0 : 1) << id;
        if (!leftOut) {
            ++numeric;
            EXPECT_EQ(got->PrintValue(), want->PrintValue()) << id;
        }
    }
    EXPECT_EQ(keys, numeric);
    EXPECT_TRUE(boxes.Shown().empty());

    // Overwriting a template leaves no key of the old file and no
    // temporary file beside it; a file of the user's that bears a
    // temporary-looking name stays as it was.
    {
        std::ofstream old(ini, std::ios::app);
        old << "[Stale]\nkey=1\n";
    }
    env.WriteFile("conditions.ini.part", "the user's own notes");
    const auto listing = [&] {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(env.Path("")))
            names.insert(e.path().filename().string());
        return names;
    };
    const std::set<std::string> before = listing();
    ASSERT_TRUE(CZepView::WriteTemplate(Doc(), ini.c_str(), "ini"));
    EXPECT_EQ(TempEnvironment::ReadFile(ini).find("Stale"), std::string::npos);
    EXPECT_EQ(TempEnvironment::ReadFile(ini + ".part"), "the user's own notes");
    EXPECT_EQ(listing(), before);

    // A template that cannot be written fails; an older one of the name
    // (here a folder in its way) stays.
    const std::string gone = env.Path("no such folder");
    const std::string inTheWay = env.Path("in the way.ini");
    std::filesystem::create_directories(inTheWay + "/inside");
    EXPECT_FALSE(CZepView::WriteTemplate(Doc(), (gone + "/t.ini").c_str(), "ini"));
    EXPECT_FALSE(CZepView::WriteTemplate(Doc(), (gone + "/t.bdl").c_str(), "bdl"));
    EXPECT_FALSE(CZepView::WriteTemplate(Doc(), inTheWay.c_str(), "ini"));
    EXPECT_FALSE(std::filesystem::exists(gone));
    EXPECT_TRUE(std::filesystem::exists(inTheWay + "/inside"));
    EXPECT_FALSE(std::filesystem::exists(inTheWay + ".part"));
}

TEST_F(MainWindowTest, TrajectoriesOpenFromTheFileMenuThroughTheStepChooser)
{
    Start();
    const std::string sim = WriteSim("melt.sim");
    const auto chooseFile = [](const std::string& path) {
        return [path](CFileDialog& d) {
            d.SetFileNameText(path.c_str());
            qobject_cast<QDialog*>(d.GetWidget())->accept();
        };
    };
    OnModal<CFileDialog>(chooseFile(sim));
    OnModal<CSelectStepDlg>([](CSelectStepDlg& d) {
        EXPECT_EQ(d.m_nCount, 2);
        EXPECT_FLOAT_EQ(d.m_fFirst, 0.01f); // step 10 of 1 fs
        EXPECT_FLOAT_EQ(d.m_fLast, 0.02f);
        d.SetDlgItemText(CSelectStepDlg::IDC_STEP, "1");
        Click(d, IDOK);
    });
    EXPECT_TRUE(Frame().SendCommand(ID_FILE_OPEN));
    EXPECT_EQ(TimesShown<CSelectStepDlg>(), 1);
    EXPECT_EQ(Doc().GetSystem().GetAtomCount(), 4);
    EXPECT_TRUE(boxes.Shown().empty());

    // A truncated trajectory, and a file that is no trajectory at all: the
    // error names the file and the open document stays, changes and all.
    // (The File menu's dialog is kept between uses: closing the program
    // after it must not free its window twice.)
    const std::string cut = WriteSim("cut.sim");
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) - 40);
    const std::string notes = env.WriteFile("notes.sim", "these are my notes, not a trajectory\n");
    for (const std::string& bad : {cut, notes}) {
        boxes.Answer(IDNO); // the imported system is not saved
        OnModal<CFileDialog>(chooseFile(bad));
        OnModal<CSelectStepDlg>([](CSelectStepDlg& d) { Click(d, IDOK); }); // the last, cut step
        EXPECT_TRUE(Frame().SendCommand(ID_FILE_OPEN));
        ASSERT_EQ(boxes.ShownIds().back(), 209u) << bad;
        EXPECT_NE(boxes.Shown().back().text.Find(std::filesystem::path(bad).filename().c_str()), -1);
        EXPECT_EQ(Doc().GetSystem().GetAtomCount(), 4) << bad;
        EXPECT_EQ(Doc().m_molTypeCount, 1) << bad;
        EXPECT_EQ(Frame().GetPaneText(2), "4 atoms") << bad;
        EXPECT_TRUE(Doc().IsModified()) << bad;
        EXPECT_EQ(Frame().GetMainWindow()->windowTitle(), "Untitled* - Quillon") << bad;
    }
}

TEST_F(MainWindowTest, NavigatorBarOffersTheStepsTheProgramHas)
{
    Start();
    // Standard mode starts the navigator once the window is up.
    EXPECT_EQ(std::count(shownAtStart.begin(), shownAtStart.end(), std::type_index(typeid(CNaviFileDlg))), 1);
    const auto enabled = [this](UINT id) {
        CCmdUI ui;
        ui.m_nID = id;
        Frame().OnUpdateCommand(&ui);
        return ui.enabled;
    };
    // Every step is there; the build step for a fresh input.
    for (UINT id : std::initializer_list<UINT> {navi::kBuildSystem, ID_NAVI_BUILD, ID_LAYER_WIZARD, navi::kAssignPotentials,
                                                navi::kSetConditions, navi::kRunMd, navi::kStartViewer, navi::kRestart,
                                                navi::kStartNavigator})
        EXPECT_TRUE(enabled(id)) << id;
    Frame().UpdateCommands();
    EXPECT_TRUE(Frame().IsCommandEnabled(navi::kBuildSystem));
    Doc().m_freshStart = 0;
    EXPECT_FALSE(enabled(ID_NAVI_BUILD));
    EXPECT_FALSE(enabled(ID_LAYER_WIZARD));
    Doc().m_freshStart = 1;
    // 32903 is no step: no command, and the view's step call answers 0.
    EXPECT_FALSE(Frame().SendCommand(navi::kNoStep));
    CZepNavigator* nav = Frame().GetNavigator();
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(nav->OnNaviStep(navi::kNoStep), 0);

    // Every button has its image; the viewer button drops down the viewers.
    QToolBar* bar = Frame().GetBar(CMainFrame::BarNavi);
    int buttons = 0;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator())
            continue;
        ++buttons;
        EXPECT_FALSE(a->icon().isNull()) << a->data().toUInt();
        if (a->data().toUInt() == navi::kStartViewer) {
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
            ASSERT_TRUE(button && button->menu());
            EXPECT_EQ(button->menu()->actions().front()->data().toUInt(), ID_TRAJECTORY_VIEWER);
        }
    }
    EXPECT_EQ(buttons, 7);
    Shot("10-navigator-bar");

    // The restart step without a saved run refuses with 403, and its button
    // is pressed only while it runs.
    EXPECT_TRUE(Frame().SendCommand(navi::kRestart));
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {403});
    EXPECT_FALSE(Frame().IsCommandChecked(navi::kRestart));
}

// The bands of Standard mode are reached by keys: Tab brings the focus to
// every button of the navigator and the wizard bars. File > Open offers the
// shipped examples as a place, wherever it starts.
TEST_F(MainWindowTest, NavigatorButtonsTakeTheFocusAndOpenOffersTheExamples)
{
    Start();
    for (CMainFrame::Bar b : {CMainFrame::BarNavi, CMainFrame::BarWizard1, CMainFrame::BarWizard2}) {
        QToolBar* bar = Frame().GetBar(b);
        ASSERT_NE(bar, nullptr);
        for (QAction* a : bar->actions()) {
            if (a->isSeparator())
                continue;
            QWidget* button = bar->widgetForAction(a);
            ASSERT_NE(button, nullptr) << a->data().toUInt();
            EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus) << a->data().toUInt();
        }
    }

    std::vector<CString> places;
    auto* timer = new QTimer(&helpers);
    QObject::connect(timer, &QTimer::timeout, [timer, &places] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dlg = modal ? dynamic_cast<CFileDialog*>(CWnd::FromWidget(modal)) : nullptr) {
            timer->stop();
            places = dlg->GetPlaces();
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
            timer->deleteLater();
        }
    });
    timer->start(20);
    Frame().SendCommand(ID_FILE_OPEN);
    const CString examples = velt::cond::CNaviFileOpenDlg::ExamplesFolder();
    EXPECT_NE(std::find(places.begin(), places.end(), examples), places.end()) << examples.GetString();
}

TEST_F(MainWindowTest, NavigatorChainStopsWhereItsStepsStop)
{
    Start();
    CZepNavigator* nav = Frame().GetNavigator();
    ASSERT_NE(nav, nullptr);
    QToolBar* bar = Frame().GetBar(CMainFrame::BarNavi);
    const auto pressed = [bar](UINT id) {
        for (QAction* a : bar->actions())
            if (a->data().toUInt() == id)
                return a->isChecked();
        return false;
    };
    // The build step's page and wizards stand in for the cell builders.
    int kind = navi::kBlankCell, pages = 0;
    nav->Hooks().chooseCellKind = [&](int& k) {
        ++pages;
        EXPECT_TRUE(pressed(navi::kBuildSystem));
        k = kind;
        return true;
    };
    nav->Hooks().runCellWizard = [this](int) {
        doc_test::FillWaterSystem(Doc().GetSystem(), 2);
        Doc().RebuildMolTypes(TRUE);
        return true;
    };
    nav->Hooks().assignPotentials = [] { return true; };
    Frame().UpdateCommands();
    EXPECT_TRUE(Frame().IsCommandEnabled(navi::kBuildSystem));
    EXPECT_TRUE(Frame().IsCommandEnabled(navi::kAssignPotentials));
    const auto chain = [this] {
        Frame().PostNaviChain();
        platform::ui::PumpMessages();
    };

    // A continuation input: message 401, nothing else.
    Doc().m_freshStart = 0;
    chain();
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {401});
    EXPECT_EQ(pages, 0);
    EXPECT_FALSE(pressed(navi::kBuildSystem));

    // The blank cell: the cell's property view opens and the chain ends
    // without a question.
    OnModal<velt::wd::CPropertyCellDlg>([](velt::wd::CPropertyCellDlg& d) { Click(d, IDCANCEL); });
    Doc().m_freshStart = 1;
    Doc().GetSystem().a = 12.0;
    boxes.Clear();
    chain();
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(TimesShown<velt::wd::CPropertyCellDlg>(), 1);
    EXPECT_TRUE(boxes.ShownIds().empty());
    EXPECT_DOUBLE_EQ(Doc().GetSystem().a, 20.0);
    EXPECT_DOUBLE_EQ(Doc().GetSystem().gamma, 90.0);

    // A built system: potentials, then the condition wizard, cancelled:
    // no question after it and the document's conditions unchanged.
    kind = navi::kRandomCell;
    const int totalBefore = Doc().m_totalSteps;
    OnModal<CNaviCondDlg>([](CNaviCondDlg& w) { Click(w, IDCANCEL); });
    chain();
    EXPECT_EQ(boxes.ShownIds(), (std::vector<UINT> {1502, 1503}));
    EXPECT_EQ(TimesShown<CNaviCondDlg>(), 1);
    EXPECT_EQ(Doc().m_totalSteps, totalBefore);
    EXPECT_EQ(Frame().GetPaneText(2), "6 atoms");

    // Finished, the wizard leads to the run question; No ends the chain.
    boxes.Clear();
    boxes.Answer(IDYES);
    boxes.Answer(IDYES);
    boxes.Answer(IDNO);
    OnModal<CNaviCondDlg>([](CNaviCondDlg& w) { Click(w, IDOK); });
    chain();
    EXPECT_EQ(boxes.ShownIds(), (std::vector<UINT> {1502, 1503, 1504}));
    for (UINT id : {navi::kBuildSystem, navi::kAssignPotentials, navi::kSetConditions, navi::kRunMd})
        EXPECT_FALSE(pressed(id)) << id;
}

TEST_F(MainWindowTest, TheNavigatorStartsANewInputOrOpensARecentOne)
{
    Start();
    // A saved input in folder F becomes the first recent file.
    std::filesystem::create_directories(env.Path("F"));
    const std::string saved = env.Path("F/b.zep");
    {
        CZepDoc doc;
        doc.OnNewDocument();
        doc_test::FillWaterSystem(doc.GetSystem(), 2);
        doc.RebuildMolTypes(TRUE);
        ASSERT_TRUE(doc.OnSaveDocument(saved.c_str()));
    }
    ASSERT_TRUE(app->OpenDocumentFile(saved.c_str()));
    ASSERT_TRUE(app->OnFileNew());

    // The choice buttons show their icons and the preview its picture; the
    // condition wizard's profile pictures come from the same image table.
    const auto pixmapOf = [](CWnd* w) {
        auto* label = w ? qobject_cast<QLabel*>(w->GetWidget()) : nullptr;
        return label ? label->pixmap() : QPixmap();
    };
    OnModal<CNaviFileDlg>([&](CNaviFileDlg& d) {
        for (UINT id : {CNaviFileDlg::IDC_CREATE_NEW, CNaviFileDlg::IDC_OPEN_EXISTING})
            EXPECT_FALSE(qobject_cast<QAbstractButton*>(d.GetDlgItem(id)->GetWidget())->icon().isNull()) << id;
        CWnd* preview = d.GetDlgItem(CNaviFileDlg::IDC_PREVIEW);
        EXPECT_EQ(pixmapOf(preview).size(), QSize(200, 150));
        Shot("12-navigator-choice");
        ConditionSettings::ShowBitmap(*preview, CNaviCondTempPg::kBitmapTwoStage);
        EXPECT_FALSE(pixmapOf(preview).isNull());
        ConditionSettings::ShowBitmap(*preview, 9999);
        EXPECT_TRUE(pixmapOf(preview).isNull());
        Click(d, CNaviFileDlg::IDC_OPEN_EXISTING);
    });
    OnModal<CNaviFileOpenDlg>([&](CNaviFileOpenDlg& d) {
        auto* list = d.GetDlgItemAs<CListCtrl>(CNaviFileOpenDlg::IDC_LIST);
        // The recent input first, then the shipped example.
        ASSERT_EQ(list->GetItemCount(), 2);
        EXPECT_EQ(list->GetItemText(0, 0), "b");
        EXPECT_EQ(list->GetItemText(0, 1), saved.c_str());
        EXPECT_EQ(list->GetItemText(1, 0), "Deposition");
        Shot("11-navigator-open");
        Click(d, IDOK);
    });
    EXPECT_TRUE(Frame().SendCommand(navi::kStartNavigator));
    EXPECT_EQ(Doc().GetPathName(), saved.c_str());
    EXPECT_EQ(Doc().GetSystem().GetAtomCount(), 6);

    // A new input: the document is emptied and the chain follows.
    int pages = 0;
    Frame().GetNavigator()->Hooks().chooseCellKind = [&](int&) { return ++pages, false; };
    OnModal<CNaviFileDlg>([](CNaviFileDlg& d) { Click(d, CNaviFileDlg::IDC_CREATE_NEW); });
    EXPECT_TRUE(Frame().SendCommand(navi::kStartNavigator));
    EXPECT_EQ(pages, 0); // posted: it runs after the command
    platform::ui::PumpMessages();
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(Doc().GetPathName().IsEmpty());
    EXPECT_EQ(Doc().GetSystem().GetAtomCount(), 0);

    // A changed document the user keeps: no chain.
    Doc().SetModifiedFlag(TRUE);
    boxes.Answer(IDCANCEL);
    EXPECT_TRUE(Frame().SendCommand(navi::kStartNavigator));
    platform::ui::PumpMessages();
    EXPECT_EQ(pages, 1);
}

TEST_F(MainWindowTest, CreateNewReachesTheCellKindsAndTheirWizards)
{
    Start();
    // A new input: the chain's build step shows the cell kinds; the chain
    // and amorphous wizards follow the polymer kind.
    int kindPages = 0;
    int polymerChoice = 0;
    UINT kindButton = velt::builddlg::CNaviCellTopPg::IDC_POLYMER;
    OnModal<CNaviFileDlg>([](CNaviFileDlg& d) { Click(d, CNaviFileDlg::IDC_CREATE_NEW); });
    OnModal<velt::wd::CSuperDlgDlg>([&](velt::wd::CSuperDlgDlg& d) {
        ++kindPages;
        auto* page = dynamic_cast<velt::builddlg::CNaviCellTopPg*>(d.GetPage());
        ASSERT_NE(page, nullptr);
        using T = velt::builddlg::CNaviCellTopPg;
        for (UINT id : {T::IDC_POLYMER, T::IDC_BLANK, T::IDC_RANDOM, T::IDC_TEMPLATE, T::IDC_CRYSTAL,
                        T::IDC_LIQUID_CRYSTAL})
            EXPECT_TRUE(page->GetDlgItem(id)->IsWindowEnabled()) << id;
        page->OnCommand(kindButton, BN_CLICKED);
        if (kindButton == T::IDC_POLYMER) {
            page->GetDlgItemAs<CListBox>(T::IDC_POLYMER_KINDS)->SetCurSel(polymerChoice);
            page->OnPolymerClicked();
            Shot(polymerChoice ? "21-cell-kind-amorphous" : "20-cell-kind-chain");
        } else {
            Shot(kindButton == T::IDC_RANDOM ? "25-cell-kind-random" : "27-cell-kind-liquid-crystal");
        }
        Click(d, IDOK);
    });
    const auto shootPages = [this](velt::wd::CSuperWizDlg& w, const char* prefix, int pages) {
        for (int step = 0; step < pages; ++step) {
            w.Select(step);
            Shot((std::string(prefix) + std::to_string(step)).c_str());
        }
        Click(w, IDCANCEL);
    };
    int chainWizards = 0, polymerWizards = 0, layerWizards = 0;
    OnModal<velt::builddlg::CNaviCellInfDlg>([&](velt::builddlg::CNaviCellInfDlg& w) {
        ++chainWizards;
        shootPages(w, "22-chain-page-", 2);
    });
    OnModal<velt::builddlg::CNaviCellPolyDlg>([&](velt::builddlg::CNaviCellPolyDlg& w) {
        ++polymerWizards;
        shootPages(w, "23-amorphous-page-", 2);
    });
    EXPECT_TRUE(Frame().SendCommand(navi::kStartNavigator));
    platform::ui::PumpMessages();
    EXPECT_EQ(kindPages, 1);
    EXPECT_EQ(chainWizards, 1);
    polymerChoice = 1;
    EXPECT_TRUE(Frame().SendCommand(ID_NAVI_BUILD));
    EXPECT_EQ(kindPages, 2);
    EXPECT_EQ(polymerWizards, 1);

    // The layered cell from its menu command.
    OnModal<velt::builddlg::CNaviCellLayerDlg>([&](velt::builddlg::CNaviCellLayerDlg& w) {
        ++layerWizards;
        shootPages(w, "24-layer-page-", 4);
    });
    EXPECT_TRUE(Frame().SendCommand(ID_LAYER_WIZARD));
    EXPECT_EQ(layerWizards, 1);

    // The random and liquid-crystal kinds lead into their wizards.
    int randomWizards = 0, lcWizards = 0;
    OnModal<velt::builddlg::CNaviCellRandomDlg>([&](velt::builddlg::CNaviCellRandomDlg& w) {
        ++randomWizards;
        shootPages(w, "26-random-page-", 2);
    });
    OnModal<velt::builddlg::CNaviCellLcDlg>([&](velt::builddlg::CNaviCellLcDlg& w) {
        ++lcWizards;
        shootPages(w, "28-liquid-crystal-page-", 5);
    });
    kindButton = velt::builddlg::CNaviCellTopPg::IDC_RANDOM;
    EXPECT_TRUE(Frame().SendCommand(ID_NAVI_BUILD));
    EXPECT_EQ(randomWizards, 1);
    kindButton = velt::builddlg::CNaviCellTopPg::IDC_LIQUID_CRYSTAL;
    EXPECT_TRUE(Frame().SendCommand(ID_NAVI_BUILD));
    EXPECT_EQ(lcWizards, 1);
    EXPECT_EQ(kindPages, 4);
}

// A new user in Standard mode: "Create new", the cell kinds, a random cell
// of argon, the potentials, the conditions and the run, all inside the
// navigator's chain. The run itself stands in: the road is the run tests'.
TEST_F(MainWindowTest, NewInputThroughTheNavigatorWithPictures)
{
    const auto shot = WalkThroughShooter();
    if (!shot)
        GTEST_SKIP() << "VELT_WALKTHROUGH_DIR is not set";
    using T = velt::builddlg::CNaviCellTopPg;
    using velt::builddlg::CNaviCellRandomCompPg;
    OnModal<CNaviFileDlg>([&](CNaviFileDlg& d) {
        shot("navigator-start");
        Click(d, CNaviFileDlg::IDC_CREATE_NEW);
    });
    OnModal<velt::wd::CSuperDlgDlg>([&](velt::wd::CSuperDlgDlg& d) {
        auto* page = dynamic_cast<T*>(d.GetPage());
        ASSERT_NE(page, nullptr);
        shot("cell-kinds");
        page->OnCommand(T::IDC_RANDOM, BN_CLICKED);
        shot("cell-kind-random");
        Click(d, IDOK);
    });
    OnModal<velt::builddlg::CNaviCellRandomDlg>([&](velt::builddlg::CNaviCellRandomDlg& w) {
        CNaviCellRandomCompPg& page = w.m_compPage;
        Click(page, CNaviCellRandomCompPg::IDC_ATOM);
        auto* list = page.GetDlgItemAs<CListBox>(CNaviCellRandomCompPg::IDC_LIST);
        list->SetCurSel(list->FindStringExact(-1, "Ar"));
        page.OnCommand(CNaviCellRandomCompPg::IDC_LIST, LBN_SELCHANGE);
        page.SetDlgItemText(CNaviCellRandomCompPg::IDC_COUNT, "108");
        Click(page, CNaviCellRandomCompPg::IDC_ADD);
        shot("random-components");
        w.Select(1);
        w.m_sizePage.SetDlgItemText(velt::builddlg::CNaviCellSizePg::IDC_DENSITY, "1.4");
        shot("random-size");
        Click(w, IDOK);
    });
    OnModal<velt::ffdlg::CNaviPotDlg>([&](velt::ffdlg::CNaviPotDlg& w) {
        shot("potentials");
        w.OnOK();
    });
    OnModal<CNaviCondDlg>([&](CNaviCondDlg& w) {
        shot("conditions");
        Click(w, IDOK);
    });
    boxes.Answer(IDYES);
    boxes.Answer(IDYES);
    boxes.Answer(IDYES);
    Start();
    int runs = 0;
    Frame().GetNavigator()->Hooks().runMd = [&] {
        ++runs;
        shot("run-step");
    };
    platform::ui::PumpMessages();
    EXPECT_EQ(Doc().GetSystem().GetAtomCount(), 108);
    EXPECT_EQ(boxes.ShownIds(), (std::vector<UINT> {1502, 1503, 1504}));
    EXPECT_EQ(runs, 1);
    shot("after-the-chain");
}

// The molecule generator, even cancelled, leaves the view showing the
// document again: the model is rebuilt and the undo list cleared.
// The molecule generator closed without a change leaves the undo history as
// it was: the edit before it, and the potentials an earlier change of the
// generator dropped, still come back with Undo. A change it made is one
// undo step that brings the document back whole.
TEST_F(MainWindowTest, TheMoleculeGeneratorClosedWithoutAChangeLeavesTheUndo)
{
    using velt::builddlg::CMolGeneratorDlg;
    Start();
    doc_test::FillWaterSystem(Doc().GetSystem(), 3);
    KesDbMolecule* supply = doc_test::Single("Ar", "Ar  ", 0.5, 0.5, 0.5);
    Doc().GetSystem().m_spSupply.AppendMol(supply);
    Doc().RebuildMolTypes(TRUE);
    MarkAssigned(Doc());
    Doc().UpdateAllViews(nullptr);
    Doc().SetModifiedFlag(FALSE);
    const std::vector<std::string> assigned = TableLibraries(Doc());
    ASSERT_FALSE(Doc().HasNoPotentials());
    Frame().UpdateCommands();
    ASSERT_TRUE(Frame().IsCommandEnabled(ID_MOLECULE_GENERATOR));

    // Clear All in the generator drops the supply kind and with it the
    // potential assignments: the user is asked, and Undo brings them back.
    OnModal<CMolGeneratorDlg>([](CMolGeneratorDlg& d) {
        d.OnClearAll();
        Click(d, IDOK);
    });
    boxes.Answer(IDYES); // clear all
    boxes.Answer(IDYES); // the potentials go
    ASSERT_TRUE(Frame().SendCommand(ID_MOLECULE_GENERATOR));
    EXPECT_EQ(boxes.ShownIds(), (std::vector<UINT> {CMolGeneratorDlg::IDS_CLEAR_ALL, CZepView::kMsgDropPotentials}));
    ASSERT_EQ(Doc().GetSystem().m_spSupply.GetMolCount(), 0);
    ASSERT_NE(TableLibraries(Doc()), assigned);

    // Opened again and closed by OK or Cancel without a change: nothing is
    // asked, and Undo is as it was.
    for (UINT close : {UINT(IDOK), UINT(IDCANCEL)}) {
        boxes.Clear();
        OnModal<CMolGeneratorDlg>([close](CMolGeneratorDlg& d) {
            d.OnHeightKillFocus(); // the height field left as it shows
            Click(d, close);
        });
        ASSERT_TRUE(Frame().SendCommand(ID_MOLECULE_GENERATOR));
        EXPECT_TRUE(boxes.Shown().empty()) << close;
        Frame().UpdateCommands();
        EXPECT_TRUE(Frame().IsCommandEnabled(ID_EDIT_UNDO)) << close;
    }
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_UNDO));
    EXPECT_EQ(Doc().GetSystem().m_spSupply.GetMolCount(), 1);
    EXPECT_EQ(TableLibraries(Doc()), assigned);

    // An edit of the model before it stays undoable too.
    View().SelectAll();
    Frame().UpdateCommands();
    boxes.Answer(IDYES);
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_DELETE));
    OnModal<CMolGeneratorDlg>([](CMolGeneratorDlg& d) { Click(d, IDCANCEL); });
    ASSERT_TRUE(Frame().SendCommand(ID_MOLECULE_GENERATOR));
    Frame().UpdateCommands();
    ASSERT_TRUE(Frame().IsCommandEnabled(ID_EDIT_UNDO));
    ASSERT_TRUE(Frame().SendCommand(ID_EDIT_UNDO));
    EXPECT_EQ(Doc().GetSystem().GetAtomCount(), 9);
    EXPECT_EQ(TableLibraries(Doc()), assigned);
}

// The cell dialog closed by OK on the cell as it was changes nothing: the
// document stays unmodified and the undo list as it was.
TEST_F(MainWindowTest, TheCellDialogOkdWithoutAChangeLeavesTheDocumentAndTheUndo)
{
    Start();
    KesDbZep& sys = Doc().GetSystem();
    doc_test::FillWaterSystem(sys, 2);
    sys.a = 12.345678901234567;
    Doc().RebuildMolTypes(TRUE);
    Doc().UpdateAllViews(nullptr);
    Doc().SetModifiedFlag(FALSE);
    using velt::wd::CPropertyCellDlg;
    OnModal<CPropertyCellDlg>([](CPropertyCellDlg& d) { Click(d, IDOK); });
    const int undo = View().GetUndo()->GetCount();
    Frame().SendCommand(ID_VIEW_CELL_PROPERTY);
    EXPECT_EQ(TimesShown<CPropertyCellDlg>(), 1);
    EXPECT_FALSE(Doc().IsModified());
    EXPECT_EQ(View().GetUndo()->GetCount(), undo);
    EXPECT_EQ(sys.a, 12.345678901234567);
}

TEST_F(MainWindowTest, EveryRunCommandHasItsMenuItemAndHandlerInExpertMode)
{
    platform::RegistryStore().SetDword(kSettingsKey, "RunMode", 2);
    Start();
    ASSERT_EQ(Frame().GetCurrentMenuId(), IDR_MENU_EXPERT);
    for (UINT id : {ID_MD_OPTION, ID_RUN, ID_RUN_CHECK, ID_RUN_ESTIMATE, ID_RUN_TAKE_OVER, ID_RUN_BATCH, ID_RUN_STATUS,
                    ID_RUN_HISTORY, ID_PREPARE_RESTART, ID_TRAJECTORY_VIEWER, ID_MONITORING_VIEWER}) {
        EXPECT_TRUE(Frame().MenuHasItem(id)) << id;
        EXPECT_TRUE(app->Commands().Has(id)) << id;
    }
}

TEST_F(MainWindowTest, PreparingTheContinuationOfAFinishedRunSavesTheNewInput)
{
    platform::RegistryStore().SetDword(kSettingsKey, "RunMode", 2); // the menu that holds the command
    Start();
    doc_test::FillWaterSystem(Doc().GetSystem(), 3);
    Doc().RebuildMolTypes(TRUE);
    ASSERT_EQ(Doc().SaveAsInput(env.Path("melt.zep").c_str(), "melt"), 1);
    // A disabled command is refused.
    EXPECT_FALSE(Frame().SendCommand(ID_PREPARE_RESTART)) << "no outputs yet";
    env.WriteFile("melt.sts", "start\n");

    // The restart dialog proposes the next name; OK takes it.
    bool asked = false;
    const auto previous = platform::ui::SetModalDriver([&asked](CWnd& w) {
        asked = true;
        w.OnCommand(IDOK, 0);
    });
    EXPECT_TRUE(Frame().SendCommand(ID_PREPARE_RESTART));
    platform::ui::SetModalDriver(previous);
    EXPECT_TRUE(asked);
    EXPECT_EQ(Doc().GetZeputName(), "melt_rst001");
    EXPECT_EQ(Doc().GetPreviousName(), "melt");
    EXPECT_EQ(Doc().m_freshStart, 0);
    EXPECT_TRUE(std::filesystem::exists(env.Path("melt_rst001.zep")));
    EXPECT_EQ(Frame().GetPaneText(1), "Continuation");
    // The status bar says what the view shows: the system as built, not
    // where the run it goes on from ended.
    EXPECT_EQ(Frame().GetPaneText(0), "The view and density are as built, not where melt ended");
    // The window and the recent files name the new input.
    EXPECT_EQ(Frame().GetMainWindow()->windowTitle(), "melt_rst001 - Quillon");
    ASSERT_GE(app->GetRecentFiles()->GetCount(), 1);
    EXPECT_EQ((*app->GetRecentFiles())[0], env.Path("melt_rst001.zep"));
    // A note cut at the window's edge is whole in the tip.
    const QString note = Frame().GetPaneText(0).GetString();
    const auto labels = Frame().GetMainWindow()->statusBar()->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [&note](const QLabel* l) { return l->text() == note && l->toolTip() == note; }));

    // The note goes with the input that is a continuation: a fresh input
    // opened next has none, the continuation reopened has it again.
    app->OpenByExtension(env.Path("melt.zep").c_str());
    ASSERT_EQ(Doc().GetZeputName(), "melt");
    EXPECT_EQ(Frame().GetPaneText(1), "Fresh start");
    EXPECT_EQ(Frame().GetPaneText(0), "");
    app->OpenByExtension(env.Path("melt_rst001.zep").c_str());
    ASSERT_EQ(Doc().GetZeputName(), "melt_rst001");
    EXPECT_EQ(Frame().GetPaneText(0), "The view and density are as built, not where melt ended");
}

// The continuation step of Standard mode asks the run's status file, in a
// session that never showed the run's status.
TEST_F(MainWindowTest, TheNavigatorContinuesARunThatEndedNormallyInAnEarlierSession)
{
    Start();
    doc_test::FillWaterSystem(Doc().GetSystem(), 3);
    Doc().RebuildMolTypes(TRUE);
    ASSERT_EQ(Doc().SaveAsInput(env.Path("melt.zep").c_str(), "melt"), 1);
    env.WriteFile("melt.sts", std::string("MD run of melt\n") + CZepDoc::NormalEndMarker() + "\n");
    Restart();
    boxes.Clear();
    app->OpenByExtension(env.Path("melt.zep").c_str());
    ASSERT_EQ(Doc().GetZeputName(), "melt");
    Frame().UpdateCommands();
    ASSERT_TRUE(Frame().IsCommandEnabled(navi::kRestart));

    bool asked = false;
    const auto previous = platform::ui::SetModalDriver([&asked](CWnd& w) {
        asked = true;
        w.OnCommand(IDOK, 0);
    });
    Frame().SendCommand(navi::kRestart);
    platform::ui::SetModalDriver(previous);
    EXPECT_TRUE(boxes.ShownIds().empty()) << boxes.Shown()[0].text.GetString();
    EXPECT_TRUE(asked) << "the continuation dialog";
    EXPECT_EQ(Doc().GetZeputName(), "melt_rst001");
    EXPECT_TRUE(std::filesystem::exists(env.Path("melt_rst001.zep")));
}

TEST_F(MainWindowTest, ATrajectoryViewerThatCannotStartIsReported)
{
    Start();
    // The test's program folder holds no viewer.
    EXPECT_TRUE(Frame().SendCommand(ID_TRAJECTORY_VIEWER));
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {299});
    boxes.Clear();
    EXPECT_TRUE(Frame().SendCommand(ID_MONITORING_VIEWER));
    ASSERT_EQ(boxes.ShownIds(), std::vector<UINT> {299});
    EXPECT_NE(std::string(boxes.Shown()[0].text.GetString()).find("Gauge"), std::string::npos);
}

// ------------------------------------------------- what a new user meets

TEST_F(MainWindowTest, TheWindowStartsOnTheScreenAndComesBackAsItWasLeft)
{
    Start();
    QMainWindow* w = Frame().GetMainWindow();
    const QRect screen = w->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(w->frameGeometry())) << "frame at " << w->frameGeometry().x() << ","
                                                     << w->frameGeometry().y() << " size " << w->width() << "x"
                                                     << w->height();

    // Left smaller somewhere else, it comes back there.
    w->setGeometry(140, 120, 640, 480);
    platform::ui::PumpMessages();
    const QRect left = w->geometry();
    CloseWindow();
    Restart();
    EXPECT_EQ(Frame().GetMainWindow()->geometry(), left);
    EXPECT_FALSE(Frame().GetMainWindow()->isMaximized());

    // Left maximised, it comes back maximised.
    Frame().GetMainWindow()->showMaximized();
    platform::ui::PumpMessages();
    CloseWindow();
    Restart();
    EXPECT_TRUE(Frame().GetMainWindow()->isMaximized());

    // Left where no screen is (a screen that went away), it comes back on this one.
    Frame().GetMainWindow()->showNormal();
    Frame().GetMainWindow()->move(screen.right() + 3000, screen.bottom() + 3000);
    platform::ui::PumpMessages();
    CloseWindow();
    Restart();
    EXPECT_TRUE(screen.intersects(Frame().GetMainWindow()->frameGeometry()));
    Shot("13-window-placed");
}

// The title and the status bar follow the document; a file saved under a
// new name heads the recent files.
TEST_F(MainWindowTest, TitleStatusAndRecentFilesFollowTheDocument)
{
    Start();
    QMainWindow* w = Frame().GetMainWindow();
    EXPECT_EQ(w->windowTitle(), "Untitled - Quillon");
    doc_test::FillWaterSystem(Doc().GetSystem(), 2);
    View().CommitSystemChange(TRUE);
    // Unsaved work shows in the title.
    EXPECT_EQ(w->windowTitle(), "Untitled* - Quillon");
    const std::string argon = env.Path("argon.zep");
    ChooseInNextFileDialog(argon);
    ASSERT_TRUE(Frame().SendCommand(ID_FILE_SAVE_AS));
    EXPECT_EQ(Doc().GetPathName(), argon.c_str());
    EXPECT_EQ(w->windowTitle(), "argon - Quillon");
    EXPECT_EQ(Frame().GetPaneText(1), "Fresh start");
    ASSERT_EQ(app->GetRecentFiles()->GetCount(), 1);
    EXPECT_EQ((*app->GetRecentFiles())[0], argon);

    ASSERT_TRUE(Frame().SendCommand(ID_FILE_NEW));
    EXPECT_EQ(w->windowTitle(), "Untitled - Quillon");
    app->OpenByExtension(SaveWaterInput("melt.zep", 1).c_str());
    EXPECT_EQ(w->windowTitle(), "melt - Quillon");
    EXPECT_EQ(app->GetRecentFiles()->GetCount(), 2);
}

TEST_F(MainWindowTest, AFailedOpenKeepsTheDocumentAndSaysWhichFileAndWhere)
{
    Start();
    const std::string good = SaveWaterInput("good.zep", 2);
    app->OpenByExtension(good.c_str());
    ASSERT_EQ(Doc().GetPathName(), good.c_str());
    const std::string bytes = TempEnvironment::ReadFile(good);

    const struct {
        const char* name;
        std::string bytes;
        UINT message;
        const char* where;
    } broken[] = {
        {"damaged.zep", bytes.substr(0, bytes.size() / 2), CZepDoc::kMsgReadError, "damaged.zep"},
        {"noise.bdl", std::string("\x8f\x01\xfe z\x7f\n\xc3\x28\x11", 9), 204, "noise.bdl, line 1"},
    };
    for (const auto& b : broken) {
        boxes.Clear();
        app->OpenByExtension(env.WriteFile(b.name, b.bytes).c_str());
        ASSERT_EQ(boxes.ShownIds(), std::vector<UINT> {b.message}) << b.name;
        EXPECT_NE(boxes.Shown()[0].text.Find(b.where), -1) << boxes.Shown()[0].text.GetString();
        EXPECT_EQ(Doc().GetPathName(), good.c_str()) << b.name;
        EXPECT_EQ(Doc().GetSystem().GetAtomCount(), 6) << b.name;
        EXPECT_EQ(Frame().GetPaneText(2), "6 atoms") << b.name;
        EXPECT_FALSE(Doc().IsModified()) << b.name;
        EXPECT_EQ(Frame().GetMainWindow()->windowTitle(), "good - Quillon") << b.name;
    }
    EXPECT_EQ(app->GetRecentFiles()->GetCount(), 1);
}

namespace {

// A further view of the document whose next updates fail as memory running
// out would: the road of a large input whose views cannot be built.
class FailingView : public CDocumentView {
public:
    int failures = 0;
    void OnUpdate(CDocumentView*, std::intptr_t, void*) override
    {
        if (failures > 0) {
            --failures;
            throw std::bad_alloc();
        }
    }
};

// A child process that holds a mark on path, as another window of the user
// holds its input, until it is killed.
class OtherWindow {
public:
    explicit OtherWindow(const std::string& path)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            platform::FileInUseMark mark;
            const char ok = mark.Take(path) ? 1 : 0;
            (void)!::write(ready[1], &ok, 1);
            ::pause();
            ::_exit(0);
        }
        char ok = 0;
        if (m_pid > 0 && ::read(ready[0], &ok, 1) != 1)
            ok = 0;
        EXPECT_EQ(ok, 1) << "the other window's mark";
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~OtherWindow()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

private:
    pid_t m_pid = -1;
};

} // namespace

// An open is whole or nothing: when the views of the new input cannot be
// built, the edited input, its title, its view and its status bar stay as
// they were, and the box says why; a later open that can be shown is.
TEST_F(MainWindowTest, AnOpenWhoseViewsCannotBeBuiltLeavesTheEditedInput)
{
    Start();
    const std::string small = SaveWaterInput("small.zep", 2);
    const std::string large = SaveWaterInput("large.zep", 5);
    const std::string sim = WriteSim("argon.sim");
    app->OpenByExtension(small.c_str());
    Doc().SetTemperature(321.0);
    ASSERT_EQ(Frame().GetMainWindow()->windowTitle(), "small* - Quillon");
    FailingView failing;
    Doc().AddView(&failing);
    for (const std::string& other : {large, sim}) {
        testing_support::ExpectedCaughtFailures expected;
        failing.failures = 1;
        boxes.Clear();
        boxes.Answer(IDNO); // the changes of small are not to be saved
        platform::ui::GuardCommand([&] {
            app->OpenByExtension(other.c_str());
            return TRUE;
        });
        EXPECT_EQ(Frame().GetMainWindow()->windowTitle(), "small* - Quillon") << other;
        EXPECT_EQ(Doc().GetPathName(), small.c_str()) << other;
        EXPECT_TRUE(Doc().IsModified()) << other;
        EXPECT_DOUBLE_EQ(Doc().m_temperature, 321.0) << other;
        EXPECT_EQ(Doc().GetSystem().GetAtomCount(), 6) << other;
        EXPECT_EQ(View().GetModel()->GetMolList().size(), 2u) << other;
        EXPECT_EQ(Frame().GetPaneText(2), "6 atoms") << other;
        ASSERT_EQ(boxes.Shown().size(), 2u) << other;
        EXPECT_NE(boxes.Shown()[1].text.Find("there is not enough memory for it"), -1)
            << boxes.Shown()[1].text.GetString();
    }
    boxes.Answer(IDNO);
    app->OpenByExtension(large.c_str());
    EXPECT_EQ(Frame().GetMainWindow()->windowTitle(), "large - Quillon");
    EXPECT_EQ(View().GetModel()->GetMolList().size(), 5u);
    EXPECT_EQ(Frame().GetPaneText(2), "15 atoms");
    Doc().RemoveView(&failing);
}

// Two windows on one input: the second to open it is told; a save asks
// before it replaces what the other saved meanwhile (No keeps theirs and the
// changes here unsaved), and asks once per such change.
TEST_F(MainWindowTest, ASaveAsksBeforeItReplacesWhatAnotherWindowSaved)
{
    Start();
    const std::string path = SaveWaterInput("argon.zep", 2);
    {
        OtherWindow other(path);
        app->OpenByExtension(path.c_str());
        EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {IDS_OPEN_IN_OTHER_WINDOW});
    }
    boxes.Clear();
    app->OpenByExtension(path.c_str());
    EXPECT_TRUE(boxes.Shown().empty()) << "no other window holds it now";

    CZepDoc other;
    ASSERT_TRUE(other.OnOpenDocument(path.c_str()));
    other.SetTemperature(400.0);
    ASSERT_TRUE(other.OnSaveDocument(path.c_str()));
    const std::string theirs = TempEnvironment::ReadFile(path);

    Doc().SetTemperature(321.0);
    boxes.Answer(IDNO);
    Frame().SendCommand(ID_FILE_SAVE);
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {3302});
    EXPECT_EQ(TempEnvironment::ReadFile(path), theirs);
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(Frame().GetMainWindow()->windowTitle(), "argon* - Quillon");

    boxes.Clear();
    boxes.Answer(IDYES);
    Frame().SendCommand(ID_FILE_SAVE);
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {3302});
    EXPECT_FALSE(Doc().IsModified());
    CZepDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path.c_str()));
    EXPECT_DOUBLE_EQ(back.m_temperature, 321.0);

    boxes.Clear();
    Doc().SetTemperature(330.0);
    Frame().SendCommand(ID_FILE_SAVE);
    EXPECT_TRUE(boxes.Shown().empty()) << "its own last save is no other's change";
}

// The unsaved work kept at an end the user did not choose is offered at the
// next start; opened, its copy stays, so that a second end before a save
// (a kill) still finds it, and goes once the work is saved. A copy another
// window has open is not offered.
TEST_F(MainWindowTest, ARecoveredCopyStaysUntilItsWorkIsSaved)
{
    Start();
    const std::string path = SaveWaterInput("argon.zep", 2);
    app->OpenByExtension(path.c_str());
    Doc().SetTemperature(321.0);
    const std::vector<platform::RecoveryCopy> kept = platform::KeepUnsavedWork(qt->GetName());
    ASSERT_EQ(kept.size(), 1u);
    const std::string copy = env.Path("argon_recovered.zep");
    ASSERT_EQ(kept[0].copy, copy.c_str());

    for (int end = 0; end < 2; ++end) {
        app.reset(); // ended without its own end: killed
        boxes.Clear();
        boxes.Answer(IDYES);
        Start();
        ASSERT_EQ(boxes.ShownIds(), std::vector<UINT> {IDS_RECOVERY_OFFER}) << "end " << end;
        EXPECT_EQ(Doc().GetPathName(), path.c_str());
        EXPECT_TRUE(Doc().IsModified());
        EXPECT_DOUBLE_EQ(Doc().m_temperature, 321.0);
        EXPECT_TRUE(std::filesystem::exists(copy)) << "end " << end;
    }
    {
        OtherWindow other(copy);
        app.reset();
        boxes.Clear();
        Start();
        EXPECT_TRUE(boxes.Shown().empty()) << "the other window's copy";
    }
    app.reset();
    boxes.Answer(IDYES);
    Start();
    Frame().SendCommand(ID_FILE_SAVE);
    EXPECT_FALSE(Doc().IsModified());
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_TRUE(platform::KeptRecoveryCopies(qt->GetName()).empty());
}

// The offer says what each answer does; a deletion is a choice of its own,
// confirmed by a question whose default keeps the copy, so no single key at
// the offer deletes it. A copy only the temporary folder could take, in an
// end whose home was too full to record it, is offered at the next start
// too, with where it lies and that the system may empty that folder.
TEST_F(MainWindowTest, TheRecoveryOfferDeletesOnlyOnAConfirmedChoiceAndNamesACopyInTheTemporaryFolder)
{
    const std::string temp = env.Path("tmp");
    std::filesystem::create_directories(temp);
    const std::string savedTmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", temp.c_str(), 1);
    Start();
    const std::string path = SaveWaterInput("gone/argon.zep", 2);
    app->OpenByExtension(path.c_str());
    Doc().SetTemperature(321.0);
    // Neither the input's folder nor the Data folder takes the copy, nor
    // the settings store its record.
    std::filesystem::remove_all(env.Path("gone"));
    KesEnv::SetDir(KesEnv::DIR_PRV_DATA, env.Path("no-data").c_str());
    const std::string registry = platform::RegistryStore::DefaultPath();
    const std::string settings = TempEnvironment::ReadFile(registry);
    std::filesystem::remove(registry);
    std::filesystem::create_directories(registry);
    const std::vector<platform::RecoveryCopy> kept = platform::KeepUnsavedWork(qt->GetName());
    std::filesystem::remove_all(registry);
    ASSERT_TRUE(platform::WriteFileAtomically(registry, settings));
    ASSERT_EQ(kept.size(), 1u);
    const std::string copy = temp + "/argon_recovered.zep";
    ASSERT_EQ(kept[0].copy, copy.c_str());
    EXPECT_TRUE(kept[0].unrecorded.IsEmpty()) << kept[0].unrecorded.str();

    struct NextStart {
        std::vector<int> answers;
        std::vector<UINT> asked;
        bool kept;
    };
    const NextStart starts[] = {
        {{IDNO, IDNO}, {IDS_RECOVERY_OFFER, IDS_RECOVERY_DELETE_SURE}, true}, // Delete it..., then Keep it
        {{IDCANCEL}, {IDS_RECOVERY_OFFER}, true}, // Keep it for later
        {{IDNO, IDYES}, {IDS_RECOVERY_OFFER, IDS_RECOVERY_DELETE_SURE}, false}, // confirmed
        {{}, {}, false},
    };
    for (const NextStart& start : starts) {
        const std::string what = ::testing::PrintToString(start.answers);
        app.reset(); // ended without its own end
        boxes.Clear();
        for (int a : start.answers)
            boxes.Answer(a);
        Start();
        ASSERT_EQ(boxes.ShownIds(), start.asked) << what;
        EXPECT_EQ(std::filesystem::exists(copy), start.kept) << what;
        EXPECT_EQ(platform::KeptRecoveryCopies(qt->GetName()).size(), start.kept ? 1u : 0u) << what;
        if (start.asked.empty())
            continue;
        const platform::MessageBoxRequest& offer = boxes.Shown()[0];
        EXPECT_NE(offer.text.Find(copy.c_str()), -1) << offer.text.str();
        EXPECT_NE(offer.text.Find(platform::LoadResourceString(IDS_RECOVERY_IN_TEMP)), -1) << offer.text.str();
        EXPECT_EQ(offer.buttons, (std::vector<CString> {"&Open the copy", "&Delete it...", "&Keep it for later"}));
        if (start.asked.size() > 1) {
            const platform::MessageBoxRequest& sure = boxes.Shown()[1];
            EXPECT_NE(sure.text.Find(copy.c_str()), -1) << sure.text.str();
            EXPECT_EQ(platform::DefaultButton(sure.type), IDNO) << "its default keeps the copy";
            EXPECT_EQ(sure.buttons, (std::vector<CString> {"&Delete the copy", "&Keep it"}));
        }
    }
    if (savedTmp.empty())
        ::unsetenv("TMPDIR");
    else
        ::setenv("TMPDIR", savedTmp.c_str(), 1);
}

// A run that the program held as it ended without the user's choosing is
// said at the next start: stopped with a restart file, it can be continued
// from that step, and the box opens its input; stopped without one, it
// cannot; still going, or ended normally, nothing is said. Each is said once.
TEST_F(MainWindowTest, ARunHeldAtAnUnchosenEndIsToldAtTheNextStart)
{
    Start();
    const std::string program = qt->GetName();
    const std::string runs = env.Path("runs");
    for (const char* name : {"kept", "lost", "done"}) {
        SaveWaterInput(std::string("runs/") + name + ".zep", 1);
        env.WriteFile(std::string("runs/") + name + ".sim", "stored steps");
        HeldRunRecord::Record(program, runs.c_str(), name);
    }
    env.WriteFile("runs/kept.sts", "MD run of kept started.\nMD run cancelled at step 1234 of 5000.\n");
    RestartData rst;
    rst.stepsDone = 1234;
    const auto bytes = RestartFile::Write(rst, "kept");
    env.WriteFile("runs/kept.rst", std::string(bytes.begin(), bytes.end()));
    env.WriteFile("runs/lost.sts", "MD run of lost started.\n");
    env.WriteFile("runs/done.sts", std::string("MD run of done started.\n") + EngineFiles::kNormalEndMarker + "\n");

    app.reset();
    boxes.Clear();
    boxes.Answer(IDYES); // Open the input
    Start();
    ASSERT_EQ(boxes.ShownIds(), (std::vector<UINT> {HeldRunRecord::kMsgContinuable, HeldRunRecord::kMsgNotContinuable}));
    const platform::MessageBoxRequest& kept = boxes.Shown()[0];
    EXPECT_NE(kept.text.Find("The MD run kept in " + CString(runs.c_str())), -1) << kept.text.str();
    EXPECT_NE(kept.text.Find("step 1234"), -1) << kept.text.str();
    EXPECT_EQ(kept.buttons, (std::vector<CString> {"&Open the input", "&Not now"}));
    EXPECT_NE(boxes.Shown()[1].text.Find("The MD run lost in"), -1) << boxes.Shown()[1].text.str();
    EXPECT_EQ(Doc().GetPathName(), (runs + "/kept.zep").c_str()) << "the box opened its input";
    EXPECT_TRUE(platform::RecordedForNextStart(program, "Runs").empty());

    app.reset();
    boxes.Clear();
    Start();
    EXPECT_TRUE(boxes.Shown().empty()) << "said once";
}

// The Viewer button's menu takes its items' states under the command guard,
// as the menus do: a failing update is said, and the program goes on.
TEST_F(MainWindowTest, TheViewerButtonsMenuUpdatesUnderTheGuard)
{
    Start();
    QMenu* menu = nullptr;
    QToolBar* bar = Frame().GetBar(CMainFrame::BarNavi);
    for (QAction* a : bar->actions())
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a)); button && button->menu())
            menu = button->menu();
    ASSERT_NE(menu, nullptr);
    app->Commands().Add(ID_TRAJECTORY_VIEWER, [] {}, [](CCmdUI&) { throw std::runtime_error("the run files are gone"); });
    testing_support::ExpectedCaughtFailures expected;
    EXPECT_NO_THROW(Q_EMIT menu->aboutToShow());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.Find("could not be completed: the run files are gone"), -1);
}

TEST_F(MainWindowTest, RecentFilesShowTheWholeListByAbsolutePathAndDropAFileThatIsGone)
{
    platform::RegistryStore().SetDword(kSettingsKey, "MRUList", 6);
    Start();
    // An empty list: one disabled slot with the menu's own text.
    Frame().UpdateCommands();
    QAction* first = MenuAction(ID_FILE_MRU_FILE1);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isEnabled());
    EXPECT_EQ(first->text(), "Recent File");
    ASSERT_NE(MenuAction(ID_FILE_MRU_FILE1 + 1), nullptr);
    EXPECT_FALSE(MenuAction(ID_FILE_MRU_FILE1 + 1)->isVisible());

    // Seven inputs opened by relative paths: the six newest, absolute.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(env.Root());
    for (int i = 1; i <= 7; ++i) {
        const std::string name = "in" + std::to_string(i) + ".zep";
        SaveWaterInput(name, 1);
        app->OpenByExtension(name.c_str());
    }
    std::filesystem::current_path(before);
    EXPECT_EQ(Doc().GetPathName(), env.Path("in7.zep").c_str());
    Frame().UpdateCommands();
    for (int i = 0; i < 7; ++i) {
        QAction* slot = MenuAction(ID_FILE_MRU_FILE1 + static_cast<UINT>(i));
        ASSERT_NE(slot, nullptr) << i;
        EXPECT_EQ(slot->isVisible(), i < 6) << i;
        if (i < 6) {
            EXPECT_TRUE(slot->isEnabled()) << i;
            EXPECT_EQ(slot->text().toStdString(), std::to_string(i + 1) + " " + env.Path("in" + std::to_string(7 - i) + ".zep"));
        }
    }
    Shot("14-recent-files");

    // A file that is gone: a message, and it leaves the list; the open document stays.
    std::filesystem::remove(env.Path("in6.zep"));
    ASSERT_TRUE(Frame().SendCommand(ID_FILE_MRU_FILE1 + 1));
    ASSERT_EQ(boxes.ShownIds(), std::vector<UINT> {IDS_RECENT_FILE_GONE});
    EXPECT_NE(boxes.Shown()[0].text.Find(env.Path("in6.zep").c_str()), -1);
    EXPECT_EQ(app->GetRecentFiles()->GetCount(), 5);
    EXPECT_EQ((*app->GetRecentFiles())[1], env.Path("in5.zep"));
    EXPECT_EQ(Doc().GetPathName(), env.Path("in7.zep").c_str());
}

TEST_F(MainWindowTest, AFileDroppedOnTheWindowOpens)
{
    Start();
    const std::string path = SaveWaterInput("dropped.zep", 2);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    // Over the view, which takes only its own selections.
    QWidget* host = View().GetHost();
    const QPoint at = host->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(host, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(host, &drop);
    EXPECT_TRUE(drop.isAccepted());
    platform::ui::PumpMessages();
    EXPECT_EQ(Doc().GetPathName(), path.c_str());
    EXPECT_EQ(Doc().GetSystem().GetAtomCount(), 6);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(MainWindowTest, TheOpenDialogStartsInTheLastFolderAndLeavesNoCompletionListBehind)
{
    Start();
    const std::string path = SaveWaterInput("inputs/argon.zep", 2);
    const auto sameFolder = [](const CString& a, const std::string& b) {
        std::error_code ec;
        return std::filesystem::equivalent(a.GetString(), b, ec);
    };
    QPointer<QWidget> completions;
    OnModal<CFileDialog>([&](CFileDialog& d) {
        EXPECT_TRUE(sameFolder(d.GetFolderPath(), KesEnv::GetDir(KesEnv::DIR_PRV_DATA).GetString()))
            << d.GetFolderPath().GetString();
        auto* dialog = qobject_cast<QFileDialog*>(d.GetWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(QString::fromStdString(env.Path("inputs")));
        // The user types the start of the name and the completion offers it.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(name && name->completer());
        name->setText("arg");
        QCompleter* completer = name->completer();
        completer->setCompletionPrefix(QString::fromStdString(env.Path("inputs/arg")));
        for (int i = 0; i < 50 && !completer->popup()->isVisible(); ++i) {
            completer->complete();
            platform::ui::PumpMessages();
            platform::Sleep(20);
        }
        completions = completer->popup();
        EXPECT_TRUE(completions->isVisible()) << "no completion list to see";
        d.SetFileNameText(path.c_str());
        qobject_cast<QDialog*>(dialog)->accept();
    });
    ASSERT_TRUE(Frame().SendCommand(ID_FILE_OPEN));
    EXPECT_EQ(Doc().GetPathName(), path.c_str());
    EXPECT_FALSE(completions && completions->isVisible()) << "the completion list stayed on screen";

    // A whole path typed into the name field in the data folder: the next
    // opening, and the next start, show the file's folder.
    const std::string other = SaveWaterInput("others/neon.zep", 1);
    OnModal<CFileDialog>([&](CFileDialog& d) {
        EXPECT_TRUE(sameFolder(d.GetFolderPath(), env.Path("inputs"))) << d.GetFolderPath().GetString();
        auto* dialog = qobject_cast<QFileDialog*>(d.GetWidget());
        dialog->setDirectory(QString::fromStdString(KesEnv::GetDir(KesEnv::DIR_PRV_DATA).GetString()));
        // Typed as a user types it: the dialog itself stays in its folder.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(other));
        static_cast<QDialog*>(dialog)->accept();
    });
    ASSERT_TRUE(Frame().SendCommand(ID_FILE_OPEN));
    EXPECT_EQ(Doc().GetPathName(), other.c_str());
    for (bool restart : {false, true}) {
        if (restart)
            Restart();
        bool asked = false;
        OnModal<CFileDialog>([&](CFileDialog& d) {
            asked = true;
            EXPECT_TRUE(sameFolder(d.GetFolderPath(), env.Path("others"))) << d.GetFolderPath().GetString();
            // An empty name field, so what the user types is the whole name.
            auto* name = d.GetWidget()->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->text(), "");
            qobject_cast<QDialog*>(d.GetWidget())->reject();
        });
        ASSERT_TRUE(Frame().SendCommand(ID_FILE_OPEN));
        EXPECT_TRUE(asked) << restart;
    }
}

TEST_F(MainWindowTest, TheCellDialogOpensOnTheCellSoOneEdgeCanChangeAlone)
{
    Start();
    KesDbZep& sys = Doc().GetSystem();
    doc_test::FillWaterSystem(sys, 2);
    sys.a = 12.0, sys.b = 13.0, sys.c = 14.0, sys.alpha = 90.0, sys.beta = 95.0, sys.gamma = 100.0;
    Doc().RebuildMolTypes(TRUE);
    Doc().UpdateAllViews(nullptr);
    using velt::wd::CPropertyCellDlg;
    OnModal<CPropertyCellDlg>([](CPropertyCellDlg& d) {
        const std::pair<UINT, double> shown[] = {{CPropertyCellDlg::IDC_A, 12.0},    {CPropertyCellDlg::IDC_B, 13.0},
                                                 {CPropertyCellDlg::IDC_C, 14.0},    {CPropertyCellDlg::IDC_ALPHA, 90.0},
                                                 {CPropertyCellDlg::IDC_BETA, 95.0}, {CPropertyCellDlg::IDC_GAMMA, 100.0}};
        for (const auto& [id, value] : shown)
            EXPECT_DOUBLE_EQ(std::atof(d.GetDlgItemText(id).GetString()), value) << id;
        d.SetDlgItemText(CPropertyCellDlg::IDC_A, "15");
        Click(d, IDOK);
    });
    ASSERT_TRUE(Frame().SendCommand(ID_VIEW_CELL_PROPERTY));
    EXPECT_EQ(TimesShown<CPropertyCellDlg>(), 1);
    EXPECT_DOUBLE_EQ(sys.a, 15.0);
    EXPECT_DOUBLE_EQ(sys.b, 13.0);
    EXPECT_DOUBLE_EQ(sys.gamma, 100.0);
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_TRUE(boxes.Shown().empty());
}

// Standard mode, the default, reaches the mouse's viewing modes from its bar
// and its menu: a drag after Rotate turns the view.
TEST_F(MainWindowTest, StandardModeReachesTheViewingModesFromItsBarAndMenu)
{
    Start();
    ASSERT_EQ(Frame().GetCurrentMenuId(), IDR_MENU_STANDARD);
    for (UINT id : {ID_VIEW_SELECT, ID_VIEW_ROTATE_F, ID_VIEW_MOVE_F, ID_VIEW_SCALE, ID_VIEW_RESET})
        EXPECT_TRUE(Frame().MenuHasItem(id)) << id;
    doc_test::FillWaterSystem(Doc().GetSystem(), 3);
    Doc().RebuildMolTypes(TRUE);
    Doc().UpdateAllViews(nullptr);

    QToolBar* bar = Frame().GetBar(CMainFrame::BarWizard1);
    ASSERT_TRUE(Frame().IsBarVisible(CMainFrame::BarWizard1));
    QAction* rotate = nullptr;
    for (QAction* a : bar->actions())
        if (a->data().toUInt() == ID_VIEW_ROTATE_F)
            rotate = a;
    ASSERT_NE(rotate, nullptr) << "no rotation button in Standard mode";
    EXPECT_FALSE(rotate->text().isEmpty());
    // In sight at the first start's size, not folded away behind the bar's end.
    platform::ui::PumpMessages();
    ASSERT_NE(bar->widgetForAction(rotate), nullptr);
    EXPECT_TRUE(bar->widgetForAction(rotate)->isVisible()) << "the rotation button is folded away";
    rotate->trigger();
    Frame().UpdateCommands();
    EXPECT_TRUE(rotate->isChecked());
    EXPECT_FALSE(Frame().IsCommandChecked(ID_VIEW_SELECT));
    Shot("15-standard-bar");

    platform::ui::GlHost* host = View().GetHost();
    const QImage before = host->RenderImage();
    DragAcross(host, 100, 20, 4);
    EXPECT_NE(host->RenderImage(), before) << "the drag did not turn the view";
    EXPECT_FALSE(Doc().IsModified());
}

// A new user's road through the main window with a picture of each step,
// for a look by eye: run with VELT_WALKTHROUGH_DIR set to a folder.
TEST_F(MainWindowTest, NewUserWalkThroughWithPictures)
{
    const auto shot = WalkThroughShooter();
    if (!shot)
        GTEST_SKIP() << "VELT_WALKTHROUGH_DIR is not set";
    // A menu of the menu bar, opened as a click on its title opens it.
    const auto showMenu = [&](const char* title, const char* what) {
        for (QAction* a : Frame().GetMainWindow()->menuBar()->actions())
            if (a->menu() && a->text().remove('&') == title) {
                Frame().GetMainWindow()->menuBar()->setActiveAction(a);
                shot(what);
                a->menu()->hide();
                Frame().GetMainWindow()->menuBar()->setActiveAction(nullptr);
            }
    };

    Start();
    shot("start");
    showMenu("File", "file-menu-no-recent-files");
    showMenu("Edit", "edit-menu-empty-system");

    const std::string argon = SaveWaterInput("inputs/water.zep", 4);
    OnModal<CFileDialog>([&](CFileDialog& d) {
        shot("open-dialog");
        d.SetFileNameText(argon.c_str());
        qobject_cast<QDialog*>(d.GetWidget())->accept();
    });
    Frame().SendCommand(ID_FILE_OPEN);
    Frame().SendCommand(ID_STYLE_SOLID);
    shot("opened");
    showMenu("File", "file-menu-recent-file");

    // The viewing modes of Standard mode: rotate, then drag.
    Frame().SendCommand(ID_VIEW_ROTATE_F);
    DragAcross(View().GetHost(), 120, 48, 6);
    Frame().UpdateCommands();
    shot("rotated-by-drag");

    // The cell dialog on the cell; the MD sheet with stepping that does not fit yet.
    OnModal<velt::wd::CPropertyCellDlg>([&](velt::wd::CPropertyCellDlg& d) {
        shot("cell-dialog");
        Click(d, IDCANCEL);
    });
    Frame().SendCommand(ID_VIEW_CELL_PROPERTY);
    OnModal<CMdOptionDlg>([&](CMdOptionDlg& s) {
        CMdOptionGenPg& g = s.GetGeneralPage();
        g.SetDlgItemText(CMdOptionGenPg::IDC_INTERVAL, "7");
        shot("md-sheet-interval-does-not-fit");
        g.SetDlgItemText(CMdOptionGenPg::IDC_FIRST, "13");
        shot("md-sheet-first-step-fits-it");
        s.PressButton(IDCANCEL);
    });
    Frame().SendCommand(ID_MD_OPTION);
    for (const auto& b : boxes.Shown())
        std::printf("message: %u %s\n", b.stringId, b.text.GetString());
}

// The welcome dialog: a mode button sets the run mode, any way out keeps the
// hide-at-start check; it shows at start only while the setting is 1.
TEST_F(MainWindowTest, TheWelcomeDialogSetsTheModeAndKeepsItsCheckHoweverItCloses)
{
    Start();
    struct Case {
        UINT button;
        bool tick;
        int runMode;
        int showWelcome; // -1: not written
    };
    const Case cases[] = {
        {CWelcomeDlg::IDC_EXPERT, false, 2, -1},
        {CWelcomeDlg::IDC_STANDARD, true, 1, 0},
        {IDCANCEL, true, 1, 1}, // the check ticked back off, the mode kept
        {CWelcomeDlg::IDC_EXPERT, false, 2, -1},
    };
    platform::RegistryStore store;
    for (const Case& c : cases) {
        store.DeleteValue(kSettingsKey, "ShowWelcomeDlg");
        if (&c == &cases[2])
            AppProfile().WriteProfileInt(kSettings, kShowWelcome, 0);
        CString caption, preview;
        OnModal<CWelcomeDlg>([&](CWelcomeDlg& d) {
            caption = d.GetWidget()->windowTitle().toStdString().c_str();
            d.ShowPreview(CWelcomeDlg::IDC_EXPERT);
            preview = d.GetPreviewPath();
            if (c.tick)
                Click(d, CWelcomeDlg::IDC_HIDE_AT_START);
            Click(d, c.button);
        });
        ASSERT_TRUE(Frame().SendCommand(ID_WELCOME));
        EXPECT_EQ(caption, "Welcome to Quillon");
        EXPECT_TRUE(preview.Right(10) == "Expert.bmp") << preview.GetString();
        EXPECT_EQ(app->m_nRunMode, c.runMode) << "button " << c.button;
        EXPECT_EQ(ReadDword("RunMode", 0), c.runMode) << "button " << c.button;
        EXPECT_EQ(ReadDword("ShowWelcomeDlg", -1), c.showWelcome) << "button " << c.button;
        EXPECT_EQ(Frame().GetCurrentMenuId(), c.runMode == 1 ? IDR_MENU_STANDARD : IDR_MENU_EXPERT);
    }

    // At start only while the setting is 1.
    OnModal<CWelcomeDlg>([](CWelcomeDlg& d) { Click(d, IDCANCEL); });
    AppProfile().WriteProfileInt(kSettings, kShowWelcome, 1);
    dialogsShown.clear();
    Restart();
    EXPECT_EQ(std::count(shownAtStart.begin(), shownAtStart.end(), std::type_index(typeid(CWelcomeDlg))), 1);
    AppProfile().WriteProfileInt(kSettings, kShowWelcome, 0);
    Restart();
    EXPECT_EQ(std::count(shownAtStart.begin(), shownAtStart.end(), std::type_index(typeid(CWelcomeDlg))), 0);
}

// The splash: shown at start with the shipped picture, gone at the first key
// or mouse press, which it swallows; without its picture there is none.
TEST_F(MainWindowTest, TheSplashTakesTheFirstKeyOrClickAndIsGone)
{
    Start();
    CSplashWnd::DestroyShown();
    ASSERT_EQ(CSplashWnd::Shown(), nullptr);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QMouseEvent frameClick(QEvent::NonClientAreaMouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::MiddleButton,
                           Qt::MiddleButton, Qt::NoModifier);
    QEvent paint(QEvent::UpdateRequest);
    for (QEvent* press : std::initializer_list<QEvent*> {&key, &click, &frameClick}) {
        CSplashWnd::SetBitmapName("Quillon");
        CSplashWnd::EnableSplashScreen(TRUE);
        CSplashWnd::ShowSplashScreen(nullptr);
        ASSERT_NE(CSplashWnd::Shown(), nullptr);
        EXPECT_EQ(CSplashWnd::Shown()->GetWidget()->size(), QSize(420, 240));
        // The splash, and it alone, says that the program is starting.
        const auto* label = qobject_cast<QLabel*>(CSplashWnd::Shown()->GetWidget());
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(HasTextInTheStartingBand(label->pixmap().toImage()));
        EXPECT_FALSE(CSplashWnd::PreTranslateAppMessage(&paint));
        EXPECT_TRUE(CSplashWnd::PreTranslateAppMessage(press)) << press->type();
        EXPECT_EQ(CSplashWnd::Shown(), nullptr);
        EXPECT_FALSE(CSplashWnd::PreTranslateAppMessage(press)) << "a second press passes";
        platform::ui::PumpMessages();
    }
    EXPECT_EQ(CSplashWnd::kShowMilliseconds, 3000);
    CSplashWnd::SetBitmapName("NoSuchPicture");
    CSplashWnd::ShowSplashScreen(nullptr);
    EXPECT_EQ(CSplashWnd::Shown(), nullptr);
    CSplashWnd::EnableSplashScreen(FALSE);
    CSplashWnd::SetBitmapName("Quillon");
    CSplashWnd::ShowSplashScreen(nullptr);
    EXPECT_EQ(CSplashWnd::Shown(), nullptr) << "disabled";
}

// The first start asks where the private folder goes: only an absolute path
// is taken (a relative one with message 500, an empty one silently), the
// tree is made there; cancelled, the program ends without a window.
TEST_F(MainWindowTest, TheFirstStartAsksForThePrivateFolderAndTakesOnlyAnAbsolutePath)
{
    const std::string mine = env.Path("my velt");
    KesEnv::RegPrivateEnv("");
    CString proposed;
    std::vector<int> accepted;
    OnModal<velt::wd::CSuperDlgDlg>([&](velt::wd::CSuperDlgDlg& d) {
        auto* page = dynamic_cast<CCreateEnvPg*>(d.GetPage());
        ASSERT_NE(page, nullptr);
        proposed = page->GetDlgItemText(CCreateEnvPg::IDC_FOLDER);
        EXPECT_EQ(page->GetDlgItemText(1177), KesEnv::GetDefaultDirName(KesEnv::DIR_PRV_DATA));
        EXPECT_EQ(page->GetDlgItemText(1185), KesEnv::GetDefaultDirName(KesEnv::DIR_PRV_MATERIALS));
        for (const char* text : {"my velt", "", "./velt"}) {
            page->SetDlgItemText(CCreateEnvPg::IDC_FOLDER, text);
            accepted.push_back(page->UpdateDataEx(TRUE));
        }
        page->SetDlgItemText(CCreateEnvPg::IDC_FOLDER, mine.c_str());
        d.OnOK();
    });
    app = std::make_unique<CZepApp>();
    ASSERT_TRUE(app->InitInstance({}).run);
    EXPECT_EQ(proposed, KesEnv::GetDefaultPrivateDir());
    EXPECT_EQ(accepted, (std::vector<int> {0, 0, 0}));
    EXPECT_EQ(boxes.ShownIds(), (std::vector<UINT> {500, 500}));
    CString folder;
    KesEnv::DIRSTATUS status = KesEnv::DIR_OK;
    KesEnv::GetPrivateEnv(folder, status);
    EXPECT_EQ(status, KesEnv::DIR_OK);
    EXPECT_EQ(folder, mine.c_str());
    EXPECT_TRUE(std::filesystem::is_directory(mine + "/" + KesEnv::GetDefaultDirName(KesEnv::DIR_PRV_DATA).str()));
    app->ExitInstance();
    app.reset();

    // The registered folder gone: it is proposed again. Cancelled: no window.
    std::filesystem::remove_all(mine);
    OnModal<velt::wd::CSuperDlgDlg>([&](velt::wd::CSuperDlgDlg& d) {
        proposed = d.GetPage()->GetDlgItemText(CCreateEnvPg::IDC_FOLDER);
        d.EndDialog(IDCANCEL);
    });
    app = std::make_unique<CZepApp>();
    const StartResult r = app->InitInstance({});
    EXPECT_FALSE(r.run);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    EXPECT_EQ(proposed, mine.c_str());
    EXPECT_FALSE(std::filesystem::exists(mine));
    EXPECT_EQ(ProposedPrivateFolder(KesEnv::DIR_NOT_SET, "", TRUE),
              (std::filesystem::path(KesEnv::GetDefaultPrivateDir().str()).parent_path() / "BVQL").string().c_str());
    app.reset();
}

// The Vesca page comes only with the package; its folder must be an
// existing folder, and the colours go into the package's settings file.
TEST_F(MainWindowTest, TheVescaPageTakesAFolderAndExportsTheViewColours)
{
    Start();
    bool hadPage = true;
    OnModal<CToolOptionDlg>([&](CToolOptionDlg& sheet) {
        hadPage = sheet.GetVescaPage() != nullptr;
        sheet.PressButton(IDCANCEL);
    });
    ASSERT_TRUE(Frame().SendCommand(ID_TOOL_OPTION));
    EXPECT_FALSE(hadPage) << "no package, no page";

    const std::string vesca = env.Path("vesca");
    std::filesystem::create_directories(vesca);
    env.WriteFile("vesca/vesca.ini", "[3DDLPView]\nSpecialColors0=1\n");
    env.WriteFile("afile", "x");
    app->m_strVescaExe = (vesca + "/vesca.exe").c_str();
    bool refusedFile = false, refusedMissing = false;
    OnModal<CToolOptionDlg>([&](CToolOptionDlg& sheet) {
        CToolOptionVescaPg* page = sheet.GetVescaPage();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(sheet.SetActivePage(2));
        for (auto [text, refused] : {std::pair {env.Path("afile"), &refusedFile},
                                     std::pair {env.Path("nothing"), &refusedMissing}}) {
            page->SetDlgItemText(CToolOptionVescaPg::IDC_FOLDER, text.c_str());
            page->OnCommand(CToolOptionVescaPg::IDC_FOLDER, EN_CHANGE);
            page->UpdateData(TRUE);
            *refused = !page->OnApply();
        }
        page->SetDlgItemText(CToolOptionVescaPg::IDC_FOLDER, vesca.c_str());
        page->OnCommand(CToolOptionVescaPg::IDC_FOLDER, EN_CHANGE);
        sheet.PressButton(IDOK);
    });
    ASSERT_TRUE(Frame().SendCommand(ID_TOOL_OPTION));
    EXPECT_TRUE(refusedFile);
    EXPECT_TRUE(refusedMissing);
    ASSERT_EQ(boxes.Shown().size(), 1u) << "only the file is named";
    EXPECT_NE(boxes.Shown()[0].text.Find("afile is a file"), -1) << boxes.Shown()[0].text.GetString();
    CString folder;
    KesEnv::DIRSTATUS status = KesEnv::DIR_OK;
    KesEnv::GetVescaEnv(folder, status);
    EXPECT_EQ(folder, vesca.c_str());

    boxes.Answer(IDYES);
    OnModal<CToolOptionDlg>([&](CToolOptionDlg& sheet) {
        ASSERT_TRUE(sheet.SetActivePage(2));
        Click(*sheet.GetVescaPage(), CToolOptionVescaPg::IDC_EXPORT);
        sheet.PressButton(IDCANCEL);
    });
    ASSERT_TRUE(Frame().SendCommand(ID_TOOL_OPTION));
    const auto* renderer = View().GetRenderer();
    const std::string ini = vesca + "/vesca.ini";
    EXPECT_EQ(platform::GetPrivateProfileInt("3DDLPView", "SpecialColors0", -1, ini.c_str()),
              static_cast<UINT>(renderer->GetForegroundColor().GetRgb()));
    EXPECT_EQ(platform::GetPrivateProfileInt("3DDLPView", "SpecialColors1", -1, ini.c_str()),
              static_cast<UINT>(renderer->GetBackgroundColor().GetRgb()));
}

// The property bar's cell page: a new cell keeps each molecule's shape and
// the fractional place of its centre; a density eight times the stored one
// halves the lengths; a continuation input shows everything read-only and
// applies nothing.
TEST_F(MainWindowTest, ThePropertyBarsCellPageKeepsMoleculesWholeAndRefusesAContinuation)
{
    Start();
    KesDbMolCrystal& sys = Doc().GetSystem();
    sys.a = sys.b = sys.c = 10.0;
    sys.alpha = sys.beta = sys.gamma = 90.0;
    // A 1.2 Å diatomic centred at (0.3, 0.4, 0.5), along (1, 1, 0).
    const double h = 0.6 / std::sqrt(2.0) / 10.0;
    auto* n2 = new KesDbMolecule("N2");
    n2->AppendAtom(doc_test::Atom("N   ", 0.3 - h, 0.4 - h, 0.5, 14.007, 0.0));
    n2->AppendAtom(doc_test::Atom("N   ", 0.3 + h, 0.4 + h, 0.5, 14.007, 0.0));
    n2->AppendBond(new velt::db::DbBondV("3 ", 1, 2));
    n2->UpdateAtomTypeList();
    n2->UpdateBondTypeList();
    sys.AppendMol(n2);
    sys.UpdateMolTypeList();
    Doc().RebuildMolTypes(TRUE);
    Doc().UpdateAllViews(nullptr);
    platform::ui::PumpMessages();

    CPropDialogBar* bar = Frame().GetPropDialogBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetCurSel(), CPropDialogBar::kTabCell);
    CPropCellPg& cell = bar->GetCellPage();
    EXPECT_EQ(cell.GetDlgItemText(CPropCellPg::IDC_A), "10.000000");
    EXPECT_EQ(cell.GetDlgItemText(CPropCellPg::IDC_GAMMA), "90.0000");
    const char* typed[] = {"12", "9", "11", "80", "95", "100"};
    for (int i = 0; i < 6; ++i)
        cell.SetDlgItemText(CPropCellPg::kEdits[i], typed[i]);
    Click(cell, CPropCellPg::IDC_APPLY_CELL);
    EXPECT_EQ(sys.a, 12.0);
    EXPECT_EQ(sys.gamma, 100.0);
    EXPECT_TRUE(Doc().IsModified());
    const auto* mol = sys.GetMolAt(0);
    double hm[3][3];
    ASSERT_TRUE(sys.GetHmatrix(hm));
    std::vector<Vertex3D> at;
    for (POSITION pos = mol->GetAtomHeadPosition(); pos;)
        at.push_back(mol->GetAtomNext(pos)->position);
    ASSERT_EQ(at.size(), 2u);
    const Vertex3D d = (at[1] - at[0]).Transform(hm);
    EXPECT_NEAR(d.GetAbsolute(), 1.2, 1e-9);
    EXPECT_NEAR((at[0].x + at[1].x) / 2, 0.3, 1e-12);
    EXPECT_NEAR((at[0].y + at[1].y) / 2, 0.4, 1e-12);
    EXPECT_NEAR((at[0].z + at[1].z) / 2, 0.5, 1e-12);

    // Density 1.0 applied as 8.0.
    cell.ShowValues(10.0, 12.0, 14.0, 90.0, 90.0, 90.0, 1.0);
    cell.SetDlgItemText(CPropCellPg::IDC_DENSITY, "8.0");
    Click(cell, CPropCellPg::IDC_APPLY_DENSITY);
    EXPECT_NEAR(sys.a, 5.0, 1e-12);
    EXPECT_NEAR(sys.b, 6.0, 1e-12);
    EXPECT_NEAR(sys.c, 7.0, 1e-12);
    // A density of 0 is refused with the checker's message.
    cell.SetDlgItemText(CPropCellPg::IDC_DENSITY, "0");
    Click(cell, CPropCellPg::IDC_APPLY_DENSITY);
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NEAR(sys.a, 5.0, 1e-12);

    // A continuation input.
    Doc().m_freshStart = 0;
    bar->Refresh();
    for (UINT id : CPropCellPg::kEdits)
        EXPECT_TRUE(qobject_cast<QLineEdit*>(cell.GetDlgItem(id)->GetWidget())->isReadOnly()) << id;
    cell.SetDlgItemText(CPropCellPg::IDC_A, "20");
    Click(cell, CPropCellPg::IDC_APPLY_CELL);
    cell.SetDlgItemText(CPropCellPg::IDC_DENSITY, "2");
    Click(cell, CPropCellPg::IDC_APPLY_DENSITY);
    EXPECT_NEAR(sys.a, 5.0, 1e-12);

    // The component page shows the selection; with none, no position.
    bar->SelectTab(CPropDialogBar::kTabComponent);
    bar->OnSelChange();
    EXPECT_FALSE(bar->GetCompPage().GetDlgItem(CPropCompPg::IDC_X)->IsWindowEnabled());

    // The list page lists the components when shown, and again after a
    // redraw once the system holds another.
    bar->SelectTab(CPropDialogBar::kTabList);
    bar->OnSelChange();
    ASSERT_NE(bar->GetListPage(), nullptr);
    EXPECT_EQ(bar->GetListPage()->GetLines().GetCount(), 1);
    auto* ar = new KesDbMolecule("Ar");
    ar->AppendAtom(doc_test::Atom("Ar  ", 0.1, 0.1, 0.1, 39.948, 0.0));
    ar->UpdateAtomTypeList();
    sys.AppendMol(ar);
    bar->Refresh();
    EXPECT_EQ(bar->GetListPage()->GetLines().GetCount(), 2);
}

// Pictures of a fluid of free argon atoms before and after the property
// bar's density was doubled (skipped unless a picture folder is set).
TEST_F(MainWindowTest, DensityFromThePropertyBarWalkThroughWithPictures)
{
    const char* dir = std::getenv("VELT_WALKTHROUGH_DIR");
    if (!dir || !*dir)
        GTEST_SKIP() << "VELT_WALKTHROUGH_DIR is not set";
    Start();
    KesDbMolCrystal& sys = Doc().GetSystem();
    sys.a = sys.b = sys.c = 20.0;
    sys.alpha = sys.beta = sys.gamma = 90.0;
    auto* ar = new KesDbMolecule("Ar");
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                ar->AppendAtom(doc_test::Atom("Ar  ", 0.125 + 0.25 * i + 0.03 * ((j + k) % 3),
                                              0.125 + 0.25 * j, 0.125 + 0.25 * k, 39.948, 0.0));
    ar->UpdateAtomTypeList();
    sys.AppendMol(ar);
    sys.UpdateMolTypeList();
    Doc().RebuildMolTypes(TRUE);
    Doc().UpdateAllViews(nullptr);
    platform::ui::PumpMessages();
    int step = 0;
    auto shot = [&](const char* what) {
        platform::ui::PumpMessages();
        char name[32];
        std::snprintf(name, sizeof name, "density-%02d-", ++step);
        Frame().GetMainWindow()->grab().save(QString::fromStdString(std::string(dir) + "/" + name + what + ".png"));
    };
    shot("argon-fluid");
    CPropDialogBar* bar = Frame().GetPropDialogBar();
    ASSERT_NE(bar, nullptr);
    CPropCellPg& cell = bar->GetCellPage();
    const double density = sys.GetDensity() * 1e24;
    CString text;
    text.Format("%f", 2 * density);
    cell.SetDlgItemText(CPropCellPg::IDC_DENSITY, text);
    Click(cell, CPropCellPg::IDC_APPLY_DENSITY);
    EXPECT_NEAR(sys.a, 20.0 / std::cbrt(2.0), 1e-4);
    shot("density-doubled");
}

// A new cell from the property bar scales a fluid of free atoms with the
// cell: halving the edges (density times eight) halves every distance
// between free atoms, periodic images included, while a bonded molecule
// keeps its bond length. One undo takes it all back.
TEST(PropertyBarRules, ANewCellScalesFreeAtomsAndKeepsMoleculesWhole)
{
    KesDbMolCrystal sys;
    sys.a = sys.b = sys.c = 10.0;
    sys.alpha = sys.beta = sys.gamma = 90.0;
    const Vertex3D argon[] = {{0.1, 0.5, 0.5}, {0.55, 0.5, 0.5}, {0.3, 0.2, 0.8}, {0.95, 0.9, 0.05}};
    auto* ar = new KesDbMolecule("Ar");
    for (const Vertex3D& p : argon)
        ar->AppendAtom(doc_test::Atom("Ar  ", p.x, p.y, p.z, 39.948, 0.0));
    ar->UpdateAtomTypeList();
    sys.AppendMol(ar);
    auto* n2 = new KesDbMolecule("N2");
    n2->AppendAtom(doc_test::Atom("N   ", 0.25, 0.7, 0.3, 14.007, 0.0));
    n2->AppendAtom(doc_test::Atom("N   ", 0.37, 0.7, 0.3, 14.007, 0.0));
    n2->AppendBond(new DbBondV("3 ", 1, 2));
    n2->UpdateAtomTypeList();
    n2->UpdateBondTypeList();
    sys.AppendMol(n2);
    sys.UpdateMolTypeList();
    velt::gc::GcMolCrystal model(&sys, Color4V(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, velt::gc::GcComp::SHAPE_0,
                                 velt::gc::GcComp::STYLE_SKELETON, 0, 0);
    velt::gc::UndoGcList undo;

    // Nearest-image Cartesian distance in a cubic cell of edge L.
    auto distance = [](const Vertex3D& p, const Vertex3D& q, double L) {
        Vertex3D d = p - q;
        for (double* x : {&d.x, &d.y, &d.z})
            *x = (*x - std::round(*x)) * L;
        return d.GetAbsolute();
    };
    auto positions = [&](int m) {
        std::vector<Vertex3D> at;
        for (int i = 0; i < sys.GetMolAt(m)->GetAtomCount(); ++i)
            at.push_back(sys.GetMolAt(m)->GetAtomAt(i)->position);
        return at;
    };
    const std::vector<Vertex3D> before = positions(0);

    ASSERT_TRUE(ApplyCellToModel(model, &undo, 5.0, 5.0, 5.0, 90.0, 90.0, 90.0));
    const std::vector<Vertex3D> after = positions(0);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        for (size_t j = i + 1; j < before.size(); ++j)
            EXPECT_NEAR(distance(after[i], after[j], 5.0), 0.5 * distance(before[i], before[j], 10.0), 1e-9)
                << "argon " << i << " and " << j;
    const std::vector<Vertex3D> n = positions(1);
    EXPECT_NEAR(distance(n[0], n[1], 5.0), 1.2, 1e-9);
    EXPECT_NEAR((n[0].x + n[1].x) / 2, 0.31, 1e-12);

    undo.Undo();
    EXPECT_EQ(sys.a, 10.0);
    const std::vector<Vertex3D> back = positions(0);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR((back[i] - before[i]).GetAbsolute(), 0.0, 1e-12) << "argon " << i;
    undo.ClearList();
}

TEST(PropertyBarRules, TheComponentPageStatesFollowTheSelection)
{
    using P = CPropCompPg;
    struct Case {
        int atoms, molecules, readOnly;
        int coord, orient, mass;
    };
    const Case cases[] = {
        {0, 0, 0, P::kDisabled, P::kDisabled, P::kDisabled},
        {1, 0, 0, P::kEditable, P::kDisabled, P::kReadOnly},
        {0, 1, 0, P::kEditable, P::kEditable, P::kDisabled},
        {0, 2, 0, P::kDisabled, P::kEditable, P::kDisabled},
        {1, 1, 0, P::kDisabled, P::kEditable, P::kReadOnly},
        {1, 0, 1, P::kReadOnly, P::kDisabled, P::kReadOnly},
        {0, 1, 1, P::kReadOnly, P::kReadOnly, P::kDisabled},
        {0, 2, 1, P::kDisabled, P::kDisabled, P::kDisabled},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(P::CoordStatus(c.atoms, c.molecules, c.readOnly), c.coord) << c.atoms << c.molecules << c.readOnly;
        EXPECT_EQ(P::OrientStatus(c.molecules, c.readOnly), c.orient) << c.atoms << c.molecules << c.readOnly;
        EXPECT_EQ(P::MassStatus(c.atoms), c.mass) << c.atoms << c.molecules << c.readOnly;
    }
    EXPECT_DOUBLE_EQ(DensityScale(1.0, 8.0), 0.5);
}

namespace {

// A walk by real X input: the script, given the program folder and its
// arguments, run to its end; what it printed, and how it ended (77: the X
// tools it needs are missing).
struct XWalk {
    int status = -1;
    std::string log;
    bool Skipped() const { return WIFEXITED(status) && WEXITSTATUS(status) == 77; }
    bool EndedWell() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// A box of SPC/E water given its potentials by the shipped rules, saved as
// water.zep below the root; empty when it got none.
std::string SaveWaterWithPotentials(const TempEnvironment& env)
{
    velt::db::KesEnv::SetDir(velt::db::KesEnv::DIR_POTLIB, VELT_SHIPPED_POTLIB);
    CZepDoc built;
    doc_test::FillSpceWaterBox(built.GetSystem(), 3, 9.3);
    built.RebuildMolTypes(TRUE);
    velt::ff::AssignAllPotentials(built);
    velt::ff::ApplyPriorityRules(built, {0}, TRUE);
    velt::ff::ApplyPriorityRules(built, {0}, FALSE);
    velt::db::KesEnv::ResetToDefaults();
    const std::string water = env.Path("water.zep");
    if (built.HasNoPotentials() || !built.OnSaveDocument(water.c_str()))
        return {};
    return water;
}

// argon.zep in the test's root: 32 argon atoms given their potentials by
// the shipped rules, NVT at 90 K in steps of 5 fs, stored every interval
// steps; empty when it could not be made.
std::string SaveArgonRun(const TempEnvironment& env, int steps, int interval)
{
    velt::db::KesEnv::SetDir(velt::db::KesEnv::DIR_POTLIB, VELT_SHIPPED_POTLIB);
    CZepDoc argon;
    KesDbMolCrystal sys;
    doc_test::FillArgonCrystal(sys, 2, 5.7);
    argon.SetSystemFromCrystal(sys);
    velt::ff::ApplyPriorityRules(argon, {0}, FALSE);
    velt::ff::AssignAllPotentials(argon);
    argon.SetInterCutoff(5.0);
    argon.SetEnsemble(1); // NVT
    argon.SetTemperature(90.0);
    argon.SetTimeStep(5.0);
    argon.SetTotalSteps(steps);
    argon.SetFirstOutputStep(interval);
    argon.SetLastOutputStep(steps);
    argon.SetOutputInterval(interval);
    const std::string path = env.Path("argon.zep");
    const bool saved = !argon.HasNoPotentials() && argon.OnSaveDocument(path.c_str());
    velt::db::KesEnv::ResetToDefaults();
    return saved ? path : std::string();
}

// A walk that ended well, with no failed check and each of the passes named.
void ExpectWalkPassed(const XWalk& walk, const std::vector<std::string>& passes)
{
    EXPECT_TRUE(walk.EndedWell()) << walk.log;
    EXPECT_EQ(walk.log.find("FAIL"), std::string::npos) << walk.log;
    for (const std::string& pass : passes)
        EXPECT_NE(walk.log.find("pass: " + pass), std::string::npos) << walk.log;
}

XWalk RunXWalk(const char* script, const std::vector<std::string>& args, const std::string& logPath)
{
    std::string command = "bash '" + std::string(script) + "' '" +
        std::filesystem::path(VELT_PROGRAM).parent_path().string() + "'";
    for (const std::string& a : args)
        command += " '" + a + "'";
    command += " > '" + logPath + "' 2>&1";
    XWalk walk;
    walk.status = std::system(command.c_str());
    platform::ReadWholeFile(logPath, walk.log);
    return walk;
}

} // namespace

// Keys typed into the real program under a window manager, on the shipped
// deposition example and on a water box given its potentials by the shipped
// rules: edits that change nothing and Ctrl+A, Delete, Ctrl+Z, then Ctrl+S
// save the input with every potential it had.
TEST(MainProgramKeys, EditsThatChangeNothingAndAnUndoneDeleteSaveEveryPotential)
{
    TempEnvironment env;
    const std::string water = SaveWaterWithPotentials(env);
    ASSERT_FALSE(water.empty());

    const std::string bin = std::filesystem::path(VELT_PROGRAM).parent_path().string();
    const XWalk walk =
        RunXWalk(VELT_EDIT_KEYS_SCRIPT, {bin + "/Examples/Deposition/Deposition.zep", water}, env.Path("keys.log"));
    if (walk.Skipped())
        GTEST_SKIP() << walk.log;
    ExpectWalkPassed(walk, {"water.zep: the saved input holds every potential it had"});
}

// F1 and Alt by real keys under a window manager: Alt and a label's letter
// reach its box at the first start, and F1 opens a page from Velt's main
// window, its open dialog and a message box, and from the main windows of
// Atomscope and Curvist.
TEST(MainProgramKeys, F1OpensAPageFromEveryWindowAndAltReachesTheLabelledBox)
{
    TempEnvironment env;
    const XWalk walk = RunXWalk(VELT_HELP_KEYS_SCRIPT, {}, env.Path("keys.log"));
    const std::string& log = walk.log;
    if (walk.Skipped())
        GTEST_SKIP() << log;
    EXPECT_TRUE(walk.EndedWell()) << log;
    EXPECT_EQ(log.find("FAIL"), std::string::npos) << log;
    std::size_t passes = 0;
    for (std::size_t at = log.find("pass: "); at != std::string::npos; at = log.find("pass: ", at + 1))
        ++passes;
    EXPECT_EQ(passes, 7u) << log;
}

// Real keys under a window manager, twice over on an input whose last run
// left its outputs: a temperature typed into MD > MD Conditions, Ctrl+S,
// F5, Yes to removing the outputs, Run: Ctrl+S saves without a question,
// and the run starts and ends.
TEST(MainProgramKeys, ConditionsChangedSavedAndRunByKeys)
{
    TempEnvironment env;
    // 20 steps of 5 fs.
    const std::string input = SaveArgonRun(env, 20, 10);
    ASSERT_FALSE(input.empty());

    const XWalk walk = RunXWalk(VELT_SAVE_RUN_KEYS_SCRIPT, {input}, env.Path("keys.log"));
    const std::string& log = walk.log;
    if (walk.Skipped())
        GTEST_SKIP() << log;
    EXPECT_TRUE(walk.EndedWell()) << log;
    EXPECT_EQ(log.find("FAIL"), std::string::npos) << log;
    EXPECT_NE(log.find("pass: round 2: the engine ran the input"), std::string::npos) << log;
}

// Two main windows by real keys under a window manager: the second opens
// offset from the first, and a run of the first ends while keys are typed
// into the second's MD Conditions: every key lands there, and the first's
// status names its run.
TEST(MainProgramKeys, ARunEndingInOneWindowLeavesTheKeysInTheOtherOne)
{
    TempEnvironment env;
    // Long enough to type into the other window while it goes.
    const std::string input = SaveArgonRun(env, 4000, 400);
    ASSERT_FALSE(input.empty());
    const XWalk walk = RunXWalk(VELT_TWO_WINDOWS_KEYS_SCRIPT, {input}, env.Path("keys.log"));
    if (walk.Skipped())
        GTEST_SKIP() << walk.log;
    ExpectWalkPassed(walk, {"the first window's run ended while keys were typed"});
}

// The tutorial's road by real keys under a window manager, from its run on:
// its argon input (256 atoms in a random cell at 1.3 g/cm3, the shipped
// rules' Argon library, the NPT 90 K 1 atm template) run by F5, Physical
// Properties computed again from stored step 2000, then Prepare
// Continuation: the later steps alone are read, the input stays unchanged
// and goes on.
TEST(MainProgramKeys, TheTutorialEvaluatesFromALaterStepAndContinues)
{
    TempEnvironment env;
    velt::db::KesEnv::SetDir(velt::db::KesEnv::DIR_POTLIB, VELT_SHIPPED_POTLIB);
    CZepDoc argon;
    velt::db::KesDbAtomV ar("Ar  ", velt::base::Vertex3D(0, 0, 0), 39.948, 0.0, 1.88);
    velt::base::Calc::SeedRandom(17);
    ASSERT_TRUE(velt::building::ExecuteRandomCell(argon, {{256, &ar, nullptr}}, 0, 1.3));
    velt::ff::ApplyPriorityRules(argon, {0}, FALSE);
    velt::ff::AssignAllPotentials(argon);
    ASSERT_FALSE(argon.HasNoPotentials());
    const std::string bin = std::filesystem::path(VELT_PROGRAM).parent_path().string();
    const std::string npt = bin + "/CondTmpl/Argon/NPT 90 K 1 atm.ini";
    int applied = 0;
    doc_test::LoadZepStrings(); // the items' keys in the template
    for (int id : velt::cond::CCondTemplateDlg::ItemIds()) {
        velt::db::DbItem item;
        item.Create(id);
        if (item.ReadProfile(npt.c_str())) {
            ASSERT_TRUE(argon.SetItem(item)) << id;
            ++applied;
        }
    }
    ASSERT_GE(applied, 10) << npt;
    ASSERT_EQ(10000, argon.GetTotalSteps());
    const std::string input = env.Path("argon.zep");
    ASSERT_TRUE(argon.OnSaveDocument(input.c_str()));
    velt::db::KesEnv::ResetToDefaults();

    // With VELT_WALKTHROUGH_DIR the walk keeps pictures of the dialog there.
    std::vector<std::string> args {input};
    if (const char* pictures = std::getenv("VELT_WALKTHROUGH_DIR"); pictures && *pictures)
        args.emplace_back(pictures);
    const XWalk walk = RunXWalk(VELT_TUTORIAL_KEYS_SCRIPT, args, env.Path("keys.log"));
    if (walk.Skipped())
        GTEST_SKIP() << walk.log;
    ExpectWalkPassed(walk, {"the values come from stored steps 2000 to 10000", "the box keeps 2000",
                            "the input is not changed: its file is as the run left it",
                            "Prepare Continuation makes argon_rst001.zep", "the continuation's trajectory is written"});
}

// Faults forced into the roads by which actions enter the programs, and the
// answers that must not cost work, by real keys and drops under a window
// manager: each program stays and says why, an end by an escaped fault
// keeps the changed input for the next start, and the Molecule Generator
// closed without a change leaves Ctrl+Z able to bring the potentials back.
TEST(MainProgramKeys, FaultsAndAnswersKeepTheUsersWork)
{
    TempEnvironment env;
    std::vector<doc_test::SimStepData> steps(4);
    for (std::size_t s = 0; s < steps.size(); ++s) {
        const float t = 0.01f * float(s);
        steps[s].cell = {10, 0, 0, 0, 10, 0, 0, 0, 10};
        steps[s].x = {-0.3f + t, 0.0f, 0.3f};
        steps[s].y = {0.0f, 0.2f + t, 0.0f};
        steps[s].z = {0.0f, 0.0f, 0.1f};
    }
    const std::string sim = env.Path("argon.sim");
    doc_test::WriteSim(
        sim,
        doc_test::SimHeader(4, 1, 4, 1, 5.0f,
                            {doc_test::SimKind("AR", 1, {1, 1, 1}, {"Ar", "Ar", "Ar"}, {40, 40, 40}, 1)}),
        steps);
    const std::string bin = std::filesystem::path(VELT_PROGRAM).parent_path().string();
    const XWalk walk =
        RunXWalk(VELT_KEPT_WORK_SCRIPT, {bin + "/Examples/Deposition/Deposition.zep", sim}, env.Path("kept.log"));
    if (walk.Skipped())
        GTEST_SKIP() << walk.log;
    ExpectWalkPassed(walk, {"Curvist: the program stays"});
}

// Ends the user did not choose and a second window on one input, by real
// signals and keys under a window manager: SIGTERM and SIGHUP keep the
// edited input in a copy that holds what Ctrl+S writes, offered at the next
// start and kept through a SIGKILL until it is saved; the second window on
// an input is told, and its save asks before it replaces the first's.
TEST(MainProgramKeys, EndsUnchosenAndASecondWindowLoseNoWork)
{
    TempEnvironment env;
    const std::string water = SaveWaterWithPotentials(env);
    ASSERT_FALSE(water.empty());
    const XWalk walk = RunXWalk(VELT_ENDS_KEEP_WORK_SCRIPT, {water}, env.Path("ends.log"));
    if (walk.Skipped())
        GTEST_SKIP() << walk.log;
    ExpectWalkPassed(walk, {"SIGHUP: saved, the copy is gone", "two windows: the second is saved"});
}

// The display's end by a real X server killed under Velt, as a logout
// without a session manager or a closed remote session ends it: an edited
// input is kept in a copy that holds what Ctrl+S writes, offered on the next
// display; a run Velt holds ends keeping a restart file at the step it
// reached, leaves no process and no lock, and the next start says it can be
// continued and opens its input.
TEST(MainProgramKeys, TheDisplaysEndKeepsTheEditedInputAndTheRunsStep)
{
    TempEnvironment env;
    const std::string water = SaveWaterWithPotentials(env);
    ASSERT_FALSE(water.empty());
    // Far more steps than the walk waits.
    const std::string run = SaveArgonRun(env, 20000000, 100000);
    ASSERT_FALSE(run.empty());

    const XWalk walk = RunXWalk(VELT_DISPLAY_END_SCRIPT, {water, run}, env.Path("display.log"));
    if (walk.Skipped())
        GTEST_SKIP() << walk.log;
    ExpectWalkPassed(walk, {"edited input: the copy held what Ctrl+S writes, byte for byte",
                            "run: its restart file holds the step it reached", "run: its input is open"});
}

// The Viewer button's menu by keys alone, in the real program in Standard
// mode under a window manager: Tab to the button, Down, the item's letter.
// The monitoring graphs, the mean square displacement and the pair
// correlation open on the input's trajectory.
TEST(MainProgramKeys, GaugeDriftAndPairOpenFromTheViewerButtonByKeys)
{
    TempEnvironment env;
    CZepDoc argon;
    doc_test::FillWaterSystem(argon.GetSystem(), 1);
    argon.RebuildMolTypes(TRUE);
    const std::string input = env.Path("argon.zep"), sim = env.Path("argon.sim");
    ASSERT_TRUE(argon.OnSaveDocument(input.c_str()));
    doc_test::SimSpec spec;
    spec.atoms = 8;
    doc_test::WriteSim(sim, spec);

    const XWalk walk = RunXWalk(VELT_VIEWER_KEYS_SCRIPT, {input, sim}, env.Path("keys.log"));
    if (walk.Skipped())
        GTEST_SKIP() << walk.log;
    ExpectWalkPassed(walk, {"Gauge opens", "Drift opens", "pair opens"});
}

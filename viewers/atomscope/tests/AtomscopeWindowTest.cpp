// The viewer's window as a user drives it: start, playback on its timer,
// the view's switches and the persistent display settings.
#include "ScreenWindows.h"
#include "SimFixture.h"
#include "atomscope/AtomscopeCommands.h"
#include "atomscope/AtomscopeIds.h"
#include "atomscope/CAtomscopeApp.h"
#include "atomscope/CDrawAtomDlg.h"
#include "atomscope/CDrawTrajectoryDlg.h"
#include "atomscope/CDrawVectorDlg.h"
#include "atomscope/CEditBoundaryDlg.h"
#include "VeltDB/CRegManager.h"
#include "VeltDB/KesDbSim.h"
#include "VeltGC/KesGcSim.h"
#include "VeltWD/VeltWD.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/GlHost.h"
#include "VeltBS/Version.h"
#include "testing/HelpPageChecks.h"
#include "testing/TestEnvironment.h"
#include "testing/ProgramStart.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QImage>
#include <QMainWindow>
#include <QSlider>
#include <QToolBar>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace velt::atomscope;

namespace atomscope_test {

// A started viewer on a trajectory of `steps` stored steps.
class AtomscopeWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.InstallShippedFiles();
        ASSERT_TRUE(velt::wd::VwdStartup());
        path = WriteSmallSim(env.Path("run.sim"), Steps());
        ASSERT_TRUE(Start(path));
    }
    void TearDown() override
    {
        platform::ui::SetModalDriver(nullptr);
        app.reset();
        velt::wd::VwdShutdown();
    }
    virtual int Steps() const { return 5; }
    bool Start(const std::string& file)
    {
        app = std::make_unique<CAtomscopeApp>();
        std::string program = "Atomscope";
        char* argv[] = {program.data(), const_cast<char*>(file.c_str()), nullptr};
        if (!app->InitInstance(2, argv).run)
            return false;
        frame = app->GetMainFrame();
        view = frame->GetView();
        return frame && view;
    }
    // The steps the timer shows until playback stops or limit ticks pass.
    std::vector<int> Ticks(int limit)
    {
        std::vector<int> shown;
        for (int i = 0; i < limit && frame->GetPlayback().IsPlaying(); ++i) {
            frame->OnPlayTick();
            shown.push_back(frame->GetSliderStep());
        }
        return shown;
    }
    velt::db::KesDbSim& Sim() { return app->GetDocument().GetSim(); }

    bool qt = platform::ui::EnsureApplication() != nullptr;
    testing_support::TempEnvironment env;
    testing_support::ScriptedMessageBoxes boxes;
    std::string path;
    std::unique_ptr<CAtomscopeApp> app;
    CMainFrame* frame = nullptr;
    CAtomscopeView* view = nullptr;
};

TEST_F(AtomscopeWindow, StartsAtStepZeroWithAtomCountAndDensity)
{
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(frame->GetSliderStep(), 0);
    EXPECT_EQ(Sim().currentStep, 0);
    EXPECT_EQ(frame->GetPaneText(1), "Atoms: 7");
    // 2 × (12.011 + 15.999) + 3 × 39.948 amu in 1000 Å³.
    EXPECT_EQ(frame->GetPaneText(2), "Density: 0.2920 g/cm3");
    EXPECT_EQ(frame->GetAnimBar().GetDlgItemText(IDC_TIME_TEXT), "0.000000e+00 ps");
}

// Help > Contents opens the shipped page, or says that no browser started
// and where the page lies.
TEST_F(AtomscopeWindow, HelpContentsOpensTheShippedPageOrSaysWhereItLies)
{
    testing_support::ExpectHelpOpensThePageOrSaysWhereItLies(env.ProgramDir() + "/Help/Atomscope.html", boxes,
                                                             [&] { frame->OnCommand(ID_HELP_INDEX, 0); });
}

// F1 in the main window opens the program's page; About gives the version.
TEST_F(AtomscopeWindow, F1OpensItsPageAndAboutGivesTheVersion)
{
    testing_support::ExpectF1OpensThePage("atomscope", env.ProgramDir() + "/Help/Atomscope.html",
                                          [&] { frame->OnHelpKey(); });
    boxes.Clear();
    frame->OnCommand(ID_APP_ABOUT, 0);
    testing_support::ExpectOneBoxSaying(boxes, velt::base::VersionLine());
}

TEST_F(AtomscopeWindow, EveryToolBarButtonShowsItsImageAndTip)
{
    int buttons = 0;
    for (QToolBar* bar : frame->GetMainWindow()->findChildren<QToolBar*>()) {
        for (QAction* a : bar->actions()) {
            if (a->isSeparator() || a->data().toUInt() == 0)
                continue;
            ++buttons;
            EXPECT_FALSE(a->icon().pixmap(16, 16).isNull()) << "command " << a->data().toUInt();
            EXPECT_FALSE(a->toolTip().isEmpty()) << "command " << a->data().toUInt();
        }
    }
    EXPECT_EQ(buttons, 26);
}

TEST_F(AtomscopeWindow, TheViewsLibrarysQuestionsHaveTheirTextsFromTheStart)
{
    velt::wd::VwdShutdown(); // as in a program that has not started its libraries yet
    ASSERT_TRUE(Start(path));
    boxes.Clear();
    boxes.Answer(IDNO);
    frame->m_bitmapFolder = env.Root().c_str();
    ASSERT_TRUE(frame->StartAvi());
    frame->StopRecording();
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(std::string(boxes.Shown()[0].text.GetString()),
              "Compress the film as Motion JPEG? No keeps the frames uncompressed.");
}

TEST_F(AtomscopeWindow, AMissingTrajectorySaysSoAndOpensNothing)
{
    const std::string missing = env.Path("nothing.sim");
    boxes.Clear();
    ASSERT_TRUE(Start(missing));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(std::string(boxes.Shown()[0].text.GetString()).find(missing), std::string::npos);
    EXPECT_EQ(app->GetDocument().IsHeaderLoaded(), 0);
    EXPECT_EQ(frame->GetPaneText(1), "");
}

TEST_F(AtomscopeWindow, TheTimerPlaysByEndModeAndSkip)
{
    const struct {
        UINT button;
        int endMode;
        int ticks;
        std::vector<int> shown;
        bool playingAfter;
    } cases[] = {
        {IDC_FORWARD, 1, 14, {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0, 1}, true},
        {IDC_FAST_FORWARD, 0, 20, {0, 2, 4, 5}, false},
        {IDC_FORWARD, 2, 30, {0, 1, 2, 3, 4, 5, 5, 4, 3, 2, 1, 0}, false},
    };
    for (const auto& c : cases) {
        frame->OnCommand(IDC_STOP, 0);
        frame->ShowStep(0);
        frame->OnCommand(IDC_END_MODE_0 + UINT(c.endMode), 0);
        frame->OnCommand(c.button, 0);
        EXPECT_EQ(Ticks(c.ticks), c.shown) << "button " << c.button << " end mode " << c.endMode;
        EXPECT_EQ(frame->GetPlayback().IsPlaying(), c.playingAfter);
        // Each shown step was read from the file.
        EXPECT_EQ(Sim().currentStep, c.shown.back());
    }
    EXPECT_EQ(frame->GetAnimBar().GetDlgItemText(IDC_STATE_TEXT), "Stopped");
}

// A trajectory rewritten while it plays: the play stops, either at the
// first step it cannot read, saying why once however often its timer ticks
// while the box is up, or when the window's look at its file finds another
// file in its place and closes it; the scene drawn meanwhile never stands
// on the contents that were closed.
TEST_F(AtomscopeWindow, ATrajectoryRewrittenWhileItPlaysStopsThePlayWithOneBox)
{
    std::vector<std::string> said;
    const platform::MessageBoxHandler scripted =
        platform::SetMessageBoxHandler([&](const platform::MessageBoxRequest& r) {
            said.push_back(r.text.str());
            // The user reads the box while the play's timer goes on ticking.
            QEventLoop reading;
            QTimer::singleShot(300, &reading, &QEventLoop::quit);
            reading.exec();
            return IDOK;
        });
    frame->OnCommand(IDC_END_MODE_0 + 1, 0); // repeat: the play would go on for ever
    frame->OnCommand(IDC_FORWARD, 0);
    ASSERT_TRUE(frame->GetPlayback().IsPlaying());
    WriteSmallSim(path, 1); // the run that wrote it starts anew: one stored step is left
    // Played until it stops (a loaded machine ticks slowly), then a while
    // longer: a second box would come in it.
    auto play = [](int ms) {
        QEventLoop playing;
        QTimer::singleShot(ms, &playing, &QEventLoop::quit);
        playing.exec();
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (frame->GetPlayback().IsPlaying() && std::chrono::steady_clock::now() < deadline)
        play(100);
    play(1000);
    platform::SetMessageBoxHandler(scripted);
    EXPECT_LE(said.size(), 1u) << said.front();
    EXPECT_FALSE(frame->GetPlayback().IsPlaying());
    EXPECT_EQ(frame->GetAnimBar().GetDlgItemText(IDC_STATE_TEXT), "Stopped");
}

TEST_F(AtomscopeWindow, PlayButtonsShowTheRunningStateAndCloseWaitsForStop)
{
    frame->OnCommand(IDC_FORWARD, 0);
    EXPECT_TRUE(frame->IsPlayButtonActive(IDC_FORWARD));
    frame->OnCommand(IDC_FORWARD, 0);
    EXPECT_TRUE(frame->IsPlayButtonActive(IDC_FORWARD));
    EXPECT_EQ(frame->GetAnimBar().GetDlgItemText(IDC_STATE_TEXT), "Forward");
    frame->OnCommand(IDC_BACKWARD, 0);
    EXPECT_FALSE(frame->IsPlayButtonActive(IDC_FORWARD));
    EXPECT_TRUE(frame->IsPlayButtonActive(IDC_BACKWARD));

    frame->OnClose();
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {IDS_CLOSE_WHILE_BUSY});
    EXPECT_TRUE(frame->GetPlayback().IsPlaying());
    frame->OnCommand(IDC_STOP, 0);
    EXPECT_FALSE(frame->IsPlayButtonActive(IDC_BACKWARD));
}

TEST_F(AtomscopeWindow, MovingTheSliderShowsThatStep)
{
    auto* slider = qobject_cast<QSlider*>(frame->GetAnimBar().GetDlgItem(IDC_STEP_SLIDER)->GetWidget());
    ASSERT_NE(slider, nullptr);
    slider->setValue(3);
    QApplication::processEvents();
    EXPECT_EQ(Sim().currentStep, 3);
    EXPECT_EQ(frame->GetAnimBar().GetDlgItemText(IDC_STEP_TEXT), "3");
    EXPECT_EQ(frame->GetAnimBar().GetDlgItemText(IDC_TIME_TEXT), "6.000000e-02 ps");
}

TEST_F(AtomscopeWindow, ANewTrajectoryTurnsLinesOffAndAtomsOnUnlessOthersShow)
{
    frame->OnCommand(ID_TRAJ, 0);
    EXPECT_EQ(view->m_showTraj, 1);
    EXPECT_GT(Sim().DbTrajSet::GetCount(), 0);
    ASSERT_TRUE(app->OpenDocumentFile(path.c_str()));
    EXPECT_EQ(view->m_showTraj, 0);
    EXPECT_EQ(Sim().DbTrajSet::GetCount(), 0);
    frame->UpdateCommands();
    EXPECT_FALSE(frame->IsCommandChecked(ID_TRAJ));

    const struct {
        int atoms, centres, vectors;
        int atomsAfter;
    } cases[] = {{0, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 1}};
    for (const auto& c : cases) {
        view->m_showAtoms = c.atoms;
        view->m_showCenters = c.centres;
        view->m_showVectors = c.vectors;
        ASSERT_TRUE(app->OpenDocumentFile(path.c_str()));
        EXPECT_EQ(view->m_showAtoms, c.atomsAfter) << c.atoms << c.centres << c.vectors;
    }
}

TEST_F(AtomscopeWindow, FoldingAlongCFollowsTheTrajectoryKind)
{
    for (int sp : {1, 0}) {
        Sim().spFlag = sp;
        view->GetBoundaryDlg()->m_foldA = view->GetBoundaryDlg()->m_foldB = 0;
        view->OnUpdate(nullptr, 0, nullptr);
        EXPECT_EQ(view->GetBoundaryDlg()->m_foldA, 1);
        EXPECT_EQ(view->GetBoundaryDlg()->m_foldB, 1);
        EXPECT_EQ(view->GetBoundaryDlg()->m_foldC, sp ? 0 : 1);
    }
}

TEST_F(AtomscopeWindow, SwitchingAtomsOrVectorsOffHidesTheirColourBar)
{
    view->GetAtomDlg()->SetColouringMode(CDAColoringDlg::Temperature);
    view->GetVectorDlg()->GetColoringDlg()->m_mode = CDVColoringDlg::Speed;
    view->GetVectorDlg()->GetColoringDlg()->UpdateData(FALSE);
    frame->OnCommand(ID_VECTORS, 0);
    EXPECT_TRUE(view->IsFirstBarShown());
    EXPECT_TRUE(view->IsSecondBarShown());
    EXPECT_STREQ(view->GetSecondBar()->getTitle(), "Velocity");
    frame->OnCommand(ID_ATOMS, 0);
    EXPECT_FALSE(view->IsFirstBarShown());
    frame->OnCommand(ID_VECTORS, 0);
    EXPECT_FALSE(view->IsSecondBarShown());
}

// What the window shows on the X display once two looks agree.
std::vector<unsigned> ScreenOf(QWidget* window)
{
    std::vector<unsigned> last, now;
    for (int i = 0; i < 100; ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        QApplication::processEvents();
        now = atomscope_screen::WindowPixels(window->winId());
        if (!now.empty() && now == last)
            break;
        last = now;
    }
    return now;
}

TEST_F(AtomscopeWindow, TheFrameShowsTheTimeAndTheColourBarAndTheSameOverlayForTheSameStep)
{
    // The view's framebuffer, overlay included, as the window shows it.
    platform::ui::GlHost* gl = view->GetHost();
    auto picture = [gl] {
        QApplication::processEvents();
        return gl->RenderImage().convertToFormat(QImage::Format_RGB32);
    };
    // As started: the time of step 0 in white over its band near the top.
    const QImage started = picture();
    ASSERT_FALSE(started.isNull());
    int white = 0;
    for (int y = int(started.height() * 0.04); y < int(started.height() * 0.1); ++y)
        for (int x = 0; x < started.width(); ++x)
            white += (started.pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu;
    EXPECT_GT(white, 50) << "the time text shows from the start";

    view->GetAtomDlg()->SetColouringMode(CDAColoringDlg::Temperature);
    frame->ShowStep(1);
    ASSERT_TRUE(view->IsFirstBarShown());
    const QImage first = picture();
    // The bar's lowest band is rainbow blue, 0.85 of the view across, its
    // foot at 0.9 of the view down.
    const int divisions = view->GetFirstBar()->getDivisions();
    ASSERT_GT(divisions, 0);
    EXPECT_EQ(first.pixel(int(first.width() * 0.865), int(first.height() * (0.9 - 0.4 / divisions))) & 0xFFFFFFu,
              0x0000FFu)
        << "the first colour bar is drawn";

    // Another step and back: the same picture, nothing left of the other.
    frame->ShowStep(3);
    picture();
    frame->ShowStep(1);
    EXPECT_TRUE(picture() == first) << "pixels left from the step shown in between";
}

TEST_F(AtomscopeWindow, StylesBackgroundAndMaterialPersist)
{
    const struct {
        UINT command;
        const char* entry;
        DWORD value;
    } cases[] = {{ID_STYLE_LINE, "Style", 6},
                 {ID_STYLE_SPACEFILL, "Style", 4},
                 {ID_BACK_WHITE, "BackgroundColor", 0xFFFFFF},
                 {ID_BACK_WHITE, "ForegroundColor", 0x000000},
                 {ID_BACK_BLACK, "ForegroundColor", 0xFFFFFF}};
    for (const auto& c : cases) {
        frame->OnCommand(c.command, 0);
        EXPECT_EQ(velt::db::CRegManager().GetProfileDword("Common Environment", c.entry, 12345), c.value) << c.command;
    }
    frame->UpdateCommands();
    EXPECT_TRUE(frame->IsCommandChecked(ID_BACK_BLACK));
}

TEST_F(AtomscopeWindow, SelectAllThenInvertLeavesNothingSelected)
{
    frame->OnCommand(ID_EDIT_SELECT_ALL, 0);
    EXPECT_NE(view->GetSnapshot()->IsOneOfSpotsEnabled(), 0);
    frame->OnCommand(ID_SELECT_INVERT, 0);
    EXPECT_EQ(view->GetSnapshot()->IsOneOfSpotsEnabled(), 0);
}

// A user's walk through the viewer with a picture of each step, for a look
// by eye: run with VELT_WALKTHROUGH_DIR (and VELT_WALKTHROUGH_SIM for a
// trajectory of one's own) under xvfb-run.
TEST_F(AtomscopeWindow, WalkThroughWithPictures)
{
    const char* dir = std::getenv("VELT_WALKTHROUGH_DIR");
    if (!dir || !*dir)
        GTEST_SKIP() << "VELT_WALKTHROUGH_DIR is not set";
    const std::string out(dir);
    int shots = 0;
    auto shot = [&](QWidget* w, const char* what) {
        platform::ui::PumpMessages();
        char name[32];
        std::snprintf(name, sizeof name, "%02d-", ++shots);
        // As the screen shows it (a widget's grab leaves out the view's
        // overlay); the grab when the window is not on the screen.
        const std::vector<unsigned> pixels = ScreenOf(w);
        const bool onScreen = pixels.size() == std::size_t(w->width()) * std::size_t(w->height());
        const QImage image = !onScreen
            ? w->grab().toImage()
            : QImage(reinterpret_cast<const uchar*>(pixels.data()), w->width(), w->height(), QImage::Format_RGB32);
        image.save(QString::fromStdString(out + "/" + name + what + ".png"));
    };
    if (const char* sim = std::getenv("VELT_WALKTHROUGH_SIM"); sim && *sim)
        ASSERT_TRUE(app->OpenDocumentFile(sim));
    else // for a walk through the program itself
        std::filesystem::copy_file(path, out + "/run.sim", std::filesystem::copy_options::overwrite_existing);
    frame->ShowWindow(SW_SHOW);
    frame->GetMainWindow()->resize(700, 700);
    frame->OnCommand(ID_STYLE_SOLID, 0);
    shot(frame->GetMainWindow(), "opened");

    frame->OnCommand(IDC_FORWARD, 0);
    Ticks(3);
    shot(frame->GetMainWindow(), "playing");
    frame->OnCommand(IDC_STOP, 0);

    frame->OnCommand(ID_ATOM_DIALOG, 0);
    shot(view->GetAtomDlg()->GetWidget(), "atoms-dialog");
    view->GetAtomDlg()->OnCommand(CDrawAtomDlg::IDC_COLOURING, 0);
    view->GetAtomDlg()->GetColoringDlg()->CheckDlgButton(CDAColoringDlg::IDC_ELEMENT, 0);
    view->GetAtomDlg()->GetColoringDlg()->CheckDlgButton(CDAColoringDlg::IDC_TEMPERATURE, 1);
    shot(view->GetAtomDlg()->GetColoringDlg()->GetWidget(), "colours-dialog");
    view->GetAtomDlg()->OnCommand(CDrawAtomDlg::IDC_DRAW, 0);
    shot(frame->GetMainWindow(), "by-temperature");
    frame->OnCommand(ID_TRAJ_DIALOG, 0);
    shot(view->GetTrajDlg()->GetWidget(), "lines-dialog");
    view->GetTrajDlg()->OnCommand(CDrawTrajectoryDlg::IDC_DRAW, 0);
    shot(frame->GetMainWindow(), "lines");

    platform::ui::SetModalDriver([&](CWnd& w) {
        if (w.GetWidget())
            shot(w.GetWidget(), "modal-dialog");
        if (auto* d = dynamic_cast<CDialog*>(&w))
            d->EndDialog(IDCANCEL);
    });
    frame->OnCommand(ID_AREA_CUT, 0);
    frame->OnCommand(ID_ARROW, 0);
    frame->OnCommand(IDC_OPTIONS, 0);
    frame->OnCommand(IDC_RECORD, 0);
    platform::ui::SetModalDriver(nullptr);

    frame->m_bitmapFolder = out.c_str();
    frame->StartAvi();
    for (int step = 0; step <= app->GetDocument().GetStoredSteps(); ++step)
        frame->ShowStep(step);
    shot(frame->GetMainWindow(), "film-done");
}

} // namespace atomscope_test

// A trajectory named on the command line that is no regular file is named
// with what it is within seconds, and the program stays up: nothing waits
// on a FIFO or reads a device until memory runs out.
TEST(AtomscopeProgram, ASpecialFileOnTheCommandLineIsNamedAndTheProgramStays)
{
    testing_support::TempEnvironment env;
    testing_support::ExpectSpecialFilesNamedAtStart(VELT_ATOMSCOPE, env.Path("special"), "run.sim",
                                                    testing_support::kProgramStartMemoryKb);
    // A 4 GB file of zeros is judged by its head, not read.
    testing_support::ExpectSparseFileNamedAtStart(VELT_ATOMSCOPE, env.Path("special"), "run.sim",
                                                  "not a trajectory (first record length 0)",
                                                  testing_support::kProgramStartMemoryKb);
}

// Where no OpenGL context can be made (the display has none, or too little
// address space is left for one; a test makes the first try fail), the
// program says so in a box and ends with 70: no crash in the driver.
TEST(AtomscopeProgram, WithoutAnOpenGLContextABoxSaysSoAndTheProgramEndsWith70)
{
    testing_support::TempEnvironment env;
    const std::string sim = atomscope_test::WriteSmallSim(env.Path("run.sim"), 2);
    const std::string fault = env.WriteFile("fault", "glcontext");
    ::setenv("VELT_TEST_FAULT", fault.c_str(), 1);
    const testing_support::ProgramAnswer answer =
        testing_support::StartProgramAndWaitForEnd(VELT_ATOMSCOPE, {sim}, testing_support::kProgramAnswerSeconds);
    ::unsetenv("VELT_TEST_FAULT");
    EXPECT_FALSE(answer.running) << answer.output;
    EXPECT_EQ(answer.exitCode, 70) << answer.output;
    EXPECT_NE(answer.output.find("cannot draw its views and ends"), std::string::npos) << answer.output;
}

// Under a limit on its address space the program draws, or says in a box
// that it cannot and ends with 70: the driver is never left to fail inside
// itself. The limits lie below, at and above the room the first context
// takes beside the program. A sanitized program reserves far more address
// space than any such limit, and is not started under one.
TEST(AtomscopeProgram, UnderALimitOnItsAddressSpaceItDrawsOrEndsWith70AndNeverBySignal)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitized program cannot run under a limit on its address space";
#else
    testing_support::TempEnvironment env;
    const char* display = std::getenv("DISPLAY");
    ASSERT_NE(display, nullptr);
    // On the test's X display, with its OpenGL driver.
    const std::string onDisplay = std::string("exec env QT_QPA_PLATFORM=xcb DISPLAY=") + display + " \"$0\"";
    for (const char* kb : {"600000", "700000", "1300000"}) {
        const testing_support::ProgramAnswer answer = testing_support::StartProgramAndWaitForEnd(
            "/bin/sh", {"-c", std::string("ulimit -v ") + kb + "; " + onDisplay, VELT_ATOMSCOPE}, 3.0);
        EXPECT_TRUE(answer.running || answer.exitCode == 70) << kb << " kB: " << answer.exitCode << answer.output;
    }
#endif
}

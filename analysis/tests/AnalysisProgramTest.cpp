// The analysis program driven as the front ends start it: offscreen, with
// scripted message boxes, a test home, and the switch that closes the
// finished dialog.
#include "AnalysisApp.h"
#include "analysis/ResultRead.h"
#include "AnalysisDlg.h"
#include "AnalysisFixtures.h"
#include "testing/KeyTyping.h"
#include "testing/SpecialFiles.h"
#include "testing/TestEnvironment.h"
#include "VeltDB/KesEnv.h"

#include "platform/ui/Application.h"

#include <QApplication>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>

#include <sys/wait.h>

using namespace velt::analysis;
using namespace velt::db;

namespace {

// Drives the analysis program through RunAnalysisProgram on tiny generated trajectories and checks
// its exit codes, result texts and message boxes. The fixture gives each test its own environment,
// a four-frame walk and the condition that reads it. RunAnalysisProgram returns only when the
// dialog has closed, so a test that must act during a run first holds the worker with the static
// Progress::Pause(), queues its box answers, and registers a timer callback that later calls
// Progress::Resume(). What such callbacks read from the dialog goes into locals compared after the
// run. The final test starts the built executable as a process of its own instead.
class AnalysisProgramTest : public ::testing::Test {
protected:
    // Before the scripted boxes: the application installs its real ones.
    static void SetUpTestSuite() { platform::ui::EnsureApplication("analysis"); }

    // The order matters: the shipped files and the settings come first, then the boxes are
    // cleared, so that a test's message count starts at zero whatever the preparation raised.
    void SetUp() override
    {
        env.InstallShippedFiles();
        {
            // The user's settings file, as the main program leaves it.
            testing_support::ScriptedMessageBoxes quiet;
            KesEnv::SetPrivateEnv(CString(env.Home().c_str()) + "/VeltX4.0", 0);
        }
        boxes.Clear();
        ::setenv(kCloseWhenFinishedVariable, "1", 1);
        // One atom at x = 0, 1, 3, 6 Å in a 10 Å cube.
        std::vector<fixtures::Frame> frames;
        // Positions are stored as fractions of the cell edge, so 3 Å in the 10 Å cube becomes 0.3.
        for (float x : {0.0f, 1.0f, 3.0f, 6.0f})
            frames.push_back(fixtures::MakeFrame(fixtures::Cube(10), {x / 10}, {0}, {0}));
        fixtures::WriteSim(env.Path("walk.sim"), {fixtures::Kind("Argon", 1, {"Ar"}, {39.948f})}, frames);
        // First frame 1, 3 lags, sampling interval 1, origin interval 1 and 2 origins. That needs
        // 3 + 1 · (2 − 1) = 4 sampled frames, so the four frames of walk.sim are just enough and a
        // single one fewer is refused.
        msd = env.WriteFile("walk.imsd",
                            "1\n3\n1\n1\n2\n" + env.Path("walk.sim") + "\n" + env.Path("walk.msd") + "\n1\n0\n0\n0\n");
    }
    void TearDown() override { ::unsetenv(kCloseWhenFinishedVariable); }

    // Calls act with the dialog once its analysis runs.
    static void WhenRunning(std::function<void(CAnalysisDlg&)> act, bool afterFirstTick = false)
    {
        // Must be called before RunAnalysisProgram: the timer fires from the event loop that runs
        // while the dialog is open. It has no parent and ends itself once act has been given its
        // dialog.
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, act, afterFirstTick] {
            // Null until a modal window is up; the cast then passes over a modal window that is
            // not the analysis dialog, and the next tick tries again.
            QWidget* w = QApplication::activeModalWidget();
            auto* dlg = w ? dynamic_cast<CAnalysisDlg*>(CWnd::FromWidget(w)) : nullptr;
            // A filled elapsed-time field is the sign that the dialog has refreshed its progress
            // texts once, which callers reading the status or the remaining time have to wait for.
            if (!dlg || !dlg->Running() || (afterFirstTick && dlg->GetDlgItemText(IDC_ELAPSED).IsEmpty()))
                return;
            // Stopped before act is called, so that an event loop nested inside act cannot fire it
            // a second time.
            timer->stop();
            // The timer is still emitting the signal being handled, so it may be destroyed only
            // after control is back in the event loop.
            timer->deleteLater();
            act(*dlg);
        });
        timer->start(20);
    }

    std::vector<platform::MessageBoxRequest> Messages() const { return boxes.Shown(); }
    std::string LastMessage() const
    {
        // Messages() returns a copy; one local copy serves both the empty check and back().
        const auto shown = Messages();
        return shown.empty() ? std::string() : shown.back().text.str();
    }

    testing_support::TempEnvironment env;
    testing_support::ScriptedMessageBoxes boxes;
    // Path of walk.imsd, the argument of the runs that need nothing special.
    std::string msd;
};

} // namespace

TEST_F(AnalysisProgramTest, MeanSquareDisplacementRunWritesItsResult)
{
    // With positions 0, 1, 3, 6 and origins at frames 1 and 2, lag 1 gives (1² + 2²) / 2 = 2.5 and
    // lag 2 gives (3² + 5²) / 2 = 17.
    EXPECT_EQ(RunAnalysisProgram({msd}), EXIT_FINISHED) << LastMessage();
    const auto lines = fixtures::Lines(fixtures::ReadText(env.Path("walk.msd")));
    // Nine heading lines and then one row per lag, so the rows start at index 9.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[9], "0.000000     0");
    EXPECT_EQ(lines[10], "0.001000     2.5");
    EXPECT_EQ(lines[11], "0.002000     17");
    // The result viewer reads what the program wrote.
    velt::analysis::ResultCurves curves;
    std::string error;
    ASSERT_TRUE(velt::analysis::ReadResultText(fixtures::ReadText(env.Path("walk.msd")), true, curves, error)) << error;
    EXPECT_EQ(curves.rows, 3);
    // The sum accepts the one curve in either of the two groups; the lines below then pin it to
    // the first. There y is indexed by curve and then by row.
    ASSERT_EQ(curves.curves + curves.secondCurves, 1);
    EXPECT_DOUBLE_EQ(curves.first.x[1], 0.001);
    EXPECT_DOUBLE_EQ(curves.first.y[0][2], 17.0);
}

TEST_F(AnalysisProgramTest, CommandLinesAndInputsThatEndWithAMessage)
{
    // A marker in the place of the result: after all the refused runs it must still be there,
    // which shows that none of them opened the file for writing.
    fixtures::WriteBytes(env.Path("walk.msd"), "earlier\n");
    const std::string bytes = fixtures::ReadText(env.Path("walk.sim"));
    // Ten bytes short, the fourth frame is incomplete, so the reader counts 3 frames where the
    // condition needs 4.
    fixtures::WriteBytes(env.Path("cut.sim"), bytes.substr(0, bytes.size() - 10));
    const std::string cut = env.WriteFile(
        "cut.imsd", "1\n3\n1\n1\n2\n" + env.Path("cut.sim") + "\n" + env.Path("walk.msd") + "\n1\n0\n0\n0\n");
    const std::string zeroWidth =
        env.WriteFile("zero.ipar", "1\n1\n1\n10.0\n0\n3\n" + env.Path("walk.sim") + "\nz.par\nz.rin\n");
    const std::string missingSim = env.WriteFile(
        "nosim.imsd", "1\n3\n1\n1\n2\n" + env.Path("none.sim") + "\n" + env.Path("walk.msd") + "\n1\n0\n0\n0\n");
    // Starting at frame 3, the same four sampled frames reach to 3 + 3 = 6, beyond the 4 stored.
    const std::string later = env.WriteFile(
        "later.imsd", "3\n3\n1\n1\n2\n" + env.Path("walk.sim") + "\n" + env.Path("walk.msd") + "\n1\n0\n0\n0\n");
    // Runs that blew up: an infinite position in frame 3, a NaN cell in frame 2.
    const float inf = std::numeric_limits<float>::infinity();
    // Both trajectories have all four frames, so the frame count passes and the refusal has to
    // come from the values. Messages count frames from 1: the infinity at index 2 is reported as
    // frame 3, the NaN edge at index 1 as frame 2.
    std::vector<fixtures::Frame> blown, nanCell;
    for (float x : {0.0f, 0.1f, inf, 0.6f})
        blown.push_back(fixtures::MakeFrame(fixtures::Cube(10), {x}, {0}, {0}));
    for (float side : {10.0f, std::nanf(""), 10.0f, 10.0f})
        nanCell.push_back(fixtures::MakeFrame(fixtures::Cube(side), {0}, {0}, {0}));
    const auto argon = fixtures::Kind("Argon", 1, {"Ar"}, {39.948f});
    fixtures::WriteSim(env.Path("blown.sim"), {argon}, blown);
    fixtures::WriteSim(env.Path("nancell.sim"), {argon}, nanCell);
    const std::string blownMsd = env.WriteFile(
        "blown.imsd", "1\n3\n1\n1\n2\n" + env.Path("blown.sim") + "\n" + env.Path("walk.msd") + "\n1\n0\n0\n0\n");
    const std::string nanCellMsd = env.WriteFile(
        "nancell.imsd", "1\n3\n1\n1\n2\n" + env.Path("nancell.sim") + "\n" + env.Path("walk.msd") + "\n1\n0\n0\n0\n");
    // The message is the expected beginning of the box text. The upper-case extension is refused
    // as an argument and not as a missing file, which fixes that the argument check comes first.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "Number of arguments incorrect."},
        {{env.Path("walk.IMSD")}, "Specified argument(s) invalid."},
        {{"abc"}, "Specified argument(s) invalid."},
        {{env.Path("gone.imsd")}, env.Path("gone.imsd") + " not found."},
        {{missingSim}, env.Path("none.sim") + " not found."},
        {{cut}, cut + ": the analysis needs frames up to 4, but " + env.Path("cut.sim") + " holds 3."},
        {{zeroWidth}, zeroWidth + ": line 5 (bin width) must be greater than 0."},
        {{later}, later + ": the analysis needs frames up to 6, but " + env.Path("walk.sim") + " holds 4."},
        {{blownMsd}, env.Path("blown.sim") + ": the position of atom 1 is not a finite number. (frame 3)"},
        {{nanCellMsd}, env.Path("nancell.sim") + ": the cell holds a value that is not a finite number. (frame 2)"},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so the count of 1 below means exactly one box per refused run.
        boxes.Clear();
        EXPECT_NE(RunAnalysisProgram(c.args), EXIT_FINISHED) << c.message;
        ASSERT_EQ(Messages().size(), 1u) << c.message;
        EXPECT_EQ(LastMessage().substr(0, c.message.size()), c.message);
    }
    EXPECT_EQ(fixtures::ReadText(env.Path("walk.msd")), "earlier\n") << "no failed run writes a result";
    EXPECT_FALSE(std::filesystem::exists("z.par"));

    // A condition file or a trajectory that is no regular file is named with
    // what it is, at once; nothing waits on a FIFO.
    for (const char* name : {"odd.imsd", "odd.sim"})
        for (const auto& f : testing_support::MakeSpecialFiles(env.Path(std::string("special-") + name), name)) {
            SCOPED_TRACE(std::string(name) + " as " + f.label);
            // A special file named odd.sim is put behind a regular condition as its trajectory;
            // one named odd.imsd is itself the argument. Wrapping one side in std::string compares
            // the characters instead of the pointers.
            const std::string condition = name == std::string("odd.sim")
                ? env.WriteFile("odd-sim.imsd",
                                "1\n3\n1\n1\n2\n" + f.path + "\n" + env.Path("walk.msd") + "\n1\n0\n0\n0\n")
                : f.path;
            boxes.Clear();
            // The time limit turns a run that blocks on opening or reading a FIFO into a failed
            // check instead of a hanging suite.
            EXPECT_TRUE(testing_support::FinishesWithin(
                [&] { EXPECT_NE(RunAnalysisProgram({condition}), EXIT_FINISHED); }, 3.0, {f}));
            ASSERT_EQ(Messages().size(), 1u);
            EXPECT_EQ(LastMessage(), f.path + ": " + f.cause + ".");
        }
    EXPECT_EQ(fixtures::ReadText(env.Path("walk.msd")), "earlier\n");
}

TEST_F(AnalysisProgramTest, StopQuestionPausesTheRunAndNoLetsItGoOn)
{
    // Set before the run starts, because four frames could be finished before the first 20 ms poll
    // sees the dialog.
    Progress::Pause(); // the worker waits at its first step
    boxes.Answer(IDNO);
    // OnCancel raises the question and takes the queued No. Done() still 0 shows that the run was
    // not ended by it; Resume() then releases the worker held since the start of the test.
    WhenRunning([](CAnalysisDlg& dlg) {
        dlg.OnCancel();
        EXPECT_EQ(dlg.Done(), 0);
        Progress::Resume();
    });
    EXPECT_EQ(RunAnalysisProgram({msd}), EXIT_FINISHED);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(LastMessage(), "Stop calculation?");
    // The mask strips icon and default-button bits, leaving just the set of buttons to compare.
    EXPECT_EQ(Messages()[0].type & MB_TYPEMASK, UINT(MB_YESNO));
    EXPECT_TRUE(std::filesystem::exists(env.Path("walk.msd")));
}

TEST_F(AnalysisProgramTest, StopAnsweredYesEndsWithNothingWritten)
{
    Progress::Pause();
    boxes.Answer(IDYES);
    // The pause belongs to the test and not to the question, so it is lifted after a Yes as well;
    // the held worker has to move on before the run can end.
    WhenRunning([](CAnalysisDlg& dlg) {
        dlg.OnCancel();
        Progress::Resume();
    });
    EXPECT_EQ(RunAnalysisProgram({msd}), EXIT_CANCELLED);
    // SetUp never writes walk.msd, so its absence proves that the cancelled run wrote nothing.
    EXPECT_FALSE(std::filesystem::exists(env.Path("walk.msd")));
}

TEST_F(AnalysisProgramTest, ProgressDialogWhileRunning)
{
    // Kept open when finished, also offscreen.
    ::setenv(kCloseWhenFinishedVariable, "0", 1);
    // A condition whose name is not the trajectory's: the dialog shows the
    // file read.
    const std::string other = env.WriteFile("other.imsd", fixtures::ReadText(msd));
    Progress::Pause();
    // Filled by the callback while RunAnalysisProgram blocks, and compared once the dialog no
    // longer exists.
    std::string trajectory, button, remaining;
    WhenRunning(
        [&](CAnalysisDlg& dlg) {
            trajectory = dlg.GetDlgItemText(IDC_TRAJECTORY).str();
            remaining = dlg.GetDlgItemText(IDC_REMAINING).str();
            button = dlg.GetDlgItemText(IDCANCEL).str();
            // A picture for whoever looks at the dialog (VELT_SCREENSHOT_DIR).
            if (const char* dir = std::getenv("VELT_SCREENSHOT_DIR"))
                dlg.GetWidget()->grab().save(QString::fromStdString(std::string(dir) + "/analysis-running.png"));
            Progress::Resume();
            // Finished, the button closes the dialog at the first press.
            auto* poll = new QTimer;
            // Holding the dialog by reference is sound only because it stays open until this
            // handler's own OnCancel(), and the poll is stopped before that call.
            QObject::connect(poll, &QTimer::timeout, [poll, &dlg] {
                if (!dlg.Done())
                    return;
                poll->stop();
                poll->deleteLater();
                if (const char* dir = std::getenv("VELT_SCREENSHOT_DIR"))
                    dlg.GetWidget()->grab().save(QString::fromStdString(std::string(dir) + "/analysis-finished.png"));
                EXPECT_EQ(dlg.GetDlgItemText(IDC_STATUS).str(), "Calculation finished.");
                // The same button, IDCANCEL, serves both states: it reads Cancel during the run
                // and Close afterwards. Pressed when finished it asks nothing, which the empty
                // message list at the end confirms.
                EXPECT_EQ(dlg.GetDlgItemText(IDCANCEL).str(), "Close");
                dlg.OnCancel();
            });
            poll->start(20);
        },
        true);
    EXPECT_EQ(RunAnalysisProgram({other}), EXIT_FINISHED);
    EXPECT_EQ(trajectory, env.Path("walk.sim"));
    EXPECT_EQ(remaining, "Estimating Remaining Time...");
    EXPECT_EQ(button, "Cancel");
    EXPECT_TRUE(Messages().empty()) << LastMessage();
}

// A finished run's box closes on Enter as on Escape; while it runs, Enter
// stops nothing.
TEST_F(AnalysisProgramTest, AFinishedRunClosesOnEnter)
{
    ::setenv(kCloseWhenFinishedVariable, "0", 1);
    // The first tick after the end sends Enter. If that closes the dialog, later ticks find no
    // modal analysis dialog and return early; a tick that still finds it sets stuck.
    bool pressed = false, stuck = false;
    QPointer<QTimer> poll = new QTimer;
    QObject::connect(poll.data(), &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        auto* dlg = w ? dynamic_cast<CAnalysisDlg*>(CWnd::FromWidget(w)) : nullptr;
        if (!dlg || !dlg->Done())
            return;
        if (!pressed) {
            pressed = true;
            testing_support::PressKey(w, Qt::Key_Return);
            return;
        }
        // Still open a tick after Enter: close it, so that the test ends.
        stuck = true;
        poll->stop();
        dlg->OnCancel();
    });
    poll->start(20);
    EXPECT_EQ(RunAnalysisProgram({msd}), EXIT_FINISHED) << LastMessage();
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(stuck) << "Enter left the finished box open";
    // When Enter works nothing stops the timer, so it goes here, before the locals its handler
    // refers to leave scope.
    delete poll.data();
}

TEST_F(AnalysisProgramTest, InterferenceRunsBothPassesWithTheShippedTables)
{
    // 27 argon atoms of a simple cubic crystal; the cell volume in step value 3.
    std::vector<float> x, y, z;
    for (int i = 0; i < 27; ++i) {
        // Integer division picks the lattice plane before the cast: atom 14 gets x = 1/3, y = 1/3
        // and z = 2/3, so neighbours are 4 Å apart in the 12 Å cube.
        x.push_back(float(i / 9) / 3);
        y.push_back(float(i / 3 % 3) / 3);
        z.push_back(float(i % 3) / 3);
    }
    fixtures::Frame f = fixtures::MakeFrame(fixtures::Cube(12), x, y, z);
    // 12³ = 1728 Å³, in agreement with the cube.
    f.values[2] = 1728.0f;
    fixtures::WriteSim(env.Path("sc.sim"), {fixtures::Kind("Argon", 27, {"Ar"}, {39.948f})}, {f, f});
    const std::string iint = env.WriteFile("sc.iint",
                                           "1\n2\n1\n6.0\n0.25\n10.0\n0.5\n3\n1\n" + env.Path("sc.sim") + "\n" +
                                               env.Path("sc.xin") + "\n" + env.Path("sc.nin") + "\n0\n0\n");
    Progress::Pause();
    std::string status;
    WhenRunning(
        [&](CAnalysisDlg& dlg) {
            status = dlg.GetDlgItemText(IDC_STATUS).str();
            Progress::Resume();
        },
        true);
    EXPECT_EQ(RunAnalysisProgram({iint}), EXIT_FINISHED) << LastMessage();
    EXPECT_EQ(status, "Calculating partial pair correlations...");
    // Eight heading lines, then two blocks of a title and 24 rows; the .xin file below has two
    // blocks of a title and 20 rows.
    EXPECT_EQ(fixtures::Lines(fixtures::ReadText(env.Path("sc.itmp"))).size(), 8u + 2 * 25);
    const auto xin = fixtures::Lines(fixtures::ReadText(env.Path("sc.xin")));
    ASSERT_EQ(xin.size(), 8u + 2 * 21);
    EXPECT_EQ(xin[8], "Ar - Ar");
    // Radiation 1 leaves the neutron result unwritten although the condition names a path for it.
    EXPECT_FALSE(std::filesystem::exists(env.Path("sc.nin")));

    // Without the neutron table nothing starts.
    std::filesystem::remove(env.ProgramDir() + "/nsl.dat");
    boxes.Clear();
    EXPECT_EQ(RunAnalysisProgram({iint}), EXIT_FAILED);
    EXPECT_EQ(LastMessage(), env.ProgramDir() + "/nsl.dat not found.");
}

TEST_F(AnalysisProgramTest, MissingLanguageFileStopsTheProgram)
{
    // Only the language file is removed; the condition and its trajectory are sound, so the
    // refusal can come from nothing else.
    std::filesystem::remove(env.ProgramDir() + "/Lang/analysis.lang");
    EXPECT_NE(RunAnalysisProgram({msd}), EXIT_FINISHED);
    EXPECT_EQ(LastMessage(), "No resource file found!\n" + env.ProgramDir() +
                                 "/Lang/analysis.lang: file not found (No such file or directory).");
}

TEST_F(AnalysisProgramTest, VoronoiRunWritesItsXmlOrEndsWithTheRadiusMessage)
{
    // A simple cubic lattice of 3×3×3 atoms 4 Å apart: six faces each.
    std::vector<float> x, y, z;
    for (int i = 0; i < 27; ++i) {
        x.push_back(float(i % 3) / 3);
        y.push_back(float(i / 3 % 3) / 3);
        z.push_back(float(i / 9) / 3);
    }
    fixtures::WriteSim(env.Path("sc.sim"), {fixtures::Kind("Lattice", 27, {"Ar"}, {40})},
                       {fixtures::MakeFrame(fixtures::Cube(12), x, y, z)});
    auto ivor = [&](const char* rMax, const char* faces) {
        return env.WriteFile("sc.ivor",
                             env.Path("sc.sim") + "\n" + env.Path("sc.xml") + "\n" + rMax +
                                 "\n0.01\n1\n1\n1\n1\n0\n\n" + faces + "\n10\n");
    };
    // The cubes reach 3.46 Å from their atoms: rMax must be twice that.
    EXPECT_EQ(RunAnalysisProgram({ivor("7.0", "30")}), EXIT_FINISHED) << LastMessage();
    EXPECT_NE(fixtures::ReadText(env.Path("sc.xml")).find("<face num='6'>27</face>"), std::string::npos);

    // Six faces take the first neighbours only, and the cubes need the third
    // within rMax: no rMax does both, and the refusal names what does.
    boxes.Clear();
    // Around each atom lie 6 neighbours at 4 Å, 12 at 5.66 Å and 8 at 6.93 Å. Reaching the third
    // shell therefore takes 6 + 12 + 8 = 26 faces, the number the message names.
    EXPECT_EQ(RunAnalysisProgram({ivor("6.0", "6")}), EXIT_FAILED);
    EXPECT_NE(LastMessage().find("Set rMax to 6.93 Å and the face limit to at least 26"), std::string::npos)
        << LastMessage();
    EXPECT_EQ(Messages().size(), 1u);
    boxes.Clear();
    // The values advised by the refusal are run as they stand, so the advice itself is tested.
    EXPECT_EQ(RunAnalysisProgram({ivor("6.93", "26")}), EXIT_FINISHED) << LastMessage();
}

TEST(AnalysisProgressTest, PercentAndRemainingTime)
{
    Progress p;
    EXPECT_EQ(ProgressPercent(p), 0.0) << "a total of 0 shows 0 %";
    p.Start(4);
    p.SetCount(1);
    EXPECT_EQ(ProgressPercent(p), 25.0);
    // A quarter done in 30 s leaves three quarters: 30 · 75 / 25 = 90 s.
    EXPECT_EQ(RemainingSeconds(25.0, 30), 90);
    // The plain estimate would be about 10¹³ s, far beyond an int.
    EXPECT_EQ(RemainingSeconds(1e-6, 100000), 2147483647) << "held within an int";
}

// A script on a machine where nobody ever started the suite: the program
// itself, offscreen, with an empty home. It makes the user folder, answers
// no box and closes when the results are written.
TEST(AnalysisFirstStartTest, FreshHomeOffscreenRunsToTheEnd)
{
    // A bare environment of its own: neither shipped files nor a settings file are put into it,
    // unlike in the fixture above.
    testing_support::TempEnvironment env;
    std::vector<fixtures::Frame> frames;
    for (float x : {0.0f, 1.0f, 3.0f, 6.0f})
        frames.push_back(fixtures::MakeFrame(fixtures::Cube(10), {x / 10}, {0}, {0}));
    fixtures::WriteSim(env.Path("walk.sim"), {fixtures::Kind("Argon", 1, {"Ar"}, {39.948f})}, frames);
    env.WriteFile("walk.imsd", "1\n3\n1\n1\n2\nwalk.sim\nwalk.msd\n1\n0\n0\n0\n");
    // The condition holds relative paths, hence the cd. Unsetting the two variables keeps the
    // caller's configuration folder and closing switch out of the child, and timeout ends a run
    // that waits on a box or an open dialog.
    const std::string command = "cd '" + env.Path("") + "' && env -u XDG_CONFIG_HOME -u " +
                                kCloseWhenFinishedVariable + " HOME='" + env.Home() +
                                "' QT_QPA_PLATFORM=offscreen timeout 120 '" VELT_ANALYSIS_PROGRAM "' walk.imsd" +
                                " 2>'" + env.Path("stderr.txt") + "'";
    const int status = std::system(command.c_str());
    // The exit code is meaningful only if the shell ended normally and not by a signal, so this is
    // checked first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), EXIT_FINISHED) << fixtures::ReadText(env.Path("stderr.txt"));
    EXPECT_EQ(fixtures::Lines(fixtures::ReadText(env.Path("walk.msd"))).size(), 12u);
    EXPECT_TRUE(std::filesystem::is_regular_file(env.Home() + "/VeltX4.0/Velt.ini"));
}

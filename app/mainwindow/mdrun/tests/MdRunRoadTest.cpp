// The road of a run from the main view, against the stand-in run-progress
// program.
#include "VeltMdRun/CExecuteMdDlg.h"
#include "VeltMdRun/CFileEstimateDlg.h"
#include "VeltMdRun/CMdEstimateDlg.h"
#include "VeltMdRun/CMdStatusDlg.h"
#include "ArgonRestart.h"
#include "MdRunFixture.h"
#include "testing/ProcessGone.h"
#include "VeltMdRun/MdRunRoad.h"
#include "VeltMdRun/MdRunRequest.h"

#include "platform/EndingSteps.h"
#include "platform/NextStartRecord.h"
#include "platform/Resources.h"
#include "platform/ui/Frame.h"
#include "VeltBS/CFile64.h"
#include "VeltDB/KesDbSim.h"
#include "VeltDB/RestartFile.h"
#include "VeltDB/RunLock.h"
#include "VeltDocument/ZepText.h"
#include "VeltDB/TrajectoryWriter.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace velt::base;
using namespace velt::db;
using namespace velt::doc;

namespace {

using namespace velt::mainwin;
using mdrun_test::ModalScript;
using testing_support::ScriptedMessageBoxes;
using testing_support::TempEnvironment;

struct Road {
    mdrun_test::RunFolder f;
    CZepDoc doc;
    int simFileSize = 0;
    std::unique_ptr<MdRunRoad> road;

    explicit Road(const std::string& name = "run1", const std::string& previous = "", CWnd* frame = nullptr)
    {
        f.Input(name, previous);
        EXPECT_TRUE(doc.OnOpenDocument(f.File(name + ".zep").c_str()));
        MdRunContext ctx;
        ctx.doc = &doc;
        ctx.frame = frame;
        ctx.simFileSize = [this] { return simFileSize; };
        ctx.setSimFileSize = [this](int v) { simFileSize = v; };
        ctx.remoteExec = [] { return FALSE; };
        road = std::make_unique<MdRunRoad>(ctx);
    }
    // A program of the program folder that writes its arguments and folder.
    std::string StubViewer() const
    {
        const std::string log = f.env.Path("viewer.log");
        // The line goes in whole, by a rename: the test reads it as soon as
        // the file is there.
        const std::string path = f.env.WriteFile("program/Atomscope", "#!/bin/sh\necho \"$# $1 $(pwd)\" > " + log +
                                                      ".part && mv " + log + ".part " + log + "\n");
        ::chmod(path.c_str(), 0755);
        return log;
    }
};

TEST(MdRunRoad, RunEstimateAndCheckSendTheirRequests)
{
    Road r;
    r.f.Script("* marker rst msg\n");
    ModalScript modal;
    ScriptedMessageBoxes boxes;
    struct stat before { };
    ::stat(r.f.File("run1.zep").c_str(), &before);

    r.road->OnExecuteMd();
    EXPECT_TRUE(r.road->StatusDialog().IsVisible());
    EXPECT_TRUE(r.road->StatusDialog().IsNormalEnd());
    struct stat after { };
    ::stat(r.f.File("run1.zep").c_str(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino) << "an unmodified input without outputs is not saved again";

    r.doc.RemoveRunOutput();
    r.road->OnEstimateMd();
    EXPECT_TRUE(r.road->EstimateDialog().m_visible);
    EXPECT_EQ(r.road->EstimateDialog().m_line1, 10);
    EXPECT_EQ(r.doc.m_runMode, 0);

    r.doc.RemoveRunOutput();
    r.road->OnCheckMd();
    EXPECT_EQ(r.doc.m_runMode, 0);
    EXPECT_FALSE(r.doc.HasRunOutput()) << "a check run leaves no output";
    EXPECT_TRUE(boxes.ShownIds().empty());
    const std::string base = r.f.dir + "/run1";
    const std::vector<std::string> requests = r.f.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0], r.f.Request(base));
    // The estimate and the check try a copy in a folder of their own.
    for (const auto& [i, tail] : {std::pair {1, "/run1\\t-E"}, std::pair {2, "/run1\\t-C"}}) {
        const std::string& request = requests[static_cast<std::size_t>(i)];
        EXPECT_NE(request.find("velt-trial-"), std::string::npos) << request;
        EXPECT_EQ(request.substr(request.size() - std::strlen(tail)), tail) << request;
    }
}

TEST(MdRunRoad, UnsavedInputsAreSavedFirstAndCancelSendsNothing)
{
    ModalScript modal;
    {
        // Never saved: message 1000 and the save-as dialog.
        Road r;
        velt::db::KesDbMolCrystal argon;
        doc_test::FillArgonCrystal(argon, 3, 5.7);
        CZepDoc fresh;
        fresh.SetSystemFromCrystal(argon);
        MdRunContext ctx;
        ctx.doc = &fresh;
        MdRunRoad road(ctx);
        auto saved = CZepDoc::Ui().chooseSavePath;
        CZepDoc::Ui().chooseSavePath = [](CString&) { return false; };
        ScriptedMessageBoxes boxes;
        EXPECT_FALSE(road.ExecuteMd(FALSE));
        CZepDoc::Ui().chooseSavePath = saved;
        EXPECT_EQ(boxes.ShownIds(), (std::vector<UINT> {1011, 1000})) << "no potentials, then never saved";
        EXPECT_TRUE(r.f.Requests().empty());
    }
    {
        // Read from a structure file: message 1001 even unmodified.
        Road r;
        r.doc.SetPathName(r.f.File("run1.bdl").c_str());
        r.doc.SetModifiedFlag(FALSE);
        auto saved = CZepDoc::Ui().chooseSavePath;
        CZepDoc::Ui().chooseSavePath = [](CString&) { return false; };
        ScriptedMessageBoxes boxes;
        EXPECT_FALSE(r.road->ExecuteMd(TRUE));
        CZepDoc::Ui().chooseSavePath = saved;
        EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {1001});
        EXPECT_TRUE(r.f.Requests().empty());
    }
    {
        // A shipped example, unchanged: it says so and is saved where the
        // user says (the Data folder) before it runs; its runs never write
        // beside the shipped file.
        Road r;
        r.f.Script("* marker rst\n");
        const CString programBefore = KesEnv::GetDir(KesEnv::DIR_PROGRAM),
                      dataBefore = KesEnv::GetDir(KesEnv::DIR_PRV_DATA);
        const std::string examples = r.f.env.ProgramDir() + "/Examples", data = r.f.env.Path("data");
        std::filesystem::create_directories(examples);
        std::filesystem::create_directories(data);
        std::filesystem::copy_file(r.f.File("run1.zep"), examples + "/run1.zep");
        KesEnv::SetDir(KesEnv::DIR_PROGRAM, r.f.env.ProgramDir().c_str());
        KesEnv::SetDir(KesEnv::DIR_PRV_DATA, data.c_str());
        CZepDoc example;
        ASSERT_TRUE(example.OnOpenDocument((examples + "/run1.zep").c_str()));
        MdRunContext ctx;
        ctx.doc = &example;
        MdRunRoad road(ctx);
        auto saved = CZepDoc::Ui().chooseSavePath;
        CZepDoc::Ui().chooseSavePath = [&](CString& path) {
            path = (data + "/mine.zep").c_str();
            return true;
        };
        ScriptedMessageBoxes boxes;
        EXPECT_TRUE(road.ExecuteMd(TRUE));
        CZepDoc::Ui().chooseSavePath = saved;
        KesEnv::SetDir(KesEnv::DIR_PROGRAM, programBefore);
        KesEnv::SetDir(KesEnv::DIR_PRV_DATA, dataBefore);
        EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {MdRunRoad::kMsgShippedInput});
        EXPECT_EQ(example.GetPathName(), (data + "/mine.zep").c_str());
        ASSERT_EQ(r.f.Requests().size(), 1u);
        EXPECT_EQ(r.f.Requests()[0], r.f.Request(data + "/mine"));
        std::vector<std::string> shipped;
        for (const auto& e : std::filesystem::directory_iterator(examples))
            shipped.push_back(e.path().filename().string());
        EXPECT_EQ(shipped, std::vector<std::string> {"run1.zep"}) << "the run wrote into the program's folders";
    }
    {
        // A check of an input never saved asks nothing to be saved (a check
        // saves nothing): it tries the input as it stands, which stays new.
        Road r;
        r.f.Script("* msg\n");
        CZepDoc fresh;
        ASSERT_TRUE(fresh.OpenRecoveryCopy(r.f.File("run1.zep").c_str(), "", "Prog"));
        ASSERT_TRUE(fresh.HasNoPath());
        MdRunContext ctx;
        ctx.doc = &fresh;
        MdRunRoad road(ctx);
        int asked = 0;
        auto saved = CZepDoc::Ui().chooseSavePath;
        CZepDoc::Ui().chooseSavePath = [&](CString&) {
            ++asked;
            return false;
        };
        ScriptedMessageBoxes boxes;
        road.OnCheckMd();
        CZepDoc::Ui().chooseSavePath = saved;
        EXPECT_EQ(asked, 0) << "the save dialog opened";
        EXPECT_TRUE(boxes.ShownIds().empty());
        ASSERT_EQ(r.f.Requests().size(), 1u);
        EXPECT_NE(r.f.Requests()[0].find("/Untitled\\t-C"), std::string::npos) << r.f.Requests()[0];
        EXPECT_TRUE(fresh.HasNoPath());
        EXPECT_TRUE(fresh.IsModified());
    }
}

TEST(MdRunRoad, FailuresAreReportedAndTheViewerStartsOnlyAfterANormalEnd)
{
    ModalScript modal;
    {
        Road r;
        r.f.UseServer(r.f.env.Path("missing/Runwatch"));
        ScriptedMessageBoxes boxes;
        EXPECT_FALSE(r.road->ExecuteMd(TRUE));
        EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {289});
    }
    for (const bool normal : {true, false}) {
        Road r;
        const std::string log = r.StubViewer();
        r.f.Script(normal ? "* marker rst\n" : "* sts rst\n");
        r.road->OnExecuteMd();
        EXPECT_EQ(r.road->StatusDialog().IsNormalEnd(), normal);
        // The viewer starts at once; a second is plenty to see it did not.
        const bool started = mdrun_test::WaitFor([&] { return std::filesystem::exists(log); }, normal ? 10000 : 1000);
        EXPECT_EQ(started, normal);
        if (normal) {
            // No trajectory was written: the viewer starts without one.
            EXPECT_EQ(testing_support::TempEnvironment::ReadFile(log), "0  " + r.f.env.ProgramDir() + "\n");
        }
    }
    {
        // With a trajectory the viewer gets its path as its one argument,
        // in the input's folder.
        Road r;
        const std::string log = r.StubViewer();
        r.f.env.WriteFile("runs/my run.sim", "x");
        const int viewer = MdRunRoad::LaunchTool(r.f.env.ProgramDir().c_str(), "Atomscope", r.f.dir.c_str(), "my run");
        EXPECT_GT(viewer, 0);
        ASSERT_TRUE(mdrun_test::WaitFor([&] { return std::filesystem::exists(log); }));
        EXPECT_EQ(testing_support::TempEnvironment::ReadFile(log), "1 " + r.f.dir + "/my run.sim " + r.f.dir + "\n");
        // The ended viewer does not stay behind as a zombie of the main program.
        EXPECT_TRUE(testing_support::ProcessGone(viewer));
    }
}

// During a run the main window takes no input; it says so and what can be
// done, and closing it asks as the progress window's Cancel does.
TEST(MdRunRoad, TheMainWindowSaysARunIsOnAndClosingItAsksToEndTheCalculation)
{
    platform::ui::EnsureApplication();
    ModalScript modal;
    for (const bool end : {false, true}) {
        CFrameWnd frame;
        ASSERT_TRUE(frame.Create("Main"));
        frame.ShowWindow(SW_SHOW);
        Road r("run1", "", &frame);
        r.f.Script("* hold marker rst\n");
        ScriptedMessageBoxes boxes;
        boxes.Answer(end ? IDYES : IDNO);
        QString notice;
        bool stillOpen = false;
        QTimer close, release;
        release.setSingleShot(true);
        // Closed once the run program has the request.
        QObject::connect(&close, &QTimer::timeout, [&] {
            if (!std::filesystem::exists(r.f.log) || std::filesystem::file_size(r.f.log) == 0)
                return;
            close.stop();
            auto* label = frame.GetWidget()->findChild<QLabel*>("veltRunNotice");
            notice = label && label->isVisible() ? label->text() : QString();
            frame.GetWidget()->close(); // the title bar's close box
        });
        // Without an end the run goes on until it is let go.
        QObject::connect(&release, &QTimer::timeout, [&] {
            stillOpen = frame.GetWidget()->isVisible();
            r.f.env.WriteFile("runs/run1.release", "");
        });
        close.start(100);
        release.start(end ? 30000 : 8000);
        r.road->OnExecuteMd();
        EXPECT_TRUE(notice.contains("MD run is in progress")) << notice.toStdString();
        EXPECT_TRUE(notice.contains("Cancel in the MD window")) << notice.toStdString();
        ASSERT_FALSE(boxes.Shown().empty()) << end;
        // The question says what the run would leave: this input writes no
        // restart file at a cancel, and the run has written none yet.
        const std::string question = boxes.Shown()[0].text.GetString();
        EXPECT_EQ(question.rfind("End the calculation?", 0), 0u) << question;
        EXPECT_NE(question.find("cannot be continued"), std::string::npos) << question;
        EXPECT_EQ(!end, r.road->StatusDialog().IsNormalEnd())
            << "Yes ends the calculation; the last box: " << boxes.Shown().back().text.GetString();
        if (!end) {
            EXPECT_TRUE(stillOpen) << "No keeps the window and the run";
            EXPECT_EQ(1u, boxes.Shown().size());
        }
        EXPECT_EQ(nullptr, frame.GetWidget()->findChild<QLabel*>("veltRunNotice")) << "the notice goes with the run";
    }
}

TEST(MdRunRoad, ALiveRunOfTheNameIsRefusedAndAFailureNamesTheRunAndItsCause)
{
    ModalScript modal;
    {
        Road r;
        r.f.env.WriteFile("runs/run1.sim", "the live run's steps");
        velt::db::RunLock live;
        std::string why;
        ASSERT_TRUE(live.Acquire(r.f.dir, "run1", why)) << why;
        ScriptedMessageBoxes boxes;
        EXPECT_FALSE(r.road->ExecuteMd(TRUE));
        ASSERT_EQ(boxes.ShownIds(), std::vector<UINT> {280}) << "nothing asked about removing its outputs";
        EXPECT_NE(boxes.Shown()[0].text.Find("run1"), -1) << boxes.Shown()[0].text.GetString();
        EXPECT_TRUE(r.f.Requests().empty());
        EXPECT_FALSE(r.f.Exists("run1.exp")) << "nothing converted";
        EXPECT_EQ(testing_support::TempEnvironment::ReadFile(r.f.File("run1.sim")), "the live run's steps");
    }
    {
        Road r;
        r.f.Script("* fail\n");
        ScriptedMessageBoxes boxes;
        EXPECT_FALSE(r.road->ExecuteMd(TRUE));
        ASSERT_EQ(boxes.ShownIds(), std::vector<UINT> {281});
        const std::string text = boxes.Shown()[0].text.GetString();
        EXPECT_NE(text.find("run1"), std::string::npos) << text;
        EXPECT_NE(text.find("a fake failure"), std::string::npos) << text;
    }
    {
        // An input the engine refused at its start is said to be refused,
        // not to have failed.
        Road r;
        r.f.Script("* inputrefused fail\n");
        ScriptedMessageBoxes boxes;
        EXPECT_FALSE(r.road->ExecuteMd(TRUE));
        ASSERT_EQ(boxes.ShownIds(), std::vector<UINT> {MdRunRequest::kMsgRunRefused});
        const std::string text = boxes.Shown()[0].text.GetString();
        EXPECT_NE(text.find("The MD run run1 was refused"), std::string::npos) << text;
        EXPECT_EQ(text.find("failed"), std::string::npos) << text;
    }
    {
        // No program for the run: the layer's reason comes with the message.
        Road r;
        r.f.UseServer(r.f.env.Path("missing/Runwatch"));
        ScriptedMessageBoxes boxes;
        EXPECT_FALSE(r.road->ExecuteMd(TRUE));
        ASSERT_EQ(boxes.ShownIds(), std::vector<UINT> {289});
        EXPECT_NE(boxes.Shown()[0].text.Find("missing/Runwatch"), -1) << boxes.Shown()[0].text.GetString();
    }
}

// A check and an estimate try the document as it stands, unsaved changes
// included, on a copy in a folder of their own: nothing is asked, the
// input's file and the last run's outputs (its trajectory) stay, and the
// trial's folder goes once its messages are read.
TEST(MdRunRoad, TrialsLeaveTheInputAndTheLastRunsOutputs)
{
    struct Trial {
        const char* name;
        std::function<void(MdRunRoad&)> run;
        std::function<bool(MdRunRoad&)> shown; // what the trial's dialog read
    };
    std::vector<CString> checkLines;
    const Trial trials[] = {
        {"check", [](MdRunRoad& road) { road.OnCheckMd(); }, [&](MdRunRoad&) { return !checkLines.empty(); }},
        {"estimate", [](MdRunRoad& road) { road.OnEstimateMd(); },
         [](MdRunRoad& road) { return road.EstimateDialog().m_visible && road.EstimateDialog().m_line1 == 10; }},
    };
    for (const Trial& t : trials) {
        ModalScript modal([&](CWnd& w) {
            if (auto* check = dynamic_cast<CMdCheckDlg*>(&w))
                checkLines = check->Entries();
        });
        checkLines.clear();
        Road r;
        r.f.Script("* msg\n");
        r.f.env.WriteFile("runs/run1.sim", "the last run's trajectory");
        r.f.env.WriteFile("runs/run1.sts", "the last run's status");
        struct stat before { };
        ::stat(r.f.File("run1.zep").c_str(), &before);
        r.doc.SetTemperature(350.0);
        ScriptedMessageBoxes boxes;
        t.run(*r.road);
        EXPECT_TRUE(boxes.ShownIds().empty()) << t.name;
        EXPECT_EQ(TempEnvironment::ReadFile(r.f.File("run1.sim")), "the last run's trajectory") << t.name;
        EXPECT_EQ(TempEnvironment::ReadFile(r.f.File("run1.sts")), "the last run's status") << t.name;
        EXPECT_FALSE(r.f.Exists("run1.msg")) << t.name;
        struct stat after { };
        ::stat(r.f.File("run1.zep").c_str(), &after);
        EXPECT_EQ(before.st_ino, after.st_ino) << t.name << ": the input's file is left as it was";
        EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec) << t.name;
        EXPECT_TRUE(r.doc.IsModified()) << t.name;
        EXPECT_EQ(r.doc.m_runMode, 0) << t.name;
        EXPECT_TRUE(t.shown(*r.road)) << t.name;
        const std::vector<std::string> requests = r.f.Requests();
        ASSERT_EQ(requests.size(), 1u) << t.name;
        const std::size_t from = requests[0].find('/'), to = requests[0].rfind("/run1");
        ASSERT_NE(from, std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(requests[0].substr(from, to - from))) << t.name << ": " << requests[0];

        // A run saves its changes as before, and asks before the outputs go.
        boxes.Clear();
        boxes.Answer(IDYES);
        r.road->OnExecuteMd();
        EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {1510}) << t.name;
        EXPECT_FALSE(r.doc.IsModified()) << t.name;
    }
}

// An input the engine cannot run is refused before anything of the last
// run goes: from the main view (changed and unsaved, or saved) and from
// the batch queue, whose inputs are read from their files.
TEST(MdRunRoad, AnInputTheEngineRefusesKeepsTheLastRunsOutputs)
{
    ModalScript modal;
    for (const char* road : {"run", "run saved", "batch"}) {
        SCOPED_TRACE(road);
        Road r;
        for (const char* tail : {".sim", ".rst", ".sts"})
            r.f.env.WriteFile(std::string("runs/run1") + tail, std::string("the last run's ") + tail);
        r.doc.SetTemperature(2.0e6);
        const bool saved = std::string(road) != "run";
        if (saved) {
            ASSERT_TRUE(r.doc.OnSaveDocument(r.f.File("run1.zep").c_str()));
        }
        ScriptedMessageBoxes boxes;
        boxes.Answer(IDYES); // to removing the outputs, were it asked
        if (std::string(road) == "batch") {
            CExecuteMdDlg batch;
            batch.Create();
            batch.AddPaths({r.f.File("run1.zep").c_str()});
            EXPECT_EQ(batch.m_queue.GetItemCount(), 0) << "not queued";
        } else {
            r.road->OnExecuteMd();
        }
        ASSERT_EQ(boxes.ShownIds(), std::vector<UINT> {8500});
        const std::string text = boxes.Shown()[0].text.GetString();
        EXPECT_NE(text.find("The MD run run1 is refused"), std::string::npos) << text;
        EXPECT_NE(text.find("The temperature schedule holds 2e+06 K; the engine runs temperatures up to 1e+06 K."),
                  std::string::npos)
            << text;
        for (const char* tail : {".sim", ".rst", ".sts"})
            EXPECT_EQ(TempEnvironment::ReadFile(r.f.File(std::string("run1") + tail)),
                      std::string("the last run's ") + tail);
        EXPECT_TRUE(r.f.Requests().empty());
        EXPECT_EQ(r.doc.IsModified(), !saved) << "an unsaved change stays unsaved";
    }
}

// At an end the user did not choose while Check Run's window is open, the
// trial's folder goes from the temporary folder; while a run holds the
// window, the run is recorded for the next start to say where it stopped.
TEST(MdRunRoad, AnUnchosenEndRemovesTheTrialsFolderAndRecordsTheRunItHolds)
{
    Road r;
    std::string trialFolder;
    bool goneAtEnd = false;
    ModalScript modal([&](CWnd& w) {
        if (!dynamic_cast<CMdCheckDlg*>(&w) || r.f.Requests().empty())
            return;
        // The request names the trial's folder.
        const std::string request = r.f.Requests()[0];
        const std::size_t from = request.find('/'), to = request.rfind("/run1");
        trialFolder = request.substr(from, to - from);
        const bool there = std::filesystem::exists(trialFolder);
        platform::RunEndingSteps("Velt");
        goneAtEnd = there && !std::filesystem::exists(trialFolder);
    });
    r.f.Script("* msg\n");
    ScriptedMessageBoxes boxes;
    r.road->OnCheckMd();
    EXPECT_NE(trialFolder.find("velt-trial-"), std::string::npos) << trialFolder;
    EXPECT_TRUE(goneAtEnd) << trialFolder << " is left in the temporary folder";
    EXPECT_TRUE(platform::RecordedForNextStart("Velt", "Runs").empty()) << "a trial is no run to continue";

    r.f.Script("* hold marker rst\n");
    std::vector<platform::RecordedEntry> recorded;
    QTimer end;
    QObject::connect(&end, &QTimer::timeout, [&] {
        if (!std::filesystem::exists(r.f.log) || std::filesystem::file_size(r.f.log) == 0)
            return;
        end.stop();
        platform::RunEndingSteps("Velt");
        recorded = platform::RecordedForNextStart("Velt", "Runs");
        r.f.env.WriteFile("runs/run1.release", "");
    });
    std::filesystem::remove(r.f.log);
    end.start(50);
    r.road->OnExecuteMd();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].name, r.f.dir + "/run1");
    for (const platform::RecordedEntry& e : recorded)
        platform::ForgetForNextStart("Velt", "Runs", e.name);
}

// Yes to removing the outputs of a run that was cancelled (or of one that
// ended) is a yes to the run: the size dialog, then the run, at once.
TEST(MdRunRoad, YesToRemovingTheLastOutputsRunsTheInput)
{
    for (const bool modified : {false, true}) {
        int sizeDialogs = 0;
        ModalScript modal([&](CWnd& w) {
            if (auto* size = dynamic_cast<CFileEstimateDlg*>(&w)) {
                ++sizeDialogs;
                size->OnOK();
            }
        });
        Road r;
        r.simFileSize = 1;
        r.f.Script("* sts\n"); // cancelled: a status without the normal end
        {
            ScriptedMessageBoxes boxes;
            r.road->OnExecuteMd();
        }
        ASSERT_EQ(r.f.Requests().size(), 1u);
        ASSERT_TRUE(r.doc.HasRunOutput());
        ASSERT_EQ(sizeDialogs, 1);
        r.f.Script("* marker rst\n");
        if (modified)
            r.doc.SetTemperature(350.0);
        ScriptedMessageBoxes boxes;
        boxes.Answer(IDYES);
        r.road->OnExecuteMd();
        ASSERT_FALSE(boxes.ShownIds().empty()) << modified;
        EXPECT_EQ(boxes.ShownIds()[0], 1510u) << modified;
        EXPECT_EQ(sizeDialogs, 2) << modified;
        EXPECT_EQ(r.f.Requests().size(), 2u) << modified << ": the run starts after Yes";
        EXPECT_TRUE(r.road->StatusDialog().IsNormalEnd()) << modified;
    }
}

TEST(MdRunRoad, RefusesNamesThatWouldChangeTheRequest)
{
    ModalScript modal;
    Road r;
    ScriptedMessageBoxes boxes;
    EXPECT_FALSE(r.road->RunOneInput((r.f.dir + "\tx").c_str(), "run1"));
    EXPECT_FALSE(r.road->RunOneInput(r.f.dir.c_str(), "run1\n"));
    EXPECT_EQ(boxes.ShownIds(), (std::vector<UINT> {288, 288}));
    EXPECT_TRUE(r.f.Requests().empty());
}

} // namespace

namespace {

std::string Bytes(const std::string& path)
{
    return testing_support::TempEnvironment::ReadFile(path);
}

TEST(MdRunRoad, AChainRunsOldestFirstAndMergesOnlyAfterANormalEnd)
{
    ModalScript modal;
    for (const bool normal : {true, false}) {
        Road r("b", "a");
        r.f.Input("a");
        doc_test::SimSpec a, b;
        b.n = b.l = 500;
        b.offset = 0.5f;
        doc_test::WriteSim(r.f.env.Path("a.sim"), a);
        doc_test::WriteSim(r.f.env.Path("b.sim"), b);
        r.doc.m_fileSwitch3 = 1; // item 7201: append to the previous run
        r.f.Script("a marker rst sim=" + r.f.env.Path("a.sim") + "\nb " + (normal ? "marker" : "sts") +
                   " rst sim=" + r.f.env.Path("b.sim") + "\n");
        ScriptedMessageBoxes boxes;
        EXPECT_EQ(r.road->ExecuteMd(TRUE), normal ? TRUE : FALSE)
            << (boxes.Shown().empty() ? "" : boxes.Shown().back().text.GetString());
        EXPECT_EQ(r.f.Requests(),
                  (std::vector<std::string> {r.f.Request(r.f.dir + "/a"), r.f.Request(r.f.dir + "/b")}));
        EXPECT_EQ(Bytes(r.f.File("a.sim")), Bytes(r.f.env.Path("a.sim"))) << "the previous trajectory is never changed";
        EXPECT_FALSE(r.f.Exists("b.tmp"));
        if (!normal) {
            EXPECT_EQ(Bytes(r.f.File("b.sim")), Bytes(r.f.env.Path("b.sim"))) << "kept as the engine wrote it";
            continue;
        }
        CFile64 file;
        ASSERT_TRUE(file.Open(r.f.File("b.sim").c_str(), CFile::modeRead));
        KesDbSim sim;
        sim.ReadHead(&file);
        EXPECT_EQ(sim.storedSteps, 150) << "every frame of both runs";
        EXPECT_EQ(sim.totalSteps, 1500);
    }
}

// A previous trajectory that the merge could not join is found before the
// continuation runs, not after all its steps; the box says which of its
// stored steps are whole.
TEST(MdRunRoad, AContinuationWhosePreviousTrajectoryIsCutIsNotRun)
{
    ModalScript modal;
    for (const bool queued : {false, true}) {
        Road r("b", "a");
        r.f.Input("a");
        doc_test::SimSpec a;
        doc_test::WriteSim(r.f.env.Path("a.sim"), a);
        const std::string whole = Bytes(r.f.env.Path("a.sim"));
        r.f.env.WriteFile("runs/a.sim", whole.substr(0, whole.size() * 5 / 8));
        const auto restart = RestartFile::Write(mdrun_test::ArgonRestart(1000), "a");
        r.f.env.WriteFile("runs/a.rst", std::string(restart.begin(), restart.end()));
        r.doc.m_fileSwitch3 = 1; // item 7201: append to the previous run
        r.f.Script("b marker rst\n");
        ScriptedMessageBoxes boxes;
        if (queued)
            EXPECT_FALSE(CExecuteMdDlg::RunOneInput(r.f.dir.c_str(), "b"));
        else
            EXPECT_FALSE(r.road->ExecuteMd(TRUE));
        EXPECT_TRUE(r.f.Requests().empty()) << queued << ": nothing was run";
        ASSERT_EQ(boxes.ShownIds(), std::vector<UINT> {queued ? 2777u : 2776u});
        const std::string text = boxes.Shown()[0].text.GetString();
        EXPECT_NE(text.find("a.sim"), std::string::npos) << text;
        EXPECT_NE(text.find("only the first 61 are whole"), std::string::npos) << text;
        EXPECT_FALSE(r.f.Exists("b.exp")) << queued;
    }
}

TEST(MdRunRoad, WithoutAppendingTheTrajectoriesStaySeparate)
{
    ModalScript modal;
    Road r("b", "a");
    r.f.Input("a");
    doc_test::SimSpec b;
    b.n = b.l = 500;
    doc_test::WriteSim(r.f.env.Path("b.sim"), b);
    r.f.env.WriteFile("runs/a.sim", "done");
    const auto restart = RestartFile::Write(mdrun_test::ArgonRestart(1000), "a");
    r.f.env.WriteFile("runs/a.rst", std::string(restart.begin(), restart.end()));
    r.f.Script("b marker rst sim=" + r.f.env.Path("b.sim") + "\n");
    r.doc.m_fileSwitch3 = 0;
    EXPECT_TRUE(r.road->ExecuteMd(TRUE));
    EXPECT_EQ(Bytes(r.f.File("b.sim")), Bytes(r.f.env.Path("b.sim")));
}

} // namespace

namespace {

TEST(MdRunRoad, TakeOverMovesTheAtomsToTheLastStepWithoutMerging)
{
    ModalScript modal;
    Road r;
    doc_test::SimSpec spec;
    spec.atoms = 108;
    spec.oneMolecule = true;
    spec.n = spec.l = 100;
    spec.f = spec.interval = 20;
    doc_test::WriteSim(r.f.env.Path("run1.sim"), spec);
    r.f.Script("run1 marker rst sim=" + r.f.env.Path("run1.sim") + "\n");
    int undoReset = 0, recreated = 0;
    MdRunContext ctx;
    ctx.doc = &r.doc;
    ctx.resetUndo = [&] { ++undoReset; };
    ctx.recreateModel = [&] { ++recreated; };
    MdRunRoad road(ctx);
    const double before = r.doc.GetMolType(0)->placementList.head->x;
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDNO);
    road.OnExecuteMdTakeOver();
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {1023});
    EXPECT_TRUE(r.f.Requests().empty());
    boxes.Clear();
    boxes.Answer(IDYES);
    road.OnExecuteMdTakeOver();
    EXPECT_EQ(boxes.ShownIds(), (std::vector<UINT> {1023, 2006}));
    EXPECT_EQ(r.f.Requests().size(), 1u);
    EXPECT_EQ(undoReset, 1);
    EXPECT_EQ(recreated, 1);
    EXPECT_TRUE(r.doc.IsModified());
    EXPECT_EQ(r.doc.m_takeOver, 0);
    EXPECT_NE(r.doc.GetMolType(0)->placementList.head->x, before);
}

} // namespace

namespace {

// The main window stays on the screen while a run holds it, and the box
// that says the run failed comes up over it, not over nothing.
TEST(MdRunRoad, TheMainWindowStaysOnTheScreenThroughARunAndItsFailure)
{
    ModalScript modal;
    Road r;
    r.f.Script("run1 hold fail\n");
    QWidget window;
    window.show();
    CWnd frame;
    frame.Attach(&window);
    MdRunContext ctx;
    ctx.doc = &r.doc;
    ctx.frame = &frame;
    MdRunRoad road(ctx);
    // Timers run while the request waits: look at the frame, then let the
    // run end.
    bool minimisedDuringRun = true;
    QTimer::singleShot(300, [&] {
        minimisedDuringRun = window.windowState() & Qt::WindowMinimized;
        r.f.env.WriteFile("runs/run1.release", "");
    });
    std::vector<std::pair<UINT, bool>> boxes; // id, the window on the screen when it came
    bool noticeUnderBox = false;
    const platform::MessageBoxHandler before = platform::SetMessageBoxHandler([&](const platform::MessageBoxRequest& b) {
        boxes.emplace_back(b.stringId, window.isVisible() && !(window.windowState() & Qt::WindowMinimized));
        const auto* notice = window.findChild<QLabel*>("veltRunNotice");
        noticeUnderBox = noticeUnderBox || (notice && notice->isVisible());
        return platform::DefaultButton(b.type);
    });
    EXPECT_FALSE(road.ExecuteMd(TRUE)) << "the run failed";
    platform::SetMessageBoxHandler(before);
    EXPECT_FALSE(minimisedDuringRun);
    EXPECT_EQ(boxes, (std::vector<std::pair<UINT, bool>> {{MdRunRequest::kMsgRunFailed, true}}));
    EXPECT_FALSE(noticeUnderBox) << "the window does not say that the run is in progress under its failure";
    frame.Detach();
}

} // namespace

// A fit whose trial points take the road of one MD run to the stand-in
// run-progress program, and the size limit of those runs.
#include "MdRunFixture.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltForcefield/FitRun.h"
#include "VeltMdRun/FitRunService.h"
#include "VeltMdRun/MdRunRoad.h"
#include "testing/TestEnvironment.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

using namespace velt::mainwin;
using velt::doc::CZepDoc;

// Stands in for the evaluation of a trial point and hands out the listed merits in order. One
// point more than listed makes at() throw, so the list also bounds how many points a fit may run.
struct MeritsInTurn : velt::ff::MeritSource {
    std::vector<float> merits;
    size_t next = 0;
    float EvaluateMerit(CZepDoc&, velt::ff::FitTargetBlock&, velt::ff::FitLog&) override { return merits.at(next++); }
};

struct FitRoad {
    mdrun_test::RunFolder f;
    CZepDoc doc;
    std::unique_ptr<MdRunRoad> road;

    FitRoad()
    {
        // Whatever its name, each run gets a status file with the normal-end text and a restart
        // file, so it counts as ended well without an engine.
        f.Script("* marker rst\n");
        f.Input("argon");
        // EXPECT is used because a constructor cannot hold ASSERT, which returns from the function
        // on failure.
        EXPECT_TRUE(doc.OnOpenDocument(f.File("argon.zep").c_str()));
        MdRunContext ctx;
        ctx.doc = &doc;
        ctx.remoteExec = [] { return FALSE; };
        road = std::make_unique<MdRunRoad>(ctx);
    }
    // Epsilon and sigma of argon flagged, one target.
    velt::ff::FitSetup Setup()
    {
        velt::ff::FitSetup setup;
        setup.doc = &doc;
        setup.workFolder = f.env.Path("work").c_str();
        mdrun_test::fs::create_directories(setup.workFolder.str());
        // Each value is followed by its flag, and "O" marks it for fitting. The row has six cells,
        // so the last column below is index 5, the flag of sigma.
        setup.parameters.rows = {{"AR,Ar", "AR,Ar", "2.384640e-01", "O", "3.400000e+00", "O"}};
        setup.lastColumn = 5;
        setup.properties.compressibility = true;
        return setup;
    }
};

// The trial points are copies of the document with its unsaved change;
// neither the document nor its file change.
TEST(FitRunService, TrialPointsTakeTheRoadOfOneRun)
{
    FitRoad r;
    mdrun_test::ModalScript modal;
    testing_support::ScriptedMessageBoxes boxes;
    const CString userPath = r.doc.GetPathName();
    auto read = [&] {
        std::ifstream in(r.f.File("argon.zep"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string userFile = read();
    // This change exists in memory only. Finding it in a trial's input proves that the trial was
    // made from the open document and not from its file.
    std::snprintf(r.doc.m_comment2, sizeof r.doc.m_comment2, "changed after the save");
    r.doc.SetModifiedFlag(TRUE);
    FitRunService service(*r.road);
    velt::ff::FitSetup setup = r.Setup();
    MeritsInTurn merit;
    // Two fitted parameters need three starting points, which get 3, 2 and 1; the reflection that
    // follows gets 0, and the fit ends there.
    merit.merits = {3.0f, 2.0f, 1.0f, 0.0f};
    velt::ff::FitRun run(setup, service, merit);
    EXPECT_TRUE(run.Run()) << run.LastCode();
    EXPECT_TRUE(boxes.ShownIds().empty());
    const std::string out = setup.workFolder.str() + "/argon";
    // The order counts too: the starting points run from iter_2 down to iter_0, each in a folder
    // of its own under the document's name.
    EXPECT_EQ(r.f.Requests(),
              (std::vector<std::string> {r.f.Request(out + "/iter_2/argon"), r.f.Request(out + "/iter_1/argon"),
                                         r.f.Request(out + "/iter_0/argon"),
                                         r.f.Request(out + "/iter1/reflection/argon")}));
    CZepDoc last;
    ASSERT_TRUE(last.OnOpenDocument((out + "/iter1/reflection/argon.zep").c_str()));
    EXPECT_STREQ(last.m_comment2, "changed after the save");
    EXPECT_EQ(userPath, r.doc.GetPathName());
    EXPECT_TRUE(r.doc.IsModified());
    EXPECT_TRUE(read() == userFile) << "the user's file was written";
}

TEST(FitRunService, ATrajectoryOf2GBOrMoreIsRefusedBeforeTheRun)
{
    FitRoad r;
    mdrun_test::ModalScript modal;
    testing_support::ScriptedMessageBoxes boxes;
    FitRunService service(*r.road);
    // Storing each of 4000000 steps makes 4000000 frames, so some 500 bytes per frame are enough
    // to reach 2 GB.
    r.doc.SetTotalSteps(4000000);
    r.doc.SetFirstOutputStep(1);
    r.doc.SetLastOutputStep(4000000);
    r.doc.SetOutputInterval(1);
    // Makes sure the estimate really reaches the limit; otherwise the refusal below could have
    // another cause.
    ASSERT_GE(r.doc.EstimateSimSize(), FitRunService::kSimLimit);
    EXPECT_FALSE(service.RunMd(r.doc));
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {FitRunService::kMsgSimTooLarge});
    EXPECT_TRUE(r.f.Requests().empty());
}

TEST(FitRunService, DuringAFitOnlyTheCancelButtonTakesInputAndCancelStopsBeforeTheNextPoint)
{
    FitRoad r;
    mdrun_test::ModalScript modal;
    testing_support::ScriptedMessageBoxes boxes;
    QWidget window;
    auto* cancel = new QPushButton("Cancel", &window);
    auto* other = new QPushButton("Other", &window);
    int otherClicks = 0;
    QObject::connect(other, &QPushButton::clicked, [&] { ++otherClicks; });
    // Sends the press and release through the application, where event filters can hold them back.
    // QPushButton::click() would go past such filters and prove nothing.
    auto click = [](QWidget* w) {
        const QPointF at(2, 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(w, &press);
        QCoreApplication::sendEvent(w, &release);
    };

    FitRunService service(*r.road);
    velt::ff::FitSetup setup = r.Setup();
    struct ClickingMerits : velt::ff::MeritSource {
        std::function<void()> during;
        int count = 0;
        float EvaluateMerit(CZepDoc&, velt::ff::FitTargetBlock&, velt::ff::FitLog&) override
        {
            // Clicks while the second point is being evaluated, in the middle of the fit, with one
            // more starting point still to come.
            if (++count == 2)
                during();
            return static_cast<float>(10 - count);
        }
    } merit;
    {
        // Input is restricted for as long as this object lives, so the block has to end before the
        // last click of the test.
        FitInputScope scope(cancel, setup.hooks);
        // The handler refers to the scope, so cancel must not be clicked once the block has ended.
        QObject::connect(cancel, &QPushButton::clicked, [&] { scope.RequestCancel(); });
        // The other button comes first, while the fit is still going on and not yet cancelled, so
        // its click has to be held back by the scope.
        merit.during = [&] {
            click(other);
            click(cancel);
        };
        velt::ff::FitRun run(setup, service, merit);
        EXPECT_FALSE(run.Run());
        EXPECT_EQ(velt::ff::kFitCancelled, run.LastCode());
    }
    EXPECT_EQ(0, otherClicks);
    EXPECT_EQ(2, merit.count);
    // The second point had already run when cancel came; the third starting point is never
    // requested.
    EXPECT_EQ(2u, r.f.Requests().size());
    EXPECT_TRUE(boxes.ShownIds().empty());
    click(other);
    EXPECT_EQ(1, otherClicks) << "input reaches every widget again after the fit";
}

} // namespace

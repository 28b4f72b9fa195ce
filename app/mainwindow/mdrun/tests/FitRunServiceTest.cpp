// A fit whose trial points take the road of one MD run to the stand-in
// run-progress program, and the size limit of those runs.
#include "MdRunFixture.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltForcefield/FitRun.h"
#include "VeltMdRun/FitRunService.h"
#include "VeltMdRun/MdRunRoad.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using namespace velt::mainwin;
using velt::doc::CZepDoc;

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
        f.Script("* marker rst\n");
        f.Input("argon");
        EXPECT_TRUE(doc.OnOpenDocument(f.File("argon.zep").c_str()));
        MdRunContext ctx;
        ctx.doc = &doc;
        ctx.remoteExec = [] { return FALSE; };
        road = std::make_unique<MdRunRoad>(ctx);
    }
};

TEST(FitRunService, TrialPointsTakeTheRoadOfOneRun)
{
    FitRoad r;
    mdrun_test::ModalScript modal;
    testing_support::ScriptedMessageBoxes boxes;
    FitRunService service(*r.road);
    velt::ff::FitSetup setup;
    setup.doc = &r.doc;
    setup.workFolder = r.f.env.Path("work").c_str();
    mdrun_test::fs::create_directories(setup.workFolder.str());
    setup.parameters.rows = {{"AR,Ar", "AR,Ar", "2.384640e-01", "O", "3.400000e+00", "O"}};
    setup.lastColumn = 5;
    setup.properties.compressibility = true;
    MeritsInTurn merit;
    merit.merits = {3.0f, 2.0f, 1.0f, 0.0f};
    velt::ff::FitRun run(setup, service, merit);
    EXPECT_TRUE(run.Run()) << run.LastCode();
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {velt::ff::kMsgFitDone});
    const std::string out = setup.workFolder.str() + "/argon";
    EXPECT_EQ(r.f.Requests(),
              (std::vector<std::string> {r.f.Request(out + "/iter_2/argon"), r.f.Request(out + "/iter_1/argon"),
                                         r.f.Request(out + "/iter_0/argon"),
                                         r.f.Request(out + "/iter1/reflection/argon")}));
    // The document is the last point's, saved there.
    EXPECT_EQ(CString((out + "/iter1/reflection/argon.zep").c_str()), r.doc.GetPathName());
}

TEST(FitRunService, ATrajectoryOf2GBOrMoreIsRefusedBeforeTheRun)
{
    FitRoad r;
    mdrun_test::ModalScript modal;
    testing_support::ScriptedMessageBoxes boxes;
    FitRunService service(*r.road);
    r.doc.SetTotalSteps(4000000);
    r.doc.SetFirstOutputStep(1);
    r.doc.SetLastOutputStep(4000000);
    r.doc.SetOutputInterval(1);
    ASSERT_GE(r.doc.EstimateSimSize(), FitRunService::kSimLimit);
    EXPECT_FALSE(service.RunMd(r.doc));
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {FitRunService::kMsgSimTooLarge});
    EXPECT_TRUE(r.f.Requests().empty());
}

} // namespace

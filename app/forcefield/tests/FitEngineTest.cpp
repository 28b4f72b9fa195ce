// A two-variable density fit of argon whose points run on the engine.
#include "FitStandIn.h"
#include "FfTestSupport.h"
#include "Dynacore/Dynacore.h"
#include "VeltForcefield/FitError.h"
#include "VeltForcefield/FitRun.h"
#include "platform/MessageBox.h"

#include <filesystem>

using namespace velt::ff;
using namespace fit_test;
namespace fs = std::filesystem;
using namespace ff_test;

TEST_F(PotLibRootsTest, ArgonDensityFitRunsItsFirstSimplexAndOneIteration)
{
    velt::db::KesEnv::SetDir(5, kShippedPotLib.c_str());
    std::vector<UINT> boxes;
    const auto previous = platform::SetMessageBoxHandler([&](const platform::MessageBoxRequest& r) {
        boxes.push_back(r.stringId);
        return IDOK;
    });
    velt::doc::CZepDoc doc;
    MakeArgonDoc(doc, {"AR"}, 64, 15.5, env.Path("docs"), "argon", 40, 20);
    doc.SetTemperature(90.0);
    doc.SetInterCutoff(7.0);
    FitSetup setup;
    setup.doc = &doc;
    const std::string work = env.Path("work");
    fs::create_directories(work);
    setup.workFolder = work.c_str();
    FillLikePairRows(doc, setup);
    ASSERT_EQ(1, setup.parameters.RowCount());
    setup.parameters.SetCell(0, 3, "O"); // epsilon
    setup.parameters.SetCell(0, 5, "O"); // sigma
    setup.properties.density = true;
    setup.properties.densityTarget = 1.4;
    setup.properties.densityPercent = 0.1;
    const std::string out = work + "/argon";
    // Stop before the second iteration's first point.
    setup.hooks.cancelRequested = [&] { return fs::exists(out + "/iter2"); };
    InProcessRunService runs(&MDMAIN, kShippedPotLib);
    DensityMerit merit;
    FitRun run(setup, runs, merit);
    EXPECT_FALSE(run.Run());
    platform::SetMessageBoxHandler(previous);
    ASSERT_EQ(kFitCancelled, run.LastCode()) << "boxes: " << (boxes.empty() ? 0u : boxes[0]);
    EXPECT_TRUE(boxes.empty());
    ASSERT_GE(merit.densities.size(), 4u);
    for (double rho : merit.densities)
        EXPECT_TRUE(rho > 0.1 && rho < 5.0) << rho;
    for (const char* point : {"iter_2", "iter_1", "iter_0", "iter1/reflection"}) {
        EXPECT_TRUE(fs::exists(out + "/" + point + "/argon.sim")) << point;
        EXPECT_TRUE(fs::exists(out + "/" + point + "/AR.ppf")) << point;
    }
    EXPECT_EQ(out + "/iter_2", merit.folders[0]);
}

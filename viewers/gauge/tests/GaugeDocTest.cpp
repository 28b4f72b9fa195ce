// Gauge's slots: reading trajectories into them, and the open command's
// questions when they fill up.
#include "MonitorSim.h"
#include "gauge/OpenFiles.h"
#include "gauge/StateDoc.h"
#include "testing/SpecialFiles.h"
#include "testing/TestEnvironment.h"
#include "VeltDB/RunLock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using velt::gauge::CStateDoc;
using velt::gauge::OpenHooks;

namespace {

struct OpenLog {
    int asked = 0;
    int tooMany = 0;
    int closed = 0;
    bool answer = true;
    std::vector<std::string> failures;
};

OpenHooks LoggingHooks(OpenLog& log, CStateDoc& doc)
{
    return {[&log] {
                ++log.asked;
                return log.answer;
            },
            [&log] { ++log.tooMany; },
            [&log, &doc] {
                ++log.closed;
                doc.UnloadAll();
            },
            [&log](const std::string& e) { log.failures.push_back(e); }};
}

std::vector<std::string> Paths(const std::string& one, int n)
{
    return std::vector<std::string>(std::size_t(n), one);
}

} // namespace

TEST(GaugeDoc, ReadsTheSeriesTableOfATrajectory)
{
    testing_support::TempEnvironment env;
    const std::string path = gauge_test::WriteMonitorSim(env.Path("run.sim"), 5);
    CStateDoc doc;
    std::string error;
    ASSERT_TRUE(doc.Load(path, error)) << error;
    EXPECT_EQ(1, doc.LoadedCount());
    const auto* s = doc.State(1);
    ASSERT_EQ(1, s->loaded);
    EXPECT_EQ(5, s->sampleCount);
    EXPECT_EQ("run.sim", s->title);
    EXPECT_FLOAT_EQ(1.0f, s->TimeStep());
    EXPECT_FLOAT_EQ(0.0f, s->Series(1)[0]);
    EXPECT_FLOAT_EQ(100.0f, s->Series(1)[4]);
    EXPECT_FLOAT_EQ(1000.0f, s->Series(3)[2]);
    EXPECT_FLOAT_EQ(10.0f, s->Series(7)[0]); // cell length a
    EXPECT_FLOAT_EQ(90.0f, s->Series(10)[0]); // alpha
    // Energies in J, the integrator's conserved energy as the others.
    EXPECT_FLOAT_EQ(3e-10f, s->Series(6)[0]);
    EXPECT_FLOAT_EQ(-2e-10f, s->Series(15)[0]);
    for (int i = 0; i < velt::gauge::kSeriesCount; ++i)
        EXPECT_NE(nullptr, s->Series(i)) << i;
    EXPECT_EQ(nullptr, s->Series(29));
}

TEST(GaugeDoc, SlotNumbersOutsideTheTenAreNone)
{
    CStateDoc doc;
    for (int slot : {0, 11, -1}) {
        EXPECT_EQ(nullptr, doc.GetSubDoc(slot));
        EXPECT_EQ(0, doc.IsLoaded(slot));
    }
    EXPECT_NE(nullptr, doc.GetSubDoc(10));
    doc.SetCurrent(7);
    EXPECT_EQ(7, doc.Current());
    for (int slot : {0, 11}) {
        doc.SetCurrent(slot);
        EXPECT_EQ(1, doc.Current());
    }
}

// A file that cannot be opened or read is reported by name; its slot stays
// free and the next file takes it.
TEST(GaugeDoc, ABadFileIsReportedAndTheNextFileTakesItsSlot)
{
    testing_support::TempEnvironment env;
    const std::string good = gauge_test::WriteMonitorSim(env.Path("good.sim"), 3);
    const std::string junk = env.Path("junk.sim");
    std::ofstream(junk) << "not a trajectory";
    for (const std::string& bad : {env.Path("missing.sim"), junk}) {
        CStateDoc doc;
        OpenLog log;
        const int n = velt::gauge::OpenFiles(
            doc, [&] { return std::optional(std::vector<std::string> {good, bad, good}); }, LoggingHooks(log, doc));
        EXPECT_EQ(2, n);
        ASSERT_EQ(1u, log.failures.size());
        EXPECT_NE(std::string::npos, log.failures[0].find(bad)) << log.failures[0];
        EXPECT_EQ(1, doc.IsLoaded(1));
        EXPECT_EQ(1, doc.IsLoaded(2));
        EXPECT_EQ(0, doc.IsLoaded(3));
        EXPECT_EQ(2, doc.LoadedCount());
        EXPECT_EQ(good, doc.GetSubDoc(2)->path);
    }
}

// A trajectory that is no regular file is refused at once, saying what
// stands in its place.
TEST(GaugeDoc, ASpecialFileInPlaceOfATrajectoryIsNamedAtOnce)
{
    testing_support::TempEnvironment env;
    const auto files = testing_support::MakeSpecialFiles(env.Path("special"), "run.sim");
    for (const auto& f : files) {
        CStateDoc doc;
        OpenLog log;
        EXPECT_TRUE(testing_support::FinishesWithin(
            [&] {
                velt::gauge::OpenFiles(
                    doc, [&] { return std::optional(std::vector<std::string> {f.path}); }, LoggingHooks(log, doc));
            },
            3.0, files))
            << f.label;
        ASSERT_EQ(1u, log.failures.size()) << f.label;
        EXPECT_EQ(log.failures[0], "The file " + f.path + " cannot be opened: " + f.cause + ".");
        EXPECT_EQ(0, doc.LoadedCount());
    }
}

TEST(GaugeOpen, TooManyFilesOrFullSlotsAsk)
{
    testing_support::TempEnvironment env;
    const std::string path = gauge_test::WriteMonitorSim(env.Path("run.sim"), 3);
    {
        CStateDoc doc;
        OpenLog log;
        EXPECT_EQ(0, velt::gauge::OpenFiles(doc, [&] { return std::optional(Paths(path, 11)); }, LoggingHooks(log, doc)));
        EXPECT_EQ(1, log.tooMany);
        EXPECT_EQ(0, log.asked);
        EXPECT_EQ(0, doc.LoadedCount());
    }
    for (bool yes : {false, true}) {
        CStateDoc doc;
        OpenLog log;
        ASSERT_EQ(7, velt::gauge::OpenFiles(doc, [&] { return std::optional(Paths(path, 7)); }, LoggingHooks(log, doc)));
        log.answer = yes;
        const std::string other = gauge_test::WriteMonitorSim(env.Path("other.sim"), 2);
        const int n = velt::gauge::OpenFiles(doc, [&] { return std::optional(Paths(other, 4)); }, LoggingHooks(log, doc));
        EXPECT_EQ(1, log.asked);
        if (yes) {
            EXPECT_EQ(4, n);
            EXPECT_EQ(4, doc.LoadedCount());
            for (int slot = 1; slot <= 4; ++slot)
                EXPECT_EQ(other, doc.GetSubDoc(slot)->path);
            for (int slot = 5; slot <= 10; ++slot)
                EXPECT_EQ(0, doc.IsLoaded(slot));
        } else {
            EXPECT_EQ(0, n);
            EXPECT_EQ(7, doc.LoadedCount());
            EXPECT_EQ(path, doc.GetSubDoc(1)->path);
        }
    }
}

// One file with every slot in use: No keeps them, Yes clears them and loads
// the file into slot 1. A cancelled dialog opens nothing.
TEST(GaugeOpen, AnEleventhFileAsksFirst)
{
    testing_support::TempEnvironment env;
    const std::string path = gauge_test::WriteMonitorSim(env.Path("run.sim"), 3);
    CStateDoc doc;
    OpenLog log;
    const OpenHooks hooks = LoggingHooks(log, doc);
    ASSERT_EQ(10, velt::gauge::OpenFiles(doc, [&] { return std::optional(Paths(path, 10)); }, hooks));
    log.answer = false;
    EXPECT_FALSE(velt::gauge::OpenDocumentFile(doc, path, hooks));
    EXPECT_EQ(10, doc.LoadedCount());
    EXPECT_EQ(0, velt::gauge::OpenFiles(doc, [] { return std::optional(std::vector<std::string> {"x"}); }, hooks));
    EXPECT_EQ(2, log.asked);
    log.answer = true;
    EXPECT_TRUE(velt::gauge::OpenDocumentFile(doc, path, hooks));
    EXPECT_EQ(1, doc.LoadedCount());
    EXPECT_EQ(0, doc.IsLoaded(2));
    EXPECT_EQ(0, velt::gauge::OpenFiles(doc, [] { return std::optional<std::vector<std::string>>(); }, hooks));
    EXPECT_EQ(1, doc.LoadedCount());
}

// A trajectory a new run of its name writes anew leaves its slot while the
// run goes on and comes back as the new run when it has ended; one written
// on keeps its slot until it is whole again. The other slots stay.
TEST(GaugeDoc, ARewrittenTrajectoryComesBackAsTheNewRun)
{
    testing_support::TempEnvironment env;
    const std::string run = gauge_test::WriteMonitorSim(env.Path("run.sim"), 5);
    const std::string other = gauge_test::WriteMonitorSim(env.Path("other.sim"), 4);
    CStateDoc doc;
    std::string error;
    ASSERT_TRUE(doc.Load(run, error)) << error;
    doc.SetCurrent(2);
    ASSERT_TRUE(doc.Load(other, error)) << error;
    EXPECT_TRUE(doc.FollowRewrittenFiles().empty()) << "nothing changed";

    // The main program removes the last run's outputs; the new run writes
    // its trajectory while it holds its name.
    std::filesystem::remove(run);
    EXPECT_EQ(doc.FollowRewrittenFiles(), std::vector<int> {1});
    EXPECT_EQ(doc.IsLoaded(1), 0) << "the old run's curves are not shown as the file's";
    EXPECT_EQ(doc.IsLoaded(2), 1);
    velt::db::RunLock live;
    ASSERT_TRUE(live.Acquire(env.Path(""), "run", error)) << error;
    gauge_test::WriteMonitorSim(run, 8);
    for (int look = 0; look < 3; ++look)
        EXPECT_TRUE(doc.FollowRewrittenFiles().empty()) << "not while the run writes it, look " << look;
    live.Release();
    EXPECT_EQ(doc.FollowRewrittenFiles(), std::vector<int> {1});
    ASSERT_EQ(doc.IsLoaded(1), 1);
    EXPECT_EQ(doc.State(1)->sampleCount, 8) << "the new run";
    EXPECT_EQ(doc.State(2)->sampleCount, 4);
    EXPECT_EQ(doc.LoadedCount(), 2) << "the next file still goes into slot 3";

    // Written on in place (a run going on): the slot stays until the file
    // has stopped changing, then shows the whole of it.
    const std::string longer = gauge_test::WriteMonitorSim(env.Path("longer.sim"), 11);
    const std::string bytes = testing_support::TempEnvironment::ReadFile(longer);
    {
        std::fstream out(run, std::ios::in | std::ios::out | std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    EXPECT_TRUE(doc.FollowRewrittenFiles().empty());
    EXPECT_EQ(doc.State(1)->sampleCount, 8) << "kept while it is written on";
    EXPECT_EQ(doc.FollowRewrittenFiles(), std::vector<int> {1});
    EXPECT_EQ(doc.State(1)->sampleCount, 11);

    // Closed, a file is looked at no more.
    std::filesystem::remove(run);
    EXPECT_EQ(doc.FollowRewrittenFiles(), std::vector<int> {1});
    doc.UnloadAll();
    gauge_test::WriteMonitorSim(run, 3);
    EXPECT_TRUE(doc.FollowRewrittenFiles().empty());
    EXPECT_TRUE(doc.FollowRewrittenFiles().empty());
    EXPECT_EQ(doc.IsLoaded(1), 0);
}

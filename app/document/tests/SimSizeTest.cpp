// The size of the trajectory a run writes, before the run.
#include "DocFixtures.h"

#include <filesystem>

#include <gtest/gtest.h>

using namespace velt::doc;

namespace {

// One molecule type of one atom and no bonds, one placement.
void OneAtom(CZepDoc& doc)
{
    ASSERT_TRUE(doc.AddMolType("AR", 1, 1, 0, 1, 1));
    ASSERT_TRUE(doc.AddMolTypeAtom(1, "Ar  ", 39.948, 0.0, 0.0, 0.0, 0.0, 0));
    ASSERT_TRUE(doc.AddAtomPlacement("Ar  ", 0.1, 0.1, 0.1, 0, 0, 0, 0, 0, 0, 0, 0));
    doc.m_molTypeCount = 1;
    doc.m_placementCount = 1;
}

TEST(SimSize, CountsHeaderAndFrames)
{
    struct Case {
        const char* what;
        int first, last, interval;
        std::int64_t size;
    };
    const Case cases[] = {
        {"output 10 to 1000 every 10", 10, 1000, 10, 22642},
        {"one output step", 500, 500, 10, 642 + 220},
        {"no output interval: the header alone", 10, 1000, 0, 642},
        {"the last step before the first: no frame", 500, 10, 10, 642},
        // At the ends of the int range the count must not wrap around.
        {"the widest window", 0, 2147483647, 1, 642 + 220 * std::int64_t(2147483648)},
        {"an extreme first step", -2147483647 - 1, 0, 2147483647, 642 + 220 * 2},
    };
    for (const auto& c : cases) {
        CZepDoc doc;
        OneAtom(doc);
        doc.m_firstOutputStep = c.first;
        doc.m_lastOutputStep = c.last;
        doc.m_outputInterval = c.interval;
        EXPECT_EQ(doc.EstimateSimSize(), c.size) << c.what;
    }
}

// Every supplied atom adds 28 bytes to each frame, whatever the count: a
// hundred million supplied molecules make frames of gigabytes, never a size
// that wraps around to nothing.
TEST(SimSize, CountsEverySuppliedAtomOfAnyCount)
{
    struct Case {
        int atomsPerMolecule, count;
    };
    const Case cases[] = {{1, 2000000}, {3, 2000000}, {1, 100000000}, {3, 100000000}, {1, 1000000000}};
    const std::int64_t frames = 10;
    auto size = [&](int atomsPerMolecule, int count) {
        CZepDoc doc;
        OneAtom(doc);
        EXPECT_TRUE(doc.AddMolType("SUPPLY", 0, atomsPerMolecule, 0, 1, 1));
        doc.m_molTypeCount = 2;
        EXPECT_TRUE(doc.AddSpSupply(300.0, 1, count, 180.0, 0.0, 0.0));
        doc.m_spSupplyCount = 1;
        doc.m_firstOutputStep = 100;
        doc.m_lastOutputStep = 1000;
        doc.m_outputInterval = 100;
        return doc.EstimateSimSize();
    };
    for (const auto& c : cases) {
        const std::int64_t atoms = std::int64_t(c.atomsPerMolecule) * c.count;
        EXPECT_EQ(size(c.atomsPerMolecule, c.count) - size(c.atomsPerMolecule, 0), frames * 28 * atoms)
            << c.count << " molecules of " << c.atomsPerMolecule << " atoms";
    }
}

TEST(SimSize, AContinuationAddsThePreviousTrajectory)
{
    testing_support::TempEnvironment env;
    std::filesystem::create_directories(env.Path("runs"));
    CZepDoc doc;
    OneAtom(doc);
    doc.SetPathName(env.Path("runs/b.zep").c_str());
    std::int64_t expected = 0, existing = -1;
    doc.GetSimSizes(expected, existing);
    EXPECT_EQ(expected, 22642);
    EXPECT_EQ(existing, 0) << "a fresh start has no previous trajectory";

    doc.m_freshStart = 0;
    std::snprintf(doc.m_previousName, sizeof doc.m_previousName, "a");
    doc.GetSimSizes(expected, existing);
    EXPECT_EQ(existing, 0) << "the previous trajectory does not exist";
    env.WriteFile("runs/a.sim", std::string(1234, 'x'));
    doc.GetSimSizes(expected, existing);
    EXPECT_EQ(existing, 1234);
}

// The trajectory a continuation leaves when the previous one is joined to
// it: the previous file whole, then this run's frames without their header;
// nothing is joined to a fresh start, without the previous file, or with
// the join switched off.
TEST(SimSize, AJoinedTrajectoryHoldsThePreviousFileAndThisRunsFrames)
{
    testing_support::TempEnvironment env;
    std::filesystem::create_directories(env.Path("runs"));
    CZepDoc doc;
    OneAtom(doc);
    doc.SetPathName(env.Path("runs/b.zep").c_str());
    doc.m_fileSwitch3 = 1;
    EXPECT_EQ(doc.JoinedSimSize(), 0) << "a fresh start";
    doc.m_freshStart = 0;
    std::snprintf(doc.m_previousName, sizeof doc.m_previousName, "a");
    EXPECT_EQ(doc.JoinedSimSize(), 0) << "no previous trajectory";
    env.WriteFile("runs/a.sim", std::string(1234, 'x'));
    EXPECT_EQ(doc.JoinedSimSize(), 1234 + (22642 - 642));
    doc.m_fileSwitch3 = 0;
    EXPECT_EQ(doc.JoinedSimSize(), 0) << "the join switched off";
}

} // namespace

#include "SimFixture.h"
#include "atomscope/AtomscopeIds.h"
#include "atomscope/CAtomscopeDoc.h"
#include "atomscope/TimeStep.h"
#include "VeltDB/RunLock.h"
#include "platform/Resources.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using velt::atomscope::CAtomscopeDoc;
using velt::atomscope::TimeStep;

namespace {

// Overwrites four bytes of a file with a big-endian int.
void PokeBigEndian(const std::string& path, std::streamoff offset, std::uint32_t value)
{
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    const unsigned char b[4] = {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
                                static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    f.seekp(offset);
    f.write(reinterpret_cast<const char*>(b), 4);
}

} // namespace

TEST(AtomscopeDoc, OpensATrajectoryAtItsInitialConfiguration)
{
    testing_support::TempEnvironment env;
    testing_support::ScriptedMessageBoxes boxes;
    const std::string path = atomscope_test::WriteSmallSim(env.Path("run.sim"), 5);
    CAtomscopeDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(doc.IsHeaderLoaded(), 1);
    EXPECT_EQ(doc.IsStepLoaded(), 1);
    EXPECT_EQ(doc.GetStoredSteps(), 5);
    EXPECT_EQ(doc.GetSim().currentStep, 0);
    EXPECT_EQ(doc.GetPathName(), path.c_str());

    // A step read later comes from the file again; past the end nothing changes.
    EXPECT_EQ(doc.ReadStep(3), 1);
    EXPECT_EQ(doc.GetSim().currentStep, 3);
    EXPECT_EQ(doc.ReadStep(6), 1);
    EXPECT_EQ(doc.GetSim().currentStep, 3);
    EXPECT_TRUE(boxes.Shown().empty());
}

// The molecule's bond keeps the file's 1-based atom numbers.
TEST(AtomscopeDoc, TwoAtomMoleculeGivesOneBondBetweenItsAtoms)
{
    testing_support::TempEnvironment env;
    const std::string path = atomscope_test::WriteSmallSim(env.Path("run.sim"), 2);
    CAtomscopeDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
    doc.GetSim().UpdateMcr(1, 1, 1);
    ASSERT_EQ(doc.GetSim().GetMolCount(), 5);
    const auto* molecule = doc.GetSim().GetMolAt(0);
    ASSERT_EQ(molecule->GetBondCount(), 1);
    EXPECT_EQ(molecule->GetBondAt(0)->atom1, 1);
    EXPECT_EQ(molecule->GetBondAt(0)->atom2, 2);
    EXPECT_EQ(doc.GetSim().GetMolAt(2)->GetBondCount(), 0);
}

TEST(AtomscopeDoc, FileThatCannotBeOpenedKeepsThePreviousDocument)
{
    testing_support::TempEnvironment env;
    testing_support::ScriptedMessageBoxes boxes;
    CAtomscopeDoc doc;
    const std::string missing = env.Path("missing.sim");
    EXPECT_FALSE(doc.OnOpenDocument(missing.c_str()));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(std::string(boxes.Shown()[0].text.GetString()).find(missing), std::string::npos);
    EXPECT_EQ(doc.IsHeaderLoaded(), 0);
    EXPECT_TRUE(doc.GetPathName().IsEmpty());

    const std::string path = atomscope_test::WriteSmallSim(env.Path("run.sim"), 3);
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
    boxes.Clear();
    EXPECT_FALSE(doc.OnOpenDocument(missing.c_str()));
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(doc.GetPathName(), path.c_str());
    EXPECT_EQ(doc.GetStoredSteps(), 3);
}

TEST(AtomscopeDoc, ReadErrorsShowTheirMessageAndKeepWhatWasRead)
{
    testing_support::TempEnvironment env;
    env.InstallShippedFiles();
    platform::SetCurrentResources(platform::LoadLanguageResources("atomscope"));
    testing_support::ScriptedMessageBoxes boxes;
    CAtomscopeDoc doc;

    // Before any trajectory: no answer, no message.
    EXPECT_EQ(doc.ReadStep(1), 0);
    EXPECT_EQ(doc.CreateTraj(0, 2, 2, 1, 1, 1), 0);
    EXPECT_TRUE(boxes.Shown().empty());

    // The 46-character record (after the magic and title records) claims 47 bytes.
    const std::string bad = atomscope_test::WriteSmallSim(env.Path("bad.sim"), 3);
    PokeBigEndian(bad, 12 + 264, 47);
    EXPECT_TRUE(doc.OnOpenDocument(bad.c_str()));
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {velt::atomscope::IDS_RECORD_LENGTH});
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text.str(),
              "The trajectory file " + bad +
                  " holds a record of the wrong length: byte 276: the 46-character "
                  "record holds 47 bytes, not 46.");
    EXPECT_EQ(doc.IsHeaderLoaded(), 0);

    // A file cut short after it was opened: the step read names the file
    // and the step it ends in.
    boxes.Clear();
    const std::string cut = atomscope_test::WriteSmallSim(env.Path("cut.sim"), 3);
    ASSERT_TRUE(doc.OnOpenDocument(cut.c_str()));
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) - 10);
    EXPECT_EQ(doc.ReadStep(3), 0);
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {velt::atomscope::IDS_READ_ERROR});
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text.str(),
              "The trajectory file " + cut + " could not be read: the file ends inside stored step 3.");
    platform::SetCurrentResources(nullptr);
    EXPECT_EQ(doc.IsStepLoaded(), 0);

    // A file gone after its header was read: the step read says so and
    // the header stays.
    boxes.Clear();
    const std::string path = atomscope_test::WriteSmallSim(env.Path("gone.sim"), 3);
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
    std::filesystem::remove(path);
    EXPECT_EQ(doc.ReadStep(2), 0);
    EXPECT_EQ(doc.CreateTraj(0, 2, 2, 1, 1, 1), 0);
    EXPECT_EQ(boxes.ShownIds(),
              (std::vector<UINT> {velt::atomscope::IDS_OPEN_FAILED, velt::atomscope::IDS_OPEN_FAILED}));
    EXPECT_EQ(doc.IsHeaderLoaded(), 1);
}

TEST(AtomscopeDoc, StepTimesAreZeroOutsideTheStoredSteps)
{
    testing_support::TempEnvironment env;
    CAtomscopeDoc doc;
    TimeStep before(&doc);
    before.SetStep(1);
    EXPECT_EQ(before.GetTime(), 0.0);

    const std::string path = atomscope_test::WriteSmallSim(env.Path("run.sim"), 5);
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
    // Stored every 10 steps of 2 fs from step 10: 0.02 ps … 0.1 ps.
    const struct {
        int step;
        double ps;
    } cases[] = {{0, 0.0}, {1, 0.02}, {5, 0.1}, {6, 0.0}, {-1, 0.0}};
    for (const auto& c : cases) {
        TimeStep t(&doc);
        t.SetStep(c.step);
        EXPECT_EQ(t.GetStep(), c.step);
        EXPECT_NEAR(t.GetTime(), c.ps, 1e-6) << "step " << c.step;
    }
}

TEST(AtomscopeDoc, MdInputIsReadOnlyBesideASimPath)
{
    testing_support::TempEnvironment env;
    testing_support::ScriptedMessageBoxes boxes;
    const std::string other = atomscope_test::WriteSmallSim(env.Path("run.traj"), 2);
    CAtomscopeDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(other.c_str()));
    env.WriteFile("run.zep", "not an MD input");
    EXPECT_EQ(doc.ReadZepInfo(), 0);
    const std::string sim = atomscope_test::WriteSmallSim(env.Path("run.SIM"), 2);
    ASSERT_TRUE(doc.OnOpenDocument(sim.c_str()));
    EXPECT_EQ(doc.ReadZepInfo(), 0); // the .zep beside it is no MD input
    EXPECT_TRUE(boxes.Shown().empty());
}

// However the trajectory was opened (the File menu opens it as here), a new
// run of its name that writes it anew closes it while the run goes on, and
// its end shows the new run; a file written on is kept until it is whole.
TEST(AtomscopeDoc, ARewrittenTrajectoryIsClosedAndComesBackAsTheNewRun)
{
    using Followed = CAtomscopeDoc::Followed;
    testing_support::TempEnvironment env;
    testing_support::ScriptedMessageBoxes boxes;
    const std::string path = atomscope_test::WriteSmallSim(env.Path("run.sim"), 5);
    CAtomscopeDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
    const int five = doc.GetStoredSteps();
    EXPECT_EQ(doc.FollowRewrittenFile(), Followed::same) << "nothing changed";

    // The main program removes the last run's outputs; the new run writes
    // its trajectory while it holds its name.
    std::filesystem::remove(path);
    EXPECT_EQ(doc.FollowRewrittenFile(), Followed::closed);
    EXPECT_EQ(doc.IsHeaderLoaded(), 0) << "the old run is not shown as the file's";
    std::string error;
    velt::db::RunLock live;
    ASSERT_TRUE(live.Acquire(env.Path(""), "run", error)) << error;
    atomscope_test::WriteSmallSim(path, 8);
    for (int look = 0; look < 3; ++look)
        EXPECT_EQ(doc.FollowRewrittenFile(), Followed::same) << "not while the run writes it, look " << look;
    EXPECT_EQ(doc.IsHeaderLoaded(), 0);
    live.Release();
    EXPECT_EQ(doc.FollowRewrittenFile(), Followed::readAnew);
    ASSERT_EQ(doc.IsHeaderLoaded(), 1);
    EXPECT_EQ(doc.IsStepLoaded(), 1);
    const int eight = doc.GetStoredSteps();
    EXPECT_GT(eight, five) << "the new run";

    // Replaced under the same name by a rename, while nothing holds it.
    const std::string shorter = atomscope_test::WriteSmallSim(env.Path("shorter.sim"), 3);
    std::filesystem::rename(shorter, path);
    EXPECT_EQ(doc.FollowRewrittenFile(), Followed::closed);
    EXPECT_EQ(doc.FollowRewrittenFile(), Followed::readAnew);
    EXPECT_LT(doc.GetStoredSteps(), five);

    // Written on in place: kept until the file has stopped changing.
    const std::string longer = atomscope_test::WriteSmallSim(env.Path("longer.sim"), 11);
    const std::string bytes = testing_support::TempEnvironment::ReadFile(longer);
    const int three = doc.GetStoredSteps();
    {
        std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    EXPECT_EQ(doc.FollowRewrittenFile(), Followed::same);
    EXPECT_EQ(doc.GetStoredSteps(), three) << "kept while it is written on";
    EXPECT_EQ(doc.FollowRewrittenFile(), Followed::readAnew);
    EXPECT_GT(doc.GetStoredSteps(), eight);

    // A file that does not read waits for its next change, without a box.
    env.WriteFile("run.sim", "not a trajectory");
    EXPECT_EQ(doc.FollowRewrittenFile(), Followed::closed);
    EXPECT_EQ(doc.FollowRewrittenFile(), Followed::same);
    EXPECT_EQ(doc.FollowRewrittenFile(), Followed::same);
    EXPECT_TRUE(boxes.Shown().empty());
}

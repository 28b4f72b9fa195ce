// An engine input written by the converter is what the engine's own reader
// accepts, with the function-type table the engine ships.
#include "CnvExpFixtures.h"

#include "VeltDB/ExpFile.h"
#include "VeltDocument/CnvExp.h"
#include "VeltDB/RestartFile.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace velt::db;
using namespace velt::doc;

using namespace cnvexp_test;
namespace fs = std::filesystem;

namespace {

// The shipped table holds factors of 1.0: the parameters pass unchanged.
EngineInput ConvertAndRead(const ZepFixture& zep, const char* name, const std::string& restart = {})
{
    // The folder lives as long as env, so the .exp is read into the returned value before env goes
    // out of scope.
    testing_support::TempEnvironment env;
    const std::string folder = env.Path("runs");
    const std::string potLib = env.Path("PotLib");
    fs::create_directories(potLib);
    fs::copy_file(VELT_SHIPPED_FUNCTYPE, potLib + "/functype.dat");
    env.WriteFile(std::string("runs/") + name + ".zep", zep.Build());
    // A fixture that names a previous run needs that run's .rst beside the .zep, or the conversion
    // fails with code 8.
    if (!zep.previousRun.empty())
        env.WriteFile("runs/" + zep.previousRun + ".rst", restart);
    CnvExp cnv;
    const int code =
        cnv.Convert(name, folder.c_str(), folder.c_str(), potLib.c_str(), ".zep", ".exp", ".rst", "functype.dat");
    // EXPECT, because gtest's ASSERT macros need a function that returns void; after a failure the
    // read below still runs.
    EXPECT_EQ(code, 0) << cnv.GetErrorText().GetString();
    return velt::db::ExpFile::ReadFile(folder + "/" + name + ".exp");
}

TEST(CnvExpEngine, EngineReaderAcceptsTheArgonPair)
{
    ZepFixture z = ArgonPair();
    z.previousRun = "argon";
    z.continuation = 1;
    velt::db::RestartData rst;
    rst.engineState = {'s', 't', 'a', 't', 'e'};
    const auto bytes = velt::db::RestartFile::Write(rst, "argon");
    const std::string restart(bytes.begin(), bytes.end());
    EngineInput in = ConvertAndRead(z, "argon_rst001", restart);
    EXPECT_EQ(in.magic, EngineInput::kBulkMagic);
    EXPECT_EQ(in.runName, "argon_rst001");
    // The fixture stores the date as month, day, year (12142026); the engine gets year, month,
    // day.
    EXPECT_EQ(in.date, "20261214");
    EXPECT_EQ(in.totalSteps, 1000);
    EXPECT_EQ(in.timeStep, 0.1);
    EXPECT_EQ(in.ensemble, 2);
    // Fields 29 and 30 are two of the five counts that the converter puts into the condition
    // record; field 30 is the total of 1000 steps.
    EXPECT_EQ(in.ConditionInt(29), 1);
    EXPECT_EQ(in.ConditionInt(30), 1000);
    EXPECT_EQ(in.RunMode(), 0);
    ASSERT_EQ(in.kinds.size(), 1u);
    EXPECT_EQ(in.kinds[0].atoms, 2);
    EXPECT_EQ(in.kinds[0].mass[1], 39.948);
    EXPECT_EQ(in.cellLength[2], 10.0);
    ASSERT_EQ(in.fracY.size(), 2u);
    // 2.5 in a cell of 10 is 0.25, and positions are given less one half: 0.25 - 0.5 = -0.25.
    EXPECT_NEAR(in.fracY[1], -0.25, 1e-12);
    EXPECT_EQ(in.interCutoff, 5.0);
    EXPECT_EQ(std::string(in.restartBytes.begin(), in.restartBytes.end()), restart);
}

// The converter reads the .zep through the document's walk, but takes every
// value as stored: what the document converts, pads or drops on its own
// reading reaches the engine unchanged.
TEST(CnvExpEngine, ValuesTheDocumentDropsOrConvertsReachTheEngineAsStored)
{
    ZepFixture z = ArgonPair();
    z.types[0].atomRecs[0].name = "Ar"; // zero-padded, not blank-padded
    z.ensemble = 4;
    z.secondStart = 0.25; // GPa
    z.headerWord = 0;
    z.headerValue = 2.5;
    z.optionValue9 = 7.5;
    z.optionValue11 = 3e-4;
    z.intOptions[6] = 4; // option word 15
    z.intOptions[7] = 0; // the document keeps its own first field value
    z.doubleOptions[0] = 9.0;
    z.doubleOptions[1] = 2.75;
    z.continuation = 1; // without a previous run: the engine would refuse it

    EngineInput in = ConvertAndRead(z, "argon");
    ASSERT_EQ(in.kinds.size(), 1u);
    // The first name keeps its two characters and the second its two trailing blanks; a read for
    // the document would pad both to four.
    EXPECT_EQ(in.kinds[0].atomName, (std::vector<std::string> {"Ar", "Ar  "}));
    EXPECT_EQ(in.schedule2.values.at(0), 0.25);
    EXPECT_EQ(in.chargeSwitch, 0);
    EXPECT_EQ(in.headerValue, 2.5);
    // Option values 9 and 11 are fields 19 and 36 of the condition record: the second stands at 31
    // in the .zep and moves on by the five inserted counts.
    EXPECT_EQ(in.ConditionDouble(19), 7.5);
    EXPECT_EQ(in.ConditionDouble(36), 3e-4);
    EXPECT_EQ(in.intOptions[6], 4);
    EXPECT_EQ(in.intOptions[7], 0);
    EXPECT_EQ(in.doubleOptions[0], 9.0);
    EXPECT_EQ(in.doubleOptions[1], 2.75);
    EXPECT_EQ(in.continuation, 0) << "a continuation exactly when a restart is appended";
}

TEST(CnvExpEngine, EngineReaderAcceptsTablesAndConstraints)
{
    ZepFixture z;
    // Two molecules of three atoms and two bonds, with two atom kinds and two templates, so that
    // atomRecs holds 2 x 3 records.
    MolType w {"W", 2, 3, 2, 2, 2, {}, {}, {}, {}};
    w.atomRecs = {{1, "O   ", 16.0, -0.8, 0.0, 0.0, 0.0}, {2, "H   ", 1.0, 0.4, 1.0, 0.0, 0.0},
                  {2, "H   ", 1.0, 0.4, 0.0, 1.0, 0.0},   {1, "O   ", 16.0, -0.8, 5.0, 5.0, 5.0},
                  {2, "H   ", 1.0, 0.4, 6.0, 5.0, 5.0},   {2, "H   ", 1.0, 0.4, 5.0, 6.0, 5.0}};
    w.bondRecs = {{1, 2, "1 "}, {1, 3, "1 "}};
    w.zmat = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}};
    w.places = {{"O   ", 2.0, 2.0, 2.0}, {"H   ", 3.0, 2.0, 2.0}, {"H   ", 2.0, 3.0, 2.0},
                {"O   ", 5.0, 5.0, 5.0}, {"H   ", 6.0, 5.0, 5.0}, {"H   ", 5.0, 6.0, 5.0}};
    z.types = {w};
    z.atomKindTotal = 2;
    Entry intra;
    intra.kind = 1;
    // The term ids name the function kinds of tree1 below, 1 for the bond and 2 for the angle. The
    // last number switches a function on for this entry.
    intra.terms = {{1, 2, 1}, {2, 3, 1}};
    Entry ww;
    ww.terms = {{5, 0, 1}};
    z.entries = {intra, ww};
    // Groups count their entries from 0 here and from 1 in the engine input, so group 0 is read
    // back as id 1.
    z.tree1 = {{1, "bond", 2, 2, {{0, {{{1, 2}, 1, {450.0, 1.0}}, {{1, 3}, 1, {450.0, 1.0}}}}}},
               {2, "angle", 3, 2, {{0, {{{2, 1, 3}, 1, {55.0, 104.5}}}}}}};
    // The 2-2 pair has flag 0, so Build writes no parameters for it and one term is left to read
    // back.
    z.tree2 = {{5, "lj", 2, 2, {{0, {{{1, 1}, 1, {0.15, 3.2}}, {{2, 2}, 0, {}}}}}}};

    EngineInput in = ConvertAndRead(z, "water");
    ASSERT_EQ(in.intraFunctions.size(), 2u);
    EXPECT_TRUE(in.intraFunctions[0].groups.empty()) << "bond constraints replace the bond function";
    ASSERT_EQ(in.intraFunctions[1].groups.size(), 1u);
    EXPECT_EQ(in.intraFunctions[1].groups[0].id, 1);
    ASSERT_EQ(in.intraFunctions[1].groups[0].terms.size(), 1u);
    EXPECT_EQ(in.intraFunctions[1].groups[0].terms[0].params, (std::vector<double> {55.0, 104.5}));
    ASSERT_EQ(in.interFunctions.size(), 1u);
    ASSERT_EQ(in.interFunctions[0].groups.size(), 1u);
    ASSERT_EQ(in.interFunctions[0].groups[0].terms.size(), 1u) << "a term without parameters stays out";
    ASSERT_EQ(in.bondedKinds.size(), 1u);
    EXPECT_EQ(in.bondedKinds[0].constraintMethod, 1);
    // Bonds 1-2 and 1-3 become the two constraints, first atoms in one list and second atoms in
    // the other.
    EXPECT_EQ(in.bondedKinds[0].constraint1, (std::vector<std::int32_t> {1, 1}));
    EXPECT_EQ(in.bondedKinds[0].constraint2, (std::vector<std::int32_t> {2, 3}));
    // Three charges, those of one template, although the type has two templates.
    EXPECT_EQ(in.kinds[0].charge, (std::vector<double> {-0.8, 0.4, 0.4}));
    EXPECT_TRUE(in.restartBytes.empty());
}

} // namespace

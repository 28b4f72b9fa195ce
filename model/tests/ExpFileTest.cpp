#include "VeltDB/ExpFile.h"

#include <gtest/gtest.h>

using namespace velt::base;
using namespace velt::db;

using velt::base::ByteReadError;
using velt::db::ExpFile;

namespace {

// Two kinds (a bonded dimer and a lone atom), both function tables, a
// constraint and per-placement data: every record carries something.
EngineInput SmallInput(std::int32_t magic)
{
    EngineInput in;
    in.magic = magic;
    in.optionWord1 = 3;
    in.runName = "run";
    in.date = "20261214";
    in.comment1 = "first";
    in.comment2 = "second";
    for (std::size_t f = 0; f < in.condition.size(); ++f)
        in.condition[f] = in.conditionIsInt[f] ? double(f) : f + 0.25;
    in.intOptions[12] = 1;
    in.doubleOptions[5] = -2.5;
    in.totalSteps = 100;
    in.outputInterval = 10;
    in.timeStep = 0.5;
    in.ensemble = 2;
    in.schedule1 = {{0, 50}, {300.0, 310.0}};
    in.schedule2 = {{0}, {0.0}};
    in.cellLength = {10.0, 11.0, 12.0};
    in.cellAngle = {90.0, 90.0, 120.0};
    EngineMoleculeKind dimer {"Dimer", 2, 2, 1, 1, {1, 1}, {"C", "C"}, {12.0, 12.0}, {0.1, -0.1}, {1}, {2}, {"1"}};
    EngineMoleculeKind atom {"Ar", 1, 1, 0, 1, {2}, {"Ar"}, {39.9}, {0.0}, {}, {}, {}};
    in.kinds = {dimer, atom};
    in.kindCount = 2;
    in.atomKindTotal = 2;
    in.placementCount = 5;
    in.fracX = {0.1, 0.2, 0.3, 0.4, -0.5};
    in.fracY = {0.0, 0.0, 0.1, 0.1, 0.2};
    in.fracZ = {-0.1, -0.2, -0.3, -0.4, 0.0};
    in.motionFlag = {0, 0, 1, 0, 0};
    for (int i = 0; i < 15; ++i) {
        in.vector1.push_back(i);
        in.vector2.push_back(-i);
    }
    in.interCutoff = 8.0;
    in.intraFunctions = {
        EngineFunction {1, "E = K*(r-r0)^2", 2, 2, {EngineGroup {1, {EngineTerm {{1, 2}, {300.0, 1.5}}}}}}};
    in.interFunctions = {EngineFunction {
        5, "LJ", 2, 2, {EngineGroup {0, {EngineTerm {{1, 2}, {0.1, 3.4}}, EngineTerm {{2, 2}, {0.2, 3.3}}}}}}};
    EngineBondedKind bonded;
    bonded.cutoff = 7.0;
    bonded.value1 = 0.5;
    bonded.value2 = 0.6;
    bonded.constraintMethod = 1;
    bonded.constraint1 = {1};
    bonded.constraint2 = {2};
    bonded.distance = {1.5};
    in.bondedKinds = {bonded};
    in.chargeSwitch = 1;
    in.headerValue = 2.0;
    return in;
}

} // namespace

TEST(ExpFile, BulkAndSupplyInputsTravelThroughWriterAndReader)
{
    EngineInput bulk = SmallInput(EngineInput::kBulkMagic);
    bulk.restartBytes = {9, 8, 7};
    EngineInput supply = SmallInput(EngineInput::kSpMagic);
    supply.vector1.clear();
    supply.vector2.clear();
    supply.supplies = {EngineSupply {1.5, 1, 2, 3, {{2, 4}, {1, 1}}, {0.1, 0.2, 0.3}}};
    supply.supplyValues = {1.0, 2.0, 3.0, 4.0};
    for (const EngineInput* in : {&bulk, &supply}) {
        const auto bytes = ExpFile::Write(*in);
        const EngineInput out = ExpFile::Read(bytes, "x.exp", true);
        // Written again, the input gives the same bytes: nothing is lost.
        EXPECT_EQ(ExpFile::Write(out), bytes);
        EXPECT_EQ(out.comment1, "first");
        EXPECT_EQ(out.condition, in->condition);
        EXPECT_EQ(out.kinds[0].bondType, (std::vector<std::string> {"1"}));
        EXPECT_EQ(out.kinds[1].atomName, (std::vector<std::string> {"Ar"}));
        EXPECT_EQ(out.interFunctions[0].groups[0].terms[1].params, (std::vector<double> {0.2, 3.3}));
        EXPECT_EQ(out.bondedKinds[0].distance, (std::vector<double> {1.5}));
        EXPECT_EQ(out.motionFlag, in->motionFlag);
        EXPECT_EQ(out.vector1, in->vector1);
        EXPECT_EQ(out.restartBytes, in->restartBytes);
    }
    const EngineInput out = ExpFile::Read(ExpFile::Write(supply), "x.exp", true);
    ASSERT_EQ(out.supplies.size(), 1u);
    EXPECT_EQ(out.supplies[0].items, (std::vector<std::pair<std::int32_t, std::int32_t>> {{2, 4}, {1, 1}}));
    EXPECT_EQ(out.supplies[0].angles[2], 0.3);
    EXPECT_EQ(out.supplyValues[3], 4.0);

    // The engine cannot run the supply variant: refused at record 1.
    try {
        ExpFile::Read(ExpFile::Write(supply), "x.exp");
        ADD_FAILURE() << "an Sp input was accepted";
    } catch (const ByteReadError& e) {
        EXPECT_STREQ(e.what(), "x.exp: record 1 at byte 0: supply-molecule (Sp) inputs cannot be run by this engine");
    }
}

TEST(ExpFile, ChargesAreWrittenOnlyUnderTheChargeSwitch)
{
    EngineInput in = SmallInput(EngineInput::kBulkMagic);
    in.chargeSwitch = 0;
    const EngineInput out = ExpFile::Read(ExpFile::Write(in), "x.exp");
    EXPECT_EQ(out.kinds[0].charge, (std::vector<double> {0.0, 0.0}));
}

// Values the engine would hand LAMMPS beyond what a run can hold are
// refused before any run, each in the engine's own sentence naming the value.
#include "VeltDB/ExpFile.h"
#include "ExpBuilder.h"
#include "InputLimits.h"
#include "SystemModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

using namespace velt::db;
using namespace velt::engine;

TEST(InputLimits, ValuesBeyondTheEnginesBoundsAreRefusedNamingThem)
{
    struct Case {
        const char* name;
        void (*change)(EngineInput&);
        const char* expected;
    };
    const Case cases[] = {
        {"charge of -1.6e41 e", [](EngineInput& in) { in.kinds[0].charge[0] = -1.6e41; },
         "has the charge -1.6e+41 e; the engine runs charges from -10 to 10 e"},
        {"charge of 1e6 e", [](EngineInput& in) { in.kinds[0].charge[1] = 1e6; }, "has the charge 1e+06 e"},
        {"charge of NaN", [](EngineInput& in) { in.kinds[0].charge[2] = std::nan(""); },
         "The charge of atom 3 of molecule kind"},
        {"negative mass", [](EngineInput& in) { in.kinds[0].mass[0] = -16.0; },
         "has the mass -16 g/mol; the engine runs masses from 0.001 to 1e+06 g/mol"},
        {"thermostat at 1e30 K", [](EngineInput& in) { in.schedule1.values[0] = 1e30; }, "holds 1e+30 K"},
        {"cell of 1e12 A", [](EngineInput& in) { in.cellLength[2] = 1e12; }, "c of 1e+12 A is longer"},
        // A barostat's and a thermostat's masses vanish near 0.
        {"time step of 1e-200 fs", [](EngineInput& in) { in.timeStep = 1e-200; },
         "The time step 1e-200 fs cannot be run; the engine runs time steps from 1e-06 to 100 fs."},
        {"thermostat cooling to 0 K", [](EngineInput& in) { SetSchedule(in.schedule1, 300.0, {{50, 0.0}}); },
         "A thermostatted run needs temperatures above 0 K; its temperature schedule holds 0 K."},
        {"NPT at 1e-3 K",
         [](EngineInput& in) {
             in.ensemble = 4;
             in.schedule1.values[0] = 1e-3;
         },
         "An NPT run needs temperatures of at least 1 K"},
        // Too short is said before any test of the cell's shape, which a
        // length this short cannot pass.
        {"cell of 1e-300 A", [](EngineInput& in) { in.cellLength[0] = 1e-300; },
         "The cell length a of 1e-300 A is shorter than the engine's least of 1 A"},
        {"cell of 1e-300 A each way",
         [](EngineInput& in) {
             in.cellLength = {1e-300, 1e-300, 1e-300};
         },
         "The cell length a of 1e-300 A is shorter than the engine's least of 1 A"},
        {"cell of 0.5 A", [](EngineInput& in) { in.cellLength[1] = 0.5; }, "b of 0.5 A is shorter"},
        {"placement 1e30 cells out", [](EngineInput& in) { in.fracX[4] = 1e30; }, "Placement 5 lies at 1e+30"},
        {"electric field of 1e30 V/A", [](EngineInput& in) { in.doubleOptions[3] = 1e30; }, "1e+30 V/A"},
        {"more neighbour bins than memory",
         [](EngineInput& in) {
             in.cellLength = {9000.0, 9000.0, 9000.0};
             in.interCutoff = 1.0;
         },
         "neighbour bins at the cut-off of 1 A"},
        // Long-range Coulomb's mesh grows as the cut-off shortens: LAMMPS
        // would stop on a mesh it cannot allocate, or on a splitting it
        // cannot find.
        {"long-range Coulomb at a cut-off of 1e-9 A", [](EngineInput& in) { in.interCutoff = 1e-9; },
         "needs a PPPM mesh of more than 16777216 points (the engine's limit) at the cut-off of 1e-09 A"},
        {"long-range Coulomb at 1 A in a 400 A cell",
         [](EngineInput& in) {
             in.cellLength = {400.0, 400.0, 400.0};
             in.interCutoff = 1.0;
         },
         "at the cut-off of 1 A. Use a longer cut-off"},
        {"check run whose cut-off spans many cells",
         [](EngineInput& in) {
             in.intOptions[12] = 2;
             in.interCutoff = 1e6;
         },
         "cut-off of 1e+06 A is longer than the narrowest cell width"},
    };
    for (const auto& c : cases) {
        EngineInput in = WaterBox(2, 2, 100, 10, 1.0, 300.0);
        ASSERT_NE(in.chargeSwitch, 0);
        c.change(in);
        try {
            BuildModelWithinLimits(ExpFile::Read(BuildExp(in), "x.exp"));
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const UnsupportedInput& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.name << ": " << e.what();
        }
    }

    // Within the bounds, with the charges switched off, charges are carried unread.
    EngineInput off = WaterBox(2, 2, 100, 10, 1.0, 300.0);
    off.chargeSwitch = 0;
    off.kinds[0].charge[0] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NO_THROW(BuildModelWithinLimits(ExpFile::Read(BuildExp(off), "x.exp")));
}

TEST(InputLimits, NoNumberTheEngineHandsLammpsMayBeANaN)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void(EngineInput&)> change;
    };
    const Case cases[] = {
        {"thermostat temperature", [&](EngineInput& in) { in.schedule1.values[0] = nan; }},
        {"pressure", [&](EngineInput& in) {
             in.ensemble = 4;
             in.schedule2.values[0] = nan;
         }},
        {"time step", [&](EngineInput& in) { in.timeStep = nan; }},
        {"cut-off", [&](EngineInput& in) { in.interCutoff = nan; }},
        {"cell length", [&](EngineInput& in) { in.cellLength[1] = nan; }},
        {"cell angle", [&](EngineInput& in) { in.cellAngle[2] = nan; }},
        {"mass", [&](EngineInput& in) { in.kinds[0].mass[1] = nan; }},
        {"charge", [&](EngineInput& in) { in.kinds[0].charge[1] = nan; }},
        {"placement", [&](EngineInput& in) { in.fracZ[2] = nan; }},
        {"electric field", [&](EngineInput& in) { in.doubleOptions[2] = nan; }},
        {"gravity", [&](EngineInput& in) { in.doubleOptions[6] = nan; }},
        {"constraint length", [&](EngineInput& in) { in.bondedKinds[0].distance[1] = nan; }},
    };
    // Each is refused naming the field as no finite number: a sentence with
    // "nan" or "inf" in the place of a number names no cause.
    for (const double bad : {nan, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
        for (const auto& c : cases) {
            EngineInput in = WaterBox(2, 2, 100, 10, 1.0, 300.0);
            c.change(in);
            // The cases set NaN; the same fields are tried with infinities.
            if (!std::isnan(bad)) {
                EngineInput probe = in;
                std::vector<double*> fields = {
                    &probe.schedule1.values[0], &probe.schedule2.values[0], &probe.timeStep,
                    &probe.interCutoff,         &probe.cellLength[1],       &probe.cellAngle[2],
                    &probe.kinds[0].mass[1],    &probe.kinds[0].charge[1],  &probe.fracZ[2],
                    &probe.doubleOptions[2],    &probe.doubleOptions[6],    &probe.bondedKinds[0].distance[1]};
                for (double* f : fields)
                    if (std::isnan(*f))
                        *f = bad;
                in = probe;
            }
            try {
                BuildModelWithinLimits(ExpFile::Read(BuildExp(in), "x.exp"));
                ADD_FAILURE() << c.name << " " << bad << ": accepted";
            } catch (const UnsupportedInput& e) {
                const std::string said = e.what();
                EXPECT_NE(said.find("is not a finite number"), std::string::npos) << c.name << ": " << said;
                EXPECT_EQ(said.find("nan"), std::string::npos) << c.name << ": " << said;
                EXPECT_EQ(said.find("inf"), std::string::npos) << c.name << ": " << said;
            }
        }
}

// The bounds stand beside the model: the model of a system beyond them is
// built as it is, and the bounds judge the input and the model, each where
// its values are known. A run builds through both.
TEST(InputLimits, StandBesideTheModelTheyJudge)
{
    EngineInput in = WaterBox(2, 2, 100, 10, 1.0, 300.0);
    in.cellLength = {9000.0, 9000.0, 9000.0};
    in.interCutoff = 1.0;
    const EngineInput read = ExpFile::Read(BuildExp(in), "x.exp");
    EXPECT_NO_THROW(CheckInputLimits(read));
    SystemModel model;
    ASSERT_NO_THROW(model = BuildSystemModel(read));
    EXPECT_DOUBLE_EQ(model.cutoff, 1.0);
    EXPECT_THROW(CheckModelLimits(read, model), UnsupportedInput) << "neighbour bins";
    EXPECT_THROW(BuildModelWithinLimits(read), UnsupportedInput);

    in.cellLength = {20.0, 20.0, 1e12};
    EXPECT_THROW(CheckInputLimits(ExpFile::Read(BuildExp(in), "x.exp")), UnsupportedInput) << "cell length";
}

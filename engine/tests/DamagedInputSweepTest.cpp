// A sweep run by hand, not in CI (hours): every number of several engine
// inputs set in turn to values far out of range, each input run through
// MDMAIN. A run must end normally, be refused, or stop in the engine's own
// words; none may end on a LAMMPS error the engine does not know, or show
// LAMMPS's words. Run it with
//   EngineTests --gtest_also_run_disabled_tests --gtest_filter='*DamagedInputs*'
// (VELT_SWEEP_PART=k/n runs the k-th of n parts, for several processes).
#include "EngineRunFixture.h"

#include "VeltDB/ExpFile.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>

using namespace velt::db;
using namespace engine_test;

namespace {

struct Slot {
    std::string name;
    std::function<void(EngineInput&, double)> set;
    bool integer = false;
};

// Three indices of a vector of n: the first, the middle and the last.
std::vector<std::size_t> Sample(std::size_t n)
{
    std::vector<std::size_t> i;
    for (std::size_t k : {std::size_t(0), n / 2, n ? n - 1 : 0})
        if (k < n && std::find(i.begin(), i.end(), k) == i.end())
            i.push_back(k);
    return i;
}

// Every number of the input, sampled along its vectors.
std::vector<Slot> Slots(const EngineInput& in)
{
    std::vector<Slot> s;
    auto real = [&](std::string name, std::function<double&(EngineInput&)> at) {
        s.push_back({std::move(name), [at](EngineInput& e, double v) { at(e) = v; }, false});
    };
    auto whole = [&](std::string name, std::function<std::int32_t&(EngineInput&)> at) {
        s.push_back({std::move(name), [at](EngineInput& e, double v) { at(e) = static_cast<std::int32_t>(v); }, true});
    };
    for (std::size_t f = 0; f < 47; ++f)
        real("condition " + std::to_string(f + 1), [f](EngineInput& e) -> double& { return e.condition[f]; });
    for (std::size_t i = 0; i < 24; ++i) {
        real("double option " + std::to_string(i), [i](EngineInput& e) -> double& { return e.doubleOptions[i]; });
        whole("int option " + std::to_string(i), [i](EngineInput& e) -> std::int32_t& { return e.intOptions[i]; });
    }
    whole("total steps", [](EngineInput& e) -> std::int32_t& { return e.totalSteps; });
    whole("first output", [](EngineInput& e) -> std::int32_t& { return e.firstOutput; });
    whole("last output", [](EngineInput& e) -> std::int32_t& { return e.lastOutput; });
    whole("output interval", [](EngineInput& e) -> std::int32_t& { return e.outputInterval; });
    whole("ensemble", [](EngineInput& e) -> std::int32_t& { return e.ensemble; });
    whole("charge switch", [](EngineInput& e) -> std::int32_t& { return e.chargeSwitch; });
    real("time step", [](EngineInput& e) -> double& { return e.timeStep; });
    real("cut-off", [](EngineInput& e) -> double& { return e.interCutoff; });
    for (std::size_t i : Sample(in.schedule1.values.size()))
        real("temperature " + std::to_string(i), [i](EngineInput& e) -> double& { return e.schedule1.values[i]; });
    for (std::size_t i : Sample(in.schedule2.values.size()))
        real("schedule 2 value " + std::to_string(i), [i](EngineInput& e) -> double& { return e.schedule2.values[i]; });
    for (std::size_t i = 0; i < 3; ++i) {
        real("cell length " + std::to_string(i), [i](EngineInput& e) -> double& { return e.cellLength[i]; });
        real("cell angle " + std::to_string(i), [i](EngineInput& e) -> double& { return e.cellAngle[i]; });
    }
    for (std::size_t k = 0; k < in.kinds.size(); ++k) {
        const std::string kind = "kind " + std::to_string(k + 1) + " ";
        whole(kind + "molecules", [k](EngineInput& e) -> std::int32_t& { return e.kinds[k].molecules; });
        for (std::size_t a : Sample(in.kinds[k].mass.size())) {
            real(kind + "mass " + std::to_string(a), [k, a](EngineInput& e) -> double& { return e.kinds[k].mass[a]; });
            real(kind + "charge " + std::to_string(a),
                 [k, a](EngineInput& e) -> double& { return e.kinds[k].charge[a]; });
            whole(kind + "atom kind " + std::to_string(a),
                  [k, a](EngineInput& e) -> std::int32_t& { return e.kinds[k].atomKind[a]; });
        }
    }
    for (std::size_t i : Sample(in.fracX.size())) {
        real("x " + std::to_string(i), [i](EngineInput& e) -> double& { return e.fracX[i]; });
        real("z " + std::to_string(i), [i](EngineInput& e) -> double& { return e.fracZ[i]; });
    }
    for (std::size_t i : Sample(in.motionFlag.size()))
        whole("motion flag " + std::to_string(i), [i](EngineInput& e) -> std::int32_t& { return e.motionFlag[i]; });
    auto functions = [&](const char* table, std::vector<EngineFunction> EngineInput::*list) {
        const auto& fs = in.*list;
        for (std::size_t f = 0; f < fs.size(); ++f)
            for (std::size_t g = 0; g < fs[f].groups.size(); ++g)
                for (std::size_t t : Sample(fs[f].groups[g].terms.size())) {
                    const auto& term = fs[f].groups[g].terms[t];
                    const std::string name = std::string(table) + " function " + std::to_string(f + 1) + " term " +
                        std::to_string(t + 1) + " ";
                    for (std::size_t p = 0; p < term.params.size(); ++p)
                        real(name + "parameter " + std::to_string(p + 1), [=](EngineInput& e) -> double& {
                            return (e.*list)[f].groups[g].terms[t].params[p];
                        });
                    for (std::size_t a = 0; a < term.atoms.size(); ++a)
                        whole(name + "atom " + std::to_string(a + 1), [=](EngineInput& e) -> std::int32_t& {
                            return (e.*list)[f].groups[g].terms[t].atoms[a];
                        });
                }
    };
    functions("intra", &EngineInput::intraFunctions);
    functions("inter", &EngineInput::interFunctions);
    for (std::size_t b = 0; b < in.bondedKinds.size(); ++b) {
        const std::string name = "bonded kind " + std::to_string(b + 1) + " ";
        real(name + "cut-off", [b](EngineInput& e) -> double& { return e.bondedKinds[b].cutoff; });
        real(name + "value 1", [b](EngineInput& e) -> double& { return e.bondedKinds[b].value1; });
        real(name + "value 2", [b](EngineInput& e) -> double& { return e.bondedKinds[b].value2; });
        for (std::size_t i : Sample(in.bondedKinds[b].distance.size()))
            real(name + "distance " + std::to_string(i),
                 [b, i](EngineInput& e) -> double& { return e.bondedKinds[b].distance[i]; });
        for (std::size_t i : Sample(in.bondedKinds[b].constraint1.size()))
            whole(name + "constraint atom " + std::to_string(i),
                  [b, i](EngineInput& e) -> std::int32_t& { return e.bondedKinds[b].constraint1[i]; });
    }
    for (std::size_t r = 0; r < in.supplies.size(); ++r) {
        const std::string name = "supply " + std::to_string(r + 1) + " ";
        real(name + "temperature", [r](EngineInput& e) -> double& { return e.supplies[r].value; });
        for (std::size_t i = 0; i < 3; ++i)
            real(name + "angle " + std::to_string(i),
                 [r, i](EngineInput& e) -> double& { return e.supplies[r].angles[i]; });
        for (std::size_t i = 0; i < in.supplies[r].items.size(); ++i)
            whole(name + "count " + std::to_string(i),
                  [r, i](EngineInput& e) -> std::int32_t& { return e.supplies[r].items[i].second; });
    }
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t i : Sample(in.supplyTemplate[c].size()))
            real("template " + std::to_string(c) + " " + std::to_string(i),
                 [c, i](EngineInput& e) -> double& { return e.supplyTemplate[c][i]; });
    for (std::size_t i = 0; i < 4 && in.IsSupply(); ++i)
        real("supply region " + std::to_string(i), [i](EngineInput& e) -> double& { return e.supplyValues[i]; });
    return s;
}

const double kInf = std::numeric_limits<double>::infinity();
const std::vector<double> kReals = {0.0,   -1.0, 1e-320, 1e-200, 1e-160, 1e-12, -1e-12, 1e-9, 0.5,
                                    1e3,   1e9,  1e30,   1e300,  -1e300, std::nan(""), kInf, -kInf};
const std::vector<double> kWholes = {0, -1, 1, 2, 3, 7, 100, 65535, INT_MAX, INT_MIN};

// Seeds run a few steps: the sweep is about values, not about long runs.
EngineInput Short(EngineInput in)
{
    in.totalSteps = std::min(in.totalSteps, 40);
    in.firstOutput = 1;
    in.lastOutput = in.totalSteps;
    in.outputInterval = std::max(1, in.totalSteps / 4);
    for (auto* s : {&in.schedule1, &in.schedule2})
        for (std::size_t i = 1; i < s->steps.size(); ++i)
            s->steps[i] = std::min(s->steps[i], in.totalSteps);
    return in;
}

} // namespace

TEST_F(EngineRun, DISABLED_DamagedInputsReachNoLammpsLine)
{
    std::vector<std::pair<std::string, EngineInput>> seeds;
    {
        EngineInput water = WaterBox(2, 2, 40, 10, 1.0, 300.0);
        water.chargeSwitch = 1;
        water.condition[23] = 3;
        seeds.push_back({"water", water});
        seeds.push_back({"argon", ArgonLiquid(2, 4, 40, 10, 2.0, 90.0)});
        EngineInput slab = SlabWithWaterSupply(30.0, 10, 40, 10);
        slab.chargeSwitch = 1;
        slab.condition[23] = 3;
        slab.interFunctions.push_back(WaterBox(1, 1, 1, 1, 1.0, 0.0).interFunctions[1]);
        seeds.push_back({"slab", slab});
        seeds.push_back({"hexagonal", HexagonalSlabWithWaterSupply(3, 2, 20.0, 10, 40, 10)});
        const std::string folder = std::string(VELT_SOURCE_DIR) + "/engine/fuzz/seeds/FuzzExpRunPlan";
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            try {
                seeds.push_back({entry.path().stem().string(), ExpFile::ReadFile(entry.path().string(), true)});
            } catch (const std::exception&) {
            }
        }
    }
    int part = 0, parts = 1;
    if (const char* p = std::getenv("VELT_SWEEP_PART"))
        std::sscanf(p, "%d/%d", &part, &parts);

    std::map<std::string, int> outcomes;
    std::vector<std::string> faults;
    long long tried = 0;
    for (const auto& [seedName, seed] : seeds) {
        const EngineInput base = Short(seed);
        const std::vector<Slot> slots = Slots(base);
        std::printf("%s: %zu numbers\n", seedName.c_str(), slots.size());
        std::fflush(stdout);
        for (std::size_t s = 0; s < slots.size(); ++s) {
            for (double value : slots[s].integer ? kWholes : kReals) {
                if (tried++ % parts != part)
                    continue;
                EngineInput in = base;
                slots[s].set(in, value);
                char shown[32];
                std::snprintf(shown, sizeof shown, "%g", value);
                const std::string what = seedName + ": " + slots[s].name + " = " + shown;
                const std::string name = "sweep";
                try {
                    WriteExp(File(name + ".exp"), in);
                } catch (const std::exception&) {
                    ++outcomes["not writable"];
                    continue;
                }
                ResetHarness();
                const auto start = std::chrono::steady_clock::now();
                Harness().cancelWhen = [start] {
                    return std::chrono::steady_clock::now() - start > std::chrono::seconds(30);
                };
                const int rc = RunExisting(name, env.Path(""));
                // What the user may read: the run's files and the host's message.
                std::string said = Harness().failure;
                for (const char* tail : {".err", ".sts", ".kes", ".msg"})
                    if (Exists(File(name + tail)))
                        said += ReadText(File(name + tail));
                const std::string err =
                    (Exists(File(name + ".err")) ? ReadText(File(name + ".err")) : "") + Harness().failure;
                std::string outcome;
                if (rc == 0)
                    outcome = "ended normally";
                else if (rc == 2)
                    outcome = "cancelled after 30 s";
                else if (err.find("does not know") != std::string::npos)
                    outcome = "LAMMPS error the engine does not know";
                else if (err.find("stopped unexpectedly") != std::string::npos)
                    outcome = "engine stopped unexpectedly";
                else if (err.find("The MD run stopped") != std::string::npos)
                    outcome = "stopped in the engine's words (atoms flew apart)";
                else
                    outcome = "refused";
                ++outcomes[outcome];
                const bool lammpsWords = said.find("ERROR") != std::string::npos ||
                    said.find(".cpp:") != std::string::npos || said.find("LAMMPS") != std::string::npos;
                if (outcome == "LAMMPS error the engine does not know" || outcome == "engine stopped unexpectedly" ||
                    lammpsWords) {
                    faults.push_back(what + ": " + err);
                    std::printf("FAULT %s: %s\n", what.c_str(), err.c_str());
                    std::fflush(stdout);
                }
            }
        }
    }
    std::printf("Damaged inputs tried: %lld (part %d of %d)\n", (tried + parts - 1 - part) / parts, part, parts);
    for (const auto& [outcome, count] : outcomes)
        std::printf("  %6d %s\n", count, outcome.c_str());
    for (const auto& f : faults)
        ADD_FAILURE() << f;
}

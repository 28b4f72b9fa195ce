#pragma once
// The engine tests' fixture: runs an engine input through MDMAIN in a
// private folder, and the helpers the run tests share.
#include "Dynacore/Dynacore.h"
#include "VeltDB/EngineFiles.h"
#include "EngineHarness.h"
#include "ExpBuilder.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <numeric>
#include <string>
#include <vector>

namespace engine_test {

class EngineRun : public ::testing::Test {
protected:
    void SetUp() override { ResetHarness(); }

    // Writes {name}.exp into the folder and runs it there.
    int Run(const std::string& name, const velt::db::EngineInput& in, const std::string& sub = "")
    {
        const std::string folder = sub.empty() ? env.Path("") : env.Path(sub);
        std::filesystem::create_directories(folder);
        WriteExp(folder + "/" + name + ".exp", in);
        return RunExisting(name, folder);
    }
    int RunExisting(const std::string& name, const std::string& folder)
    {
        const auto back = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        const int rc = MDMAIN(name.c_str(), static_cast<int>(name.size()));
        std::filesystem::current_path(back);
        return rc;
    }
    std::string File(const std::string& name) { return env.Path(name); }

    // Potential energy (kcal/mol) that a check run reports for the input.
    double CheckEnergy(const std::string& name, velt::db::EngineInput in, std::string& msg)
    {
        in.intOptions[12] = 2;
        if (Run(name, in) != 0)
            return std::nan("");
        msg = ReadText(File(name + ".msg"));
        const std::string key = "Potential energy at the start: ";
        const auto at = msg.find(key);
        return at == std::string::npos ? std::nan("") : std::stod(msg.substr(at + key.size())) / 4.184;
    }

    testing_support::TempEnvironment env;
};

inline double Mean(const std::vector<double>& v)
{
    return std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
}

inline std::vector<double> Series(const SimFile& s, int index, std::size_t from = 0, std::size_t to = SIZE_MAX)
{
    std::vector<double> v;
    for (std::size_t i = from; i < std::min(to, s.frames.size()); ++i)
        v.push_back(s.frames[i].monitor[static_cast<std::size_t>(index)]);
    return v;
}

// Standard error of a mean from ten block averages.
inline double BlockError(const std::vector<double>& v)
{
    const std::size_t blocks = 10, size = v.size() / blocks;
    std::vector<double> means;
    for (std::size_t b = 0; b < blocks; ++b)
        means.push_back(std::accumulate(v.begin() + long(b * size), v.begin() + long((b + 1) * size), 0.0) /
                        double(size));
    const double m = Mean(means);
    double var = 0;
    for (double x : means)
        var += (x - m) * (x - m);
    return std::sqrt(var / double(blocks - 1) / double(blocks));
}

using Vec = std::array<double, 3>;
inline Vec Sub(const Vec& a, const Vec& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline double Dot(const Vec& a, const Vec& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Single-atom molecules of two kinds at a distance along x, in a large box.
inline velt::db::EngineInput PairSystem(double r, double q1, double q2)
{
    velt::db::EngineInput in = BaseInput(1, 10, 10, 10, 10, 1.0, 0.0, 0.0);
    in.cellLength = {40.0, 40.0, 40.0};
    in.interCutoff = 12.0;
    for (int k = 0; k < 2; ++k) {
        velt::db::EngineMoleculeKind kind;
        kind.name = k == 0 ? "A" : "B";
        kind.molecules = 1;
        kind.atoms = 1;
        kind.atomKinds = 1;
        kind.atomKind = {k + 1};
        kind.atomName = {k == 0 ? "A   " : "B   "};
        kind.mass = {20.0};
        kind.charge = {k == 0 ? q1 : q2};
        in.kinds.push_back(kind);
    }
    in.kindCount = 2;
    in.atomKindTotal = 2;
    SetPositions(in, {15.0, 20.0, 20.0, 15.0 + r, 20.0, 20.0});
    in.chargeSwitch = (q1 != 0.0 || q2 != 0.0) ? 1 : 0;
    in.condition[23] = 0; // Coulomb cut off, no Ewald sum
    return in;
}

// The energy (kcal/mol) a pair term u(r) between two atoms of different
// kinds adds beyond the cut-off to a cell of the given volume filled evenly:
// 2π/V times the integral of r² u(r) beyond the cut-off (Simpson's rule) and
// the shift's mean field inside it, u(rc) rc³/3, over the two ordered pairs.
template <class Pair>
double TwoAtomTail(Pair u, double rc, double volume)
{
    const int n = 20000;
    const double to = 400.0, w = (to - rc) / n;
    double sum = 0;
    for (int k = 0; k <= n; ++k) {
        const double x = rc + k * w;
        sum += (k == 0 || k == n ? 1 : k % 2 ? 4 : 2) * x * x * u(x);
    }
    return 2 * 2 * std::numbers::pi / volume * (sum * w / 3 + u(rc) * rc * rc * rc / 3);
}

inline velt::db::EngineFunction PairForm(int id, std::vector<double> params)
{
    velt::db::EngineFunction f;
    f.kind = id;
    f.atomCount = 2;
    f.paramCount = static_cast<std::int32_t>(params.size());
    f.groups = {velt::db::EngineGroup {0, {velt::db::EngineTerm {{1, 2}, std::move(params)}}}};
    return f;
}

} // namespace engine_test

// Times Monte Carlo sweeps of 10,000 diatomic molecules against 1,000 at the
// same density (cell lists should make the cost per molecule the same).
// Arguments: sweeps per timing (default 5), repetitions (default 5).
#include "McSystem.h"
#include "VeltDB/DbAtomV.h"
#include "VeltDB/DbBondV.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace velt::db;
using namespace velt::mc;

namespace {

// Molecules on the sites of a cubic lattice filled in order, in a cubic
// cell whose volume is 4 Å³ · 16 per molecule.
std::unique_ptr<KesDbMolCrystal> Liquid(int molecules)
{
    auto c = std::make_unique<KesDbMolCrystal>();
    const double edge = 4.0 * std::cbrt(double(molecules));
    c->a = c->b = c->c = edge;
    int n = 1;
    while (n * n * n < molecules)
        ++n;
    const double bond = 1.1 / edge;
    for (int i = 0; i < molecules; ++i) {
        const double f[3] = {(i % n + 0.5) / n, (i / n % n + 0.5) / n, (i / (n * n) + 0.5) / n};
        auto* mol = c->CreateKesDbMolecule("NO");
        mol->AppendAtom(new DbAtomV("N", velt::base::Vertex3D(f[0], f[1], f[2]), 14.007, 0.2, 1.0));
        mol->AppendAtom(new DbAtomV("O", velt::base::Vertex3D(f[0] + bond, f[1], f[2]), 15.999, -0.2, 1.0));
        mol->AppendBond(new DbBondV("2 ", 1, 2));
        c->AppendMol(mol);
    }
    return c;
}

double TimeSweeps(McSystem& s, int sweeps)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < sweeps; ++i)
        s.Sweep();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / sweeps;
}

} // namespace

int main(int argc, char** argv)
{
    const int sweeps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    PotentialSet set;
    set.elements = {{"N", 0.069, 3.2607}, {"O", 0.06, 3.1181}};
    McSettings settings;
    settings.temperature = 300.0;
    settings.cutoff = 10.0;
    settings.delta = {0.005, 0.005, 0.005};
    auto small = Liquid(1000), large = Liquid(10000);
    McSystem a(*small, set, settings), b(*large, set, settings);
    a.Sweep();
    b.Sweep();
    std::vector<double> ta, tb, ratio;
    for (int r = 0; r < repeats; ++r) {
        ta.push_back(TimeSweeps(a, sweeps));
        tb.push_back(TimeSweeps(b, sweeps));
        ratio.push_back(tb.back() / ta.back());
    }
    auto report = [](const char* what, std::vector<double> v, double scale, const char* unit) {
        std::sort(v.begin(), v.end());
        std::printf("%-26s min %9.3f  median %9.3f  max %9.3f %s\n", what, v.front() * scale, v[v.size() / 2] * scale,
                    v.back() * scale, unit);
    };
    report("sweep of 1,000 molecules", ta, 1e3, "ms");
    report("sweep of 10,000 molecules", tb, 1e3, "ms");
    report("ratio 10,000 / 1,000", ratio, 1.0, "");
    std::sort(ratio.begin(), ratio.end());
    const double median = ratio[ratio.size() / 2];
    std::printf("median ratio %.2f: %s 12x\n", median, median <= 12.0 ? "within" : "NOT within");
    return median <= 12.0 ? 0 : 1;
}

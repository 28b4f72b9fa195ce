// Cleaves a (1 1 1) slab with multipliers 20 out of a 4-atom fcc cell of
// edge 4 Å (1600 atoms) and times it against CreateStructure making the same
// number of atoms as a 20 × 20 × 1 supercell of that cell. Each is run in
// alternating rounds; the medians and their ratio are printed (the cleave
// searches 21 × 21 × 41 lattice shifts per atom, the supercell none).
//
//   CleaveBench [rounds]
#include "VeltBuilding/SurfaceCleaver.h"

#include "VeltDB/KesDbMolCrystal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using velt::building::SurfaceCleaver;
using velt::db::DbAtomV;
using velt::db::DbCell;
using velt::db::KesDbMolCrystal;

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    KesDbMolCrystal unit;
    static_cast<DbCell&>(unit) = DbCell(4.0, 4.0, 4.0, 90.0, 90.0, 90.0);
    DbAtomV argon("Ar  ", {}, 39.948, 0.0, 1.0);
    unit.CreateFcc(&argon, 1);

    SurfaceCleaver cleaver;
    cleaver.m_miller = "1 1 1";
    cleaver.m_aMult = cleaver.m_bMult = 20.0;

    std::vector<double> cleave, supercell;
    int cleaved = 0, made = 0;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = Clock::now();
        auto slab = cleaver.BuildSlab(unit);
        cleave.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        cleaved = slab ? slab->GetAtomCount() : -1;

        KesDbMolCrystal big;
        t0 = Clock::now();
        big.CreateStructure(&unit, 20, 20, 1);
        supercell.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        made = big.GetAtomCount();
    }
    const double c = Median(cleave), s = Median(supercell);
    std::printf("cleave (1 1 1) x 20 x 20: %d atoms, %.3f ms (median of %d)\n", cleaved, c, rounds);
    std::printf("CreateStructure 20 x 20 x 1: %d atoms, %.3f ms\n", made, s);
    std::printf("ratio: %.2f (target: within 5)\n", c / s);
    return cleaved == made ? 0 : 1;
}

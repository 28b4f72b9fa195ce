#pragma once
// Small systems for the Monte Carlo engine's tests, built in memory.
#include "VeltBS/FileStream.h"
#include "VeltDB/DbAtomV.h"
#include "VeltDB/DbBondV.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltMc/PotentialSet.h"

#include <array>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace mc_test {

struct FixtureAtom {
    const char* name;
    double x, y, z; // Cartesian Å
    double charge = 0.0;
    double mass = 12.011;
};

inline void SetCell(velt::db::KesDbMolCrystal& c, double a, double b, double cc, double alpha = 90, double beta = 90,
                    double gamma = 90)
{
    c.a = a;
    c.b = b;
    c.c = cc;
    c.alpha = alpha;
    c.beta = beta;
    c.gamma = gamma;
}

// Appends a molecule given in Cartesian Å; bonds are 1-based atom pairs.
inline void AddMolecule(velt::db::KesDbMolCrystal& c, const char* name, const std::vector<FixtureAtom>& atoms,
                        const std::vector<std::pair<int, int>>& bonds = {})
{
    double inv[3][3];
    c.GetInverseHmatrix(inv);
    auto* mol = c.CreateKesDbMolecule(name);
    for (const auto& a : atoms) {
        const double f[3] = {inv[0][0] * a.x + inv[0][1] * a.y + inv[0][2] * a.z,
                             inv[1][0] * a.x + inv[1][1] * a.y + inv[1][2] * a.z,
                             inv[2][0] * a.x + inv[2][1] * a.y + inv[2][2] * a.z};
        mol->AppendAtom(new velt::db::DbAtomV(a.name, velt::base::Vertex3D(f[0], f[1], f[2]), a.mass, a.charge, 1.0));
    }
    for (const auto& b : bonds)
        mol->AppendBond(new velt::db::DbBondV("1 ", b.first, b.second));
    c.AppendMol(mol);
}

// Liquid-density argon: an fcc lattice of cells³ unit cells of 5.78 Å,
// shifted by a quarter cell, one molecule per atom.
inline void ArgonLiquid(velt::db::KesDbMolCrystal& c, int cells)
{
    const double a = 5.78;
    SetCell(c, a * cells, a * cells, a * cells);
    const double basis[4][3] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j)
            for (int k = 0; k < cells; ++k)
                for (const auto& b : basis)
                    AddMolecule(
                        c, "Argon",
                        {{"Ar", (i + b[0] + 0.25) * a, (j + b[1] + 0.25) * a, (k + b[2] + 0.25) * a, 0.0, 39.948}});
}

// Argon's Lennard-Jones parameters as the MD engine's tests use them.
inline velt::mc::PotentialSet ArgonSet()
{
    velt::mc::PotentialSet set;
    set.elements = {{"Ar", 0.2381, 3.405}};
    return set;
}

inline std::string BdlText(velt::db::KesDbMolCrystal& c)
{
    std::stringstream text;
    {
        velt::base::FileStream fs(&text, 512);
        c.WriteBdl(fs, 2);
    }
    return text.str();
}

} // namespace mc_test

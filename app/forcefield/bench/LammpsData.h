#pragma once
// The engine's model of an input as a LAMMPS data file, for the on-demand
// checks that run the same system by LAMMPS directly: the cell, the masses,
// the atoms with their molecules and charges, and the bonded terms.
#include "SystemModel.h"
#include "platform/NumericLocale.h"

#include <string>
#include <vector>

namespace bench {

inline std::string LammpsDataOf(const velt::engine::SystemModel& m, const std::string& title)
{
    std::string d = title + "\n\n";
    d += platform::FormatC("%zu atoms\n%zu bonds\n%zu angles\n%zu dihedrals\n", m.atoms.size(), m.bonds.size(),
                           m.angles.size(), m.dihedrals.size());
    d += platform::FormatC("%d atom types\n%zu bond types\n%zu angle types\n%zu dihedral types\n\n", m.TypeCount(),
                           m.bondCoeffs.size(), m.angleCoeffs.size(), m.dihedralCoeffs.size());
    d += platform::FormatC("0 %.17g xlo xhi\n0 %.17g ylo yhi\n0 %.17g zlo zhi\n\nMasses\n\n", m.h[0], m.h[4], m.h[8]);
    for (int t = 0; t < m.TypeCount(); ++t)
        d += platform::FormatC("%d %.17g\n", t + 1, m.typeMass[static_cast<std::size_t>(t)]);
    d += "\nAtoms # full\n\n";
    for (std::size_t i = 0; i < m.atoms.size(); ++i) {
        const auto& a = m.atoms[i];
        d += platform::FormatC("%zu %d %d %.17g %.17g %.17g %.17g\n", i + 1, a.molecule, a.type, a.charge, a.r[0],
                               a.r[1], a.r[2]);
    }
    const struct {
        const char* title;
        const std::vector<velt::engine::ModelTopology>& terms;
        int atoms;
    } sections[] = {{"Bonds", m.bonds, 2}, {"Angles", m.angles, 3}, {"Dihedrals", m.dihedrals, 4}};
    for (const auto& s : sections) {
        if (s.terms.empty())
            continue;
        d += std::string("\n") + s.title + "\n\n";
        for (std::size_t i = 0; i < s.terms.size(); ++i) {
            d += std::to_string(i + 1) + " " + std::to_string(s.terms[i].type);
            for (int k = 0; k < s.atoms; ++k)
                d += platform::FormatC(" %d", s.terms[i].atom[static_cast<std::size_t>(k)]);
            d += "\n";
        }
    }
    return d;
}

} // namespace bench

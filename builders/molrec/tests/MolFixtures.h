#pragma once
// Small molecules for the builders' tests, given as Z-matrices (the
// positions are made from them) with their bonds.
#include "molrec/Geometry.h"
#include "molrec/MolRecord.h"

#include <cmath>
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

namespace molrec_fixtures {

struct Line {
    const char* name;
    int ref1;
    double length;
    int ref2;
    double angle;
    int ref3;
    double dihedral;
};

inline velt::molrec::Molecule FromZmat(const std::string& name, const std::vector<Line>& lines,
                                       const std::vector<std::pair<int, int>>& bonds,
                                       std::size_t nameLength = velt::molrec::kChainforgeNameLength)
{
    using namespace velt::molrec;
    Molecule m(nameLength);
    m.header.comments[0] = "test molecule " + name;
    m.header.name = name;
    for (const Line& l : lines) {
        rootatom a;
        a.name = l.name;
        a.name.resize(4, ' ');
        a.mass = a.name[0] == 'H' ? 1.008 : a.name[0] == 'O' ? 15.999 : 12.011;
        m.atoms.records.push_back(a);
        rootzmat z;
        z.name = a.name;
        z.ref1 = l.ref1;
        z.ref2 = l.ref2;
        z.ref3 = l.ref3;
        z.length = l.length;
        z.angle = l.angle;
        z.dihedral = l.dihedral;
        m.zmat.records.push_back(z);
    }
    for (auto [a, b] : bonds)
        m.bonds.records.push_back({a, b, "1 "});
    zmatToCartesian(m.atoms.records, m.zmat.records);
    numberAtomKinds(m.header, m.atoms.records);
    m.header.atomCount = m.AtomCount();
    m.header.bondCount = static_cast<int>(m.bonds.records.size());
    m.header.trailing = 200;
    return m;
}

// Propane with its carbons first: C1-C2-C3, hydrogens 4-6 on C1, 7-8 on
// C2, 9-11 on C3.
inline velt::molrec::Molecule Propane(const std::string& name = "propane",
                                      std::size_t nameLength = velt::molrec::kChainforgeNameLength)
{
    return FromZmat(name,
                    {{"C", 0, 0, 0, 0, 0, 0},
                     {"C", 1, 1.54, 0, 0, 0, 0},
                     {"C", 2, 1.54, 1, 109.47, 0, 0},
                     {"H", 1, 1.09, 2, 109.47, 3, 180},
                     {"H", 1, 1.09, 2, 109.47, 3, 60},
                     {"H", 1, 1.09, 2, 109.47, 3, -60},
                     {"H", 2, 1.09, 1, 109.47, 3, 120},
                     {"H", 2, 1.09, 1, 109.47, 3, -120},
                     {"H", 3, 1.09, 2, 109.47, 1, 180},
                     {"H", 3, 1.09, 2, 109.47, 1, 60},
                     {"H", 3, 1.09, 2, 109.47, 1, -60}},
                    {{1, 2}, {2, 3}, {1, 4}, {1, 5}, {1, 6}, {2, 7}, {2, 8}, {3, 9}, {3, 10}, {3, 11}}, nameLength);
}

// Three carbons with their hydrogens; a unit joins the previous one at
// its C3 with its C1, so the head has no hydrogen on C3 where the next
// unit sits, a middle unit none on C1 and C3, the tail none on C1.
inline velt::molrec::Molecule ChainUnit(const std::string& name, bool headEnd, bool tailEnd)
{
    std::vector<Line> lines = {{"C", 0, 0, 0, 0, 0, 0}, {"C", 1, 1.54, 0, 0, 0, 0}, {"C", 2, 1.54, 1, 109.47, 0, 0}};
    std::vector<std::pair<int, int>> bonds = {{1, 2}, {2, 3}};
    auto hydrogen = [&](int on, int ref2, int ref3, double dihedral) {
        lines.push_back({"H", on, 1.09, ref2, 109.47, ref3, dihedral});
        bonds.push_back({on, static_cast<int>(lines.size())});
    };
    // A carbon keeps its staggered places; a joining one leaves the place
    // anti to the unit's far carbon to the next unit.
    for (double d : headEnd ? std::vector<double> {180, 60, -60} : std::vector<double> {60, -60})
        hydrogen(1, 2, 3, d);
    hydrogen(2, 1, 3, 120);
    hydrogen(2, 1, 3, -120);
    for (double d : tailEnd ? std::vector<double> {180, 60, -60} : std::vector<double> {60, -60})
        hydrogen(3, 2, 1, d);
    return FromZmat(name, lines, bonds);
}

inline std::string Text(const velt::molrec::Molecule& m,
                        velt::molrec::Layout layout = velt::molrec::Layout::Array)
{
    std::ostringstream out;
    velt::molrec::WriteMolecule(out, m, layout);
    return out.str();
}

inline double Distance(const velt::molrec::rootatom& a, const velt::molrec::rootatom& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace molrec_fixtures

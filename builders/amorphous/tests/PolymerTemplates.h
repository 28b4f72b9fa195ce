#pragma once
// The shipped polymer cell templates (data/Template/Polymers): which sample
// chain, how many, at what density, built as the amorphous cell wizard
// builds them (300 K, 60-degree steps, a cube). MakePolymerTemplates writes
// them; CellpackTests builds them again and compares.
#include "CellBuilder.h"
#include "CellChain.h"

#include "molrec/BuilderFiles.h"
#include "molrec/Geometry.h"
#include "molrec/MolRecord.h"
#include "molrec/RotatableBonds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace polymer_templates {

struct PolymerTemplate {
    const char* file; // the template's file title
    const char* chain; // the sample chain's name
    int count;
    double density; // g/cm³, the amorphous polymer's at room temperature
};

inline constexpr PolymerTemplate kTemplates[] = {
    {"Polyethylene", "PE50", 4, 0.85},
    {"Polypropylene", "PP30", 4, 0.85},
    {"Polystyrene", "PS20", 3, 1.04},
};

// OPLS-AA charges (e) of the hydrocarbon chains, by each atom's bonded
// neighbours, as the Alkane and Polystyrene libraries the rules give them
// list: an aliphatic carbon (four neighbours) -0.06 per hydrogen, +0.115 per
// aromatic neighbour (CH3 -0.18, CH2 -0.12, CH -0.06; the backbone CH of
// polystyrene +0.055); an aromatic carbon (three) -0.115; a hydrogen +0.06,
// +0.115 on an aromatic carbon. Every C-H pair and every ring-to-chain bond
// is neutral, so is every chain.
inline constexpr double kAliphaticHydrogen = 0.06;
inline constexpr double kAromaticHydrogen = 0.115;

// Sets the charges of a chain read from the polymer builder's file; false
// when an atom is neither carbon nor hydrogen, or a carbon has neither
// three nor four neighbours.
inline bool SetOplsAaCharges(velt::molrec::Molecule& chain)
{
    std::vector<velt::molrec::rootatom>& atoms = chain.atoms.records;
    const std::size_t n = atoms.size();
    std::vector<std::vector<std::size_t>> bonded(n);
    for (const velt::molrec::rootbond& bond : chain.bonds.records) {
        const std::size_t i = static_cast<std::size_t>(bond.first - 1), j = static_cast<std::size_t>(bond.second - 1);
        if (i >= n || j >= n)
            return false;
        bonded[i].push_back(j);
        bonded[j].push_back(i);
    }
    auto element = [&](std::size_t i) { return atoms[i].name.substr(0, atoms[i].name.find(' ')); };
    auto aromatic = [&](std::size_t i) { return element(i) == "C" && bonded[i].size() == 3; };
    for (std::size_t i = 0; i < n; ++i) {
        double charge = 0;
        if (element(i) == "H" && bonded[i].size() == 1) {
            charge = aromatic(bonded[i][0]) ? kAromaticHydrogen : kAliphaticHydrogen;
        } else if (aromatic(i)) {
            charge = -kAromaticHydrogen;
        } else if (element(i) == "C" && bonded[i].size() == 4) {
            for (std::size_t j : bonded[i])
                charge += element(j) == "H" ? -kAliphaticHydrogen : aromatic(j) ? kAromaticHydrogen : 0.0;
        } else {
            return false;
        }
        atoms[i].charge = charge;
    }
    return true;
}

// Writes a longer chain of the same polymer beside a chain the chain builder
// made: <name>.mol into chainFolder (ending with a separator) and its
// rotatable-bond list into ../rblist. The head unit and the first middle
// units are the source's; every later middle unit repeats the source's fifth
// or sixth (so a syndiotactic chain stays syndiotactic); the tail unit is
// the source's. Units are found from the list's "B" entries, each ending a
// unit. Coordinates come from the Z-matrix, charges from SetOplsAaCharges.
// False when the source does not read, has fewer than eight units, the unit
// counts differ in parity, or a file cannot be written.
inline bool WriteLongerChain(const std::string& chainFolder, const std::string& source, const std::string& name,
                             int units)
{
    namespace mr = velt::molrec;
    const std::filesystem::path listFolder = std::filesystem::path(chainFolder).parent_path().parent_path() / "rblist";
    std::ifstream molIn(chainFolder + source + ".mol", std::ios::binary);
    std::ifstream listIn(listFolder / ("rblist_" + source + ".dat"), std::ios::binary);
    mr::Molecule chain(mr::kChainforgeNameLength);
    if (!molIn || !listIn || mr::ReadMolecule(molIn, chain) != mr::kReadOk)
        return false;
    velt::cellpack::arrblist read;
    try {
        read.Read(listIn);
    } catch (const mr::BuildFailure&) {
        return false;
    }
    const std::vector<mr::rootrb>& list = read.entries;
    // unitEnd[u]: the last atom of unit u (0-based; unit 0 is the head).
    std::vector<int> unitEnd = read.bAtomCounts;
    const int sourceUnits = static_cast<int>(unitEnd.size()) + 1;
    if (sourceUnits < 8 || units < 8 || (units - sourceUnits) % 2 != 0 || unitEnd.size() < 2)
        return false;
    const int unitAtoms = unitEnd[1] - unitEnd[0];
    unitEnd.insert(unitEnd.begin(), unitEnd[0] - unitAtoms);
    auto unitOf = [&](int atom) {
        return static_cast<int>(std::lower_bound(unitEnd.begin(), unitEnd.end(), atom) - unitEnd.begin());
    };
    // The source unit each new unit copies, and how far its atoms move.
    auto sourceOf = [&](int u) {
        return u < 4 ? u : u == units - 1 ? sourceUnits - 1 : 4 + (u - 4) % 2;
    };
    auto shiftOf = [&](int u) { return (u - sourceOf(u)) * unitAtoms; };
    std::vector<std::vector<int>> unitBonds(static_cast<std::size_t>(sourceUnits));
    for (std::size_t k = 0; k < chain.bonds.records.size(); ++k) {
        const mr::rootbond& bond = chain.bonds.records[k];
        unitBonds[static_cast<std::size_t>(unitOf(std::max(bond.first, bond.second)))].push_back(static_cast<int>(k));
    }
    std::vector<std::vector<const mr::rootrb*>> unitEntries(static_cast<std::size_t>(sourceUnits));
    for (const mr::rootrb& e : list)
        unitEntries[static_cast<std::size_t>(unitOf(std::max(e.a, e.b)))].push_back(&e);

    mr::Molecule longer(mr::kChainforgeNameLength);
    longer.header = chain.header;
    longer.header.name = name;
    longer.header.comments[0] = chain.header.comments[0] + ", lengthened to " + std::to_string(units) + " units";
    std::vector<mr::rootrb> longerList;
    for (int u = 0; u < units; ++u) {
        const int s = sourceOf(u), shift = shiftOf(u);
        const int first = s == 0 ? 1 : unitEnd[static_cast<std::size_t>(s) - 1] + 1;
        for (int atom = first; atom <= unitEnd[static_cast<std::size_t>(s)]; ++atom) {
            longer.atoms.records.push_back(chain.atoms.records[static_cast<std::size_t>(atom) - 1]);
            mr::rootzmat line = chain.zmat.records[static_cast<std::size_t>(atom) - 1];
            for (std::int32_t* ref : {&line.ref1, &line.ref2, &line.ref3}) {
                // A reference into the head moves with the unit only for
                // units copied where they stand.
                if (*ref > 0 && shift != 0 && unitOf(*ref) == 0)
                    return false;
                if (*ref > 0)
                    *ref += shift;
            }
            longer.zmat.records.push_back(line);
        }
        for (int k : unitBonds[static_cast<std::size_t>(s)]) {
            mr::rootbond bond = chain.bonds.records[static_cast<std::size_t>(k)];
            bond.first += shift;
            bond.second += shift;
            longer.bonds.records.push_back(bond);
        }
        for (const mr::rootrb* e : unitEntries[static_cast<std::size_t>(s)]) {
            mr::rootrb entry = *e;
            entry.a += shift;
            entry.b += shift;
            if (entry.type == "B") {
                entry.c = static_cast<std::int32_t>(longer.atoms.records.size());
                entry.d = static_cast<std::int32_t>(longer.bonds.records.size());
            }
            longerList.push_back(entry);
        }
    }
    longer.header.atomCount = static_cast<std::int32_t>(longer.atoms.records.size());
    longer.header.bondCount = static_cast<std::int32_t>(longer.bonds.records.size());
    if (mr::zmatToCartesian(longer.atoms.records, longer.zmat.records) != 0 || !SetOplsAaCharges(longer))
        return false;
    std::ofstream molOut(chainFolder + name + ".mol", std::ios::binary);
    std::ofstream listOut(listFolder / ("rblist_" + name + ".dat"), std::ios::binary);
    mr::WriteMolecule(molOut, longer, mr::Layout::Single);
    mr::WriteRotatableBondList(listOut, longerList);
    return static_cast<bool>(molOut) && static_cast<bool>(listOut);
}

// The text of a shipped chain file with the charges set; empty when it
// cannot be read or charged.
inline std::string ChargedChain(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    velt::molrec::Molecule chain(velt::molrec::kChainforgeNameLength);
    if (!in || velt::molrec::ReadMolecule(in, chain) != velt::molrec::kReadOk || !SetOplsAaCharges(chain))
        return std::string();
    std::ostringstream out;
    velt::molrec::WriteMolecule(out, chain, velt::molrec::Layout::Single);
    return out.str();
}

// Builds the template's cell from the chains of polymerFolder (ending with
// a separator) in workFolder, which it creates; the builder's result, with
// the cell file's text in cell.
inline int BuildTemplate(const PolymerTemplate& t, const std::string& polymerFolder, const std::string& workFolder,
                         std::string& cell)
{
    std::filesystem::create_directories(std::filesystem::path(workFolder) / "tmp");
    std::ifstream in(polymerFolder + t.chain + ".mol");
    velt::molrec::Molecule molecule(velt::molrec::kChainforgeNameLength);
    if (!in || velt::molrec::ReadMolecule(in, molecule) != velt::molrec::kReadOk)
        return -1;
    double mass = 0;
    for (const velt::molrec::rootatom& atom : molecule.atoms.records)
        mass += atom.mass;
    // The wizard's cube, its edge in the wizard's notation (%g).
    const double edge = std::cbrt(mass * t.count / velt::cellpack::kAvogadro / (t.density * 1e-24));
    char fields[128];
    std::snprintf(fields, sizeof fields, "300\n%g\n1\n6\n%g\n%g\n1\n", t.density, edge, edge);
    std::ofstream(workFolder + "/ql.aci", std::ios::binary)
        << fields << t.chain << ' ' << t.count << ' ' << polymerFolder << '\n';
    const int code = velt::cellpack::BuildCells("", (workFolder + "/").c_str());
    std::ostringstream text;
    text << std::ifstream(workFolder + "/tmp/acell_a.bdl", std::ios::binary).rdbuf();
    cell = text.str();
    // The builder computes c from its own masses and Avogadro constant, a
    // few parts in 100,000 off the cube asked for: a template is a cube, as
    // the wizard's cell is, so that a run that keeps the cell cubic takes it.
    // The atoms keep their fractional places.
    const std::size_t eol = cell.find('\n');
    std::istringstream first(cell.substr(0, eol));
    std::string number, a, b, c;
    if (eol != std::string::npos && first >> number >> a >> b >> c && a == b &&
        std::fabs(std::stod(c) - std::stod(a)) <= 1e-3 * std::stod(a))
        cell.replace(0, eol, number + ' ' + a + ' ' + a + ' ' + a);
    return code;
}

} // namespace polymer_templates

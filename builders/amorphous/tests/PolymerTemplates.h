#pragma once
// The shipped polymer cell templates (data/Template/Polymers): which sample
// chain, how many, at what density, built as the amorphous cell wizard
// builds them (300 K, 60-degree steps, a cube). MakePolymerTemplates writes
// them; CellpackTests builds them again and compares.
#include "CellBuilder.h"

#include "molrec/BuilderFiles.h"
#include "molrec/MolRecord.h"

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

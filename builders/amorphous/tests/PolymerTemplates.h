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
    return code;
}

} // namespace polymer_templates

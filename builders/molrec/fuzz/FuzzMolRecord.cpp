// Fuzz target of the molecule record reader: a file is read with each
// builder's name length, and what reads is written in both layouts, read
// again, and put through the geometry the builders run on read molecules.
#include "molrec/Geometry.h"
#include "molrec/MolRecord.h"
#include "molrec/RenumMolFile.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

using namespace velt::molrec;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (std::size_t nameLength : {kArborgenNameLength, kChainforgeNameLength}) {
        std::istringstream in(text);
        Molecule molecule(nameLength);
        if (ReadMolecule(in, molecule) != kReadOk)
            continue;
        for (Layout layout : {Layout::Array, Layout::Single}) {
            std::ostringstream out;
            WriteMolecule(out, molecule, layout);
            std::istringstream again(out.str());
            Molecule reread(nameLength);
            ReadMolecule(again, reread);
        }
        Molecule placed = molecule;
        zmatToCartesian(placed.atoms.records, placed.zmat.records);
        numberAtomKinds(placed.header, placed.atoms.records);

        // Prepare it as the head and as the tail of a join, around its
        // first two hydrogens.
        int hydrogens[2] = {0, 0};
        for (int i = 1, found = 0; i <= molecule.AtomCount() && found < 2; ++i)
            if (IsExactHydrogen(molecule.atoms.records[i - 1]))
                hydrogens[found++] = i;
        for (bool head : {true, false}) {
            renummolfile prep;
            prep.firstHydrogen = head ? 0 : hydrogens[0];
            prep.secondHydrogen = head ? hydrogens[0] : hydrogens[1];
            if (head)
                prep.findHeadAnchors(molecule);
            else
                prep.findTailAnchors(molecule);
            Molecule renumbered(nameLength);
            if (prep.renumberMolecule(molecule, renumbered) == 0)
                zmatToCartesian(renumbered.atoms.records, renumbered.zmat.records);
        }
    }
    return 0;
}

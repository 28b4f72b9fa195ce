#include "PrepolyIn.h"
#include "DendronTurn.h"

#include "molrec/BuilderFiles.h"
#include "molrec/Geometry.h"
#include "molrec/RenumMolFile.h"
#include "molrec/UnitJoin.h"

namespace velt::arborgen {

using namespace molrec;

namespace {

int WriteUnit(const std::string& path, const Molecule& molecule)
{
    AtomicFile file(path);
    if (!file.Open())
        return kCannotWriteUnits;
    WriteMolecule(file.Stream(), molecule, Layout::Array);
    return file.Commit() ? 0 : kCannotWriteUnits;
}

} // namespace

prepolyIn::prepolyIn(int count, std::string output, std::string base)
    : moleculeCount(count)
    , outputFolder(std::move(output))
    , baseFolder(std::move(base))
{
}

void prepolyIn::setMolecule(const std::string& path, int slot)
{
    slots[slot].name = FileStem(path);
}

int prepolyIn::prepare(const Molecule& growing, const Molecule& branch, bool keepFiles)
{
    connectionList.count = 1;
    connectionList.Allocate();
    rootcl& record = connectionList.records[0];
    record.headName = "head_" + slots[0].name + "1.mol";
    record.tailName = "tail_" + slots[1].name + "1.mol";
    for (int s = 0; s < 2; ++s) {
        const Molecule& molecule = s == 0 ? growing : branch;
        renummolfile prep;
        prep.firstHydrogen = slots[s].firstHydrogen;
        prep.secondHydrogen = slots[s].secondHydrogen;
        prep.moleculeName = slots[s].name;
        prep.outputName = slots[s].name + "1";
        if (s == 0)
            prep.findHeadAnchors(molecule);
        else
            prep.findTailAnchors(molecule);
        Molecule renumbered(kArborgenNameLength);
        if (const int code = prep.renumberMolecule(molecule, renumbered))
            return code;
        if (s == 0) {
            headOrder = prep.order;
            headRemoved = prep.secondHydrogen;
        }
        Molecule& unit = s == 0 ? head : tail;
        if (const int code = s == 0 ? prep.makeHeadUnit(renumbered, record, unit)
                                    : prep.makeTailUnit(renumbered, record, unit))
            return code;
    }
    if (keepFiles) {
        if (const int code = WriteUnit(JoinPath(baseFolder, "monomer/head/" + record.headName), head))
            return code;
        if (const int code = WriteUnit(JoinPath(baseFolder, "monomer/tail/" + record.tailName), tail))
            return code;
    }
    return 0;
}

int joinMonomers(prepolyIn& prep, Molecule& result)
{
    const rootcl& names = prep.connectionList.records[0];
    rootcl record;
    if (prep.connectionList.Find(names.headName, names.tailName, record))
        return kNoJoinRecord;
    result = std::move(prep.head);
    result.header.name = "dendrimer";
    const int headAtoms = result.AtomCount();
    int code = 0;
    if ((code = joinUnit(result, prep.tail, record, 0)))
        return code;
    if ((code = zmatToCartesian(result.atoms.records, result.zmat.records)))
        return code;
    // The branch's second atom holds the dihedral about the joining bond;
    // the turn changes it alone.
    TurnClear(result.atoms.records, headAtoms + 1, record.headAtom);
    if (result.AtomCount() >= headAtoms + 2) {
        rootzmat& line = result.zmat.records[headAtoms + 1];
        if (line.ref1 > 0 && line.ref2 > 0 && line.ref3 > 0)
            line.dihedral =
                internalCoordinates(result.atoms.records, headAtoms + 2, line.ref1, line.ref2, line.ref3).dihedral;
    }
    numberAtomKinds(result.header, result.atoms.records);
    return renewJoinedLines(result, headAtoms + 1);
}

int prepolyIn::renumberInPlace(Molecule& molecule)
{
    renummolfile prep;
    prep.secondHydrogen = slots[0].secondHydrogen;
    prep.findHeadAnchors(molecule);
    Molecule renumbered(kArborgenNameLength);
    if (const int code = prep.renumberMolecule(molecule, renumbered))
        return code;
    headOrder = prep.order;
    headRemoved = 0;
    molecule = std::move(renumbered);
    return 0;
}

} // namespace velt::arborgen

#include "PrepolyIn.h"

#include "molrec/BuilderFiles.h"
#include "molrec/Geometry.h"
#include "molrec/MolRecord.h"
#include "molrec/RenumMolFile.h"
#include "molrec/UnitJoin.h"

namespace velt::arborgen {

using namespace molrec;

namespace {

// Reads a whole molecule file; kCannot when it cannot be opened, else the
// read result.
int ReadFile(const std::string& path, Molecule& molecule, int cannotOpen)
{
    std::ifstream in;
    if (!OpenInput(in, path))
        return cannotOpen;
    return ReadMolecule(in, molecule);
}

int WriteFile(const std::string& path, const Molecule& molecule, Layout layout)
{
    AtomicFile file(path);
    if (!file.Open())
        return kCannotWriteResult;
    WriteMolecule(file.Stream(), molecule, layout);
    return file.Commit() ? 0 : kCannotWriteResult;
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
    // The file is reopened by the path it was given, whatever its extension.
    slots[slot].path = path;
    slots[slot].name = FileStem(path);
}

int prepolyIn::prepare()
{
    connectionList.count = 1;
    connectionList.Allocate();
    rootcl& record = connectionList.records[0];
    record.headName = "head_" + slots[0].name + "1.mol";
    record.tailName = "tail_" + slots[1].name + "1.mol";
    for (int s = 0; s < 2; ++s) {
        Molecule molecule(kArborgenNameLength);
        if (const int code = ReadFile(slots[s].path, molecule, kCannotOpenMolecule))
            return code;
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
        const int code = s == 0 ? prep.writeHeadFile(renumbered, record, baseFolder)
                                : prep.writeTailFile(renumbered, record, baseFolder);
        if (code)
            return code;
    }
    return 0;
}

int joinMonomers(const prepolyIn& prep)
{
    const rootcl& names = prep.connectionList.records[0];
    Molecule result(kArborgenNameLength);
    int code = ReadFile(JoinPath(prep.baseFolder, "monomer/head/" + names.headName), result, kCannotOpenMolecule);
    if (code == kCannotOpenMolecule)
        return code;
    if (code)
        throw BuildFailure {code};
    result.header.name = "dendrimer";
    const int headAtoms = result.AtomCount();

    Molecule tail(kArborgenNameLength);
    code = ReadFile(JoinPath(prep.baseFolder, "monomer/tail/" + names.tailName), tail, kCannotOpenTail);
    if (code == kCannotOpenTail)
        return code;
    if (code)
        throw BuildFailure {code};

    rootcl record;
    if (prep.connectionList.Find(names.headName, names.tailName, record))
        return kNoJoinRecord;
    if ((code = joinUnit(result, tail, record, 0)))
        return code;
    if ((code = zmatToCartesian(result.atoms.records, result.zmat.records)))
        return code;
    numberAtomKinds(result.header, result.atoms.records);
    if ((code = renewJoinedLines(result, headAtoms + 1)))
        return code;
    return WriteFile(JoinPath(prep.outputFolder, "dendrimer.mol"), result, Layout::Single);
}

int prepolyIn::renumberInPlace()
{
    Molecule molecule(kArborgenNameLength);
    if (const int code = ReadFile(slots[0].path, molecule, kCannotOpenMolecule))
        return code;
    renummolfile prep;
    prep.secondHydrogen = slots[0].secondHydrogen;
    prep.findHeadAnchors(molecule);
    Molecule renumbered(kArborgenNameLength);
    if (const int code = prep.renumberMolecule(molecule, renumbered))
        return code;
    return WriteFile(JoinPath(outputFolder, "dendrimer.mol"), renumbered, Layout::Array);
}

} // namespace velt::arborgen

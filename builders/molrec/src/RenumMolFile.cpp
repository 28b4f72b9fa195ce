/*
 * Turns a molecule with one or two marked hydrogens into head and tail units that can be joined
 * into a chain. The anchors are found first, then renumberMolecule orders the atoms from pathStart
 * and moves the marked hydrogens to their new numbers, and last the units are made from the
 * renumbered molecule. Each unit loses one hydrogen, and what is needed to put a neighbour in its
 * place goes into a rootcl record. The head fills the first three values and the references, the
 * tail the last three values, so a complete record needs both.
 */
#include "molrec/RenumMolFile.h"
#include "molrec/BuilderFiles.h"
#include "molrec/Geometry.h"

#include <algorithm>

namespace velt::molrec {

namespace {

// The length of a new joining bond, in Å.
constexpr double kJoiningBondLength = 1.4;

bool ValidAtom(const Molecule& m, int atom)
{
    return atom >= 1 && atom <= m.AtomCount();
}

// The molecule without atom q. Bonds to q are dropped (the first atom of
// the first one whose second atom is q is returned in carrier, numbered as
// before the removal), numbers
// above q move down by one, and every Z-matrix line that referred to q is
// made afresh from the positions, with kept as the hydrogen it must not
// take as third reference.
int RemoveAtom(const Molecule& in, int q, int kept, const char* suffix, Molecule& out, int& carrier)
{
    // Each atom needs its own line below, so the sizes must match. The input and out must be
    // different objects, because out's lists are cleared while the input is still read.
    if (static_cast<int>(in.zmat.records.size()) != in.AtomCount())
        return kNoAnchor;
    out = in;
    out.header.name += suffix;
    out.atoms.records.erase(out.atoms.records.begin() + (q - 1));
    // With q = 9, atom 10 becomes 9 and atom 8 stays 8. An unset reference of 0 stays 0.
    auto lower = [q](int atom) { return atom > q ? atom - 1 : atom; };
    carrier = 0;
    out.bonds.records.clear();
    for (const rootbond& b : in.bonds.records) {
        if (b.first == q || b.second == q) {
            if (b.second == q && carrier == 0)
                carrier = b.first;
            continue;
        }
        out.bonds.records.push_back({lower(b.first), lower(b.second), b.type});
    }
    out.header.atomCount = out.AtomCount();
    out.header.bondCount = static_cast<std::int32_t>(out.bonds.records.size());

    // Built from the bonds left after the removal and in the new numbering, so no fresh line can
    // refer to q.
    const BondGraph graph(out.AtomCount(), out.bonds.records);
    // When the hydrogen to keep is the one removed, there is none left to exclude, which 0 stands
    // for.
    const int keptAfter = kept == q ? 0 : lower(kept);
    out.zmat.records.clear();
    for (int j = 1; j <= in.AtomCount(); ++j) {
        if (j == q)
            continue;
        const rootzmat& line = in.zmat.records[j - 1];
        if (line.ref1 == q || line.ref2 == q || line.ref3 == q) {
            rootzmat fresh;
            if (!freshZmatLine(out.atoms.records, graph, lower(j), 0, keptAfter, fresh))
                return kNoReferenceTriple;
            out.zmat.records.push_back(fresh);
        } else {
            rootzmat copy = line;
            copy.ref1 = lower(copy.ref1);
            copy.ref2 = lower(copy.ref2);
            copy.ref3 = lower(copy.ref3);
            out.zmat.records.push_back(copy);
        }
    }
    return 0;
}

int WriteUnit(const Molecule& molecule, const std::string& path)
{
    AtomicFile file(path);
    if (!file.Open())
        return kCannotWriteUnit;
    WriteMolecule(file.Stream(), molecule, Layout::Array);
    return file.Commit() ? 0 : kCannotWriteUnit;
}

} // namespace

void renummolfile::findHeadAnchors(const Molecule& molecule)
{
    // The path ends at the atom carrying the second hydrogen and starts at its first neighbour
    // that is not a hydrogen. If either is missing, pathStart stays 0 and renumberMolecule answers
    // kNoAnchor.
    pathEnd = CarrierOf(molecule.bonds.records, secondHydrogen);
    pathStart = 0;
    if (!ValidAtom(molecule, pathEnd))
        return;
    const BondGraph graph(molecule.AtomCount(), molecule.bonds.records);
    for (int v : graph.Neighbours(pathEnd)) {
        if (!IsExactHydrogen(molecule.atoms.records[v - 1])) {
            pathStart = v;
            break;
        }
    }
}

void renummolfile::findTailAnchors(const Molecule& molecule)
{
    // Both hydrogens may sit on one atom; the path is then that single atom.
    pathStart = CarrierOf(molecule.bonds.records, firstHydrogen);
    pathEnd = CarrierOf(molecule.bonds.records, secondHydrogen);
}

int renummolfile::renumberMolecule(const Molecule& in, Molecule& out)
{
    const int n = in.AtomCount();
    // The anchors are in the numbering of the input and are not moved to the new one, so they must
    // be found again before another molecule is renumbered.
    if (!ValidAtom(in, pathStart) || static_cast<int>(in.zmat.records.size()) != n)
        return kNoAnchor;
    const std::vector<rootatom>& atoms = in.atoms.records;
    const BondGraph graph(n, in.bonds.records);

    std::vector<int> order, deadEnds;
    findHeavyPath(pathStart, pathEnd, atoms, graph, order, deadEnds);
    std::vector<char> listed(n + 1, 0);
    for (int a : order)
        listed[a] = 1;
    // Taken before the loop because order grows while branches are collected, and only atoms of
    // the path itself may start one.
    const std::size_t pathLength = order.size();
    for (std::size_t k = 0; k < pathLength; ++k)
        collectHeavyBranch(order[k], atoms, graph, order, listed);
    // The atoms left over follow in their old order. This makes order hold each atom once, which
    // the loop over n entries below depends on.
    for (int a = 1; a <= n; ++a)
        if (!listed[a])
            order.push_back(a);

    // The inverse of order: if order starts 3, 4, 1, then old atom 3 becomes 1, atom 4 becomes 2
    // and atom 1 becomes 3.
    std::vector<int> newNumber(n + 1, 0);
    for (int k = 0; k < n; ++k)
        newNumber[order[k]] = k + 1;
    // Changes the members themselves, so from here on they fit out and no longer the input. A
    // number outside the molecule becomes 0.
    auto renumber = [&](std::int32_t& hydrogen) { hydrogen = ValidAtom(in, hydrogen) ? newNumber[hydrogen] : 0; };
    renumber(firstHydrogen);
    renumber(secondHydrogen);

    out.header = in.header;
    out.atoms.records.clear();
    for (int old : order)
        out.atoms.records.push_back(atoms[old - 1]);

    out.bonds.records.clear();
    for (const rootbond& b : in.bonds.records) {
        const int a = newNumber[b.first];
        const int c = newNumber[b.second];
        // The smaller number goes first. RemoveAtom looks for a carrier only in bonds that have
        // the removed atom second, so this order matters to it.
        out.bonds.records.push_back({std::min(a, c), std::max(a, c), b.type});
    }
    // Stable, so bonds with the same first atom keep the order they had in the input.
    std::stable_sort(out.bonds.records.begin(), out.bonds.records.end(),
                     [](const rootbond& x, const rootbond& y) { return x.first < y.first; });

    this->order = order;
    const BondGraph renumbered(n, out.bonds.records);
    out.zmat.records.assign(n, rootzmat {});
    // Both marked hydrogens are kept from being third references, since one of them is later
    // removed and a line referring to it would have to be made afresh.
    for (int i = 1; i <= n; ++i)
        if (!freshZmatLine(out.atoms.records, renumbered, i, firstHydrogen, secondHydrogen, out.zmat.records[i - 1]))
            return kNoReferenceTriple;
    return 0;
}

int renummolfile::makeHeadUnit(const Molecule& molecule, rootcl& record, Molecule& head)
{
    const int q = secondHydrogen;
    if (!ValidAtom(molecule, q))
        return kNoAnchor;
    // The line of the hydrogen about to go holds the direction in which the next unit will be
    // attached. Only its length is replaced, by that of the joining bond.
    const rootzmat hydrogenLine = molecule.zmat.records[q - 1];
    int carrier = 0;
    if (const int code = RemoveAtom(molecule, q, firstHydrogen, "_h", head, carrier))
        return code;
    if (carrier == 0)
        return kNoAnchor;
    auto lower = [q](int atom) { return atom > q ? atom - 1 : atom; };
    record.headAtom = lower(carrier);
    record.value[0] = kJoiningBondLength;
    record.value[1] = hydrogenLine.angle;
    record.value[2] = hydrogenLine.dihedral;
    // The references are moved down by one past q, as they must fit the head unit without that
    // hydrogen.
    record.ref[0] = lower(hydrogenLine.ref1);
    record.ref[1] = lower(hydrogenLine.ref2);
    record.ref[2] = lower(hydrogenLine.ref3);
    record.tailAtom = 1;
    record.kind = "1 ";
    // The first atom of the next unit uses references 0 to 2, the second 3 and 4, the third 5. The
    // repeats tie all three to the same atoms around the joining bond.
    record.ref[3] = record.ref[0];
    record.ref[4] = record.ref[1];
    record.ref[5] = record.ref[0];
    return 0;
}

int renummolfile::makeTailUnit(const Molecule& molecule, rootcl& record, Molecule& tail)
{
    const int h = firstHydrogen;
    if (!ValidAtom(molecule, h) || molecule.AtomCount() < 3)
        return kNoAnchor;
    const std::vector<rootatom>& atoms = molecule.atoms.records;
    // The first hydrogen stands in for the previous unit's head atom. Its angle at atom 1 places
    // atom 2, and its dihedral along 3-2-1 places atom 3. This needs atom 1 to be its carrier, so
    // renumbering must have started from findTailAnchors. The angle needs no third reference,
    // hence the 0.
    record.value[3] = internalCoordinates(atoms, 2, 1, h, 0).angle;
    record.value[4] = 180.0;
    record.value[5] = internalCoordinates(atoms, 3, 2, 1, h).dihedral;
    int carrier = 0;
    return RemoveAtom(molecule, h, secondHydrogen, "_t", tail, carrier);
}

int renummolfile::writeHeadFile(const Molecule& molecule, rootcl& record, const std::string& baseFolder)
{
    Molecule head(molecule.header.NameLength());
    if (const int code = makeHeadUnit(molecule, record, head))
        return code;
    return WriteUnit(head, JoinPath(baseFolder, "monomer/head/head_" + outputName + ".mol"));
}

int renummolfile::writeTailFile(const Molecule& molecule, rootcl& record, const std::string& baseFolder)
{
    Molecule tail(molecule.header.NameLength());
    if (const int code = makeTailUnit(molecule, record, tail))
        return code;
    return WriteUnit(tail, JoinPath(baseFolder, "monomer/tail/tail_" + outputName + ".mol"));
}

} // namespace velt::molrec

#pragma once
// Preparing two molecules for a join: each is renumbered so that the atoms
// around the joining site come first and gets a fresh Z-matrix; the
// hydrogen that gives way is removed and its place goes into the
// connection record, and the result is written as a head or tail file.
#include "molrec/ConnectionList.h"
#include "molrec/MolRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velt::molrec {

// A hydrogen of the preparation carries no bond, or its carrier has no
// neighbour to start the numbering from.
constexpr int kNoAnchor = 540;
// A head or tail file cannot be written.
constexpr int kCannotWriteUnit = 202;

class renummolfile {
public:
    // Path end: the carrier of the second hydrogen; path start: the
    // carrier's first neighbour that is not exactly hydrogen.
    void findHeadAnchors(const Molecule& molecule);
    // Path start: the carrier of the first hydrogen; path end: the carrier
    // of the second.
    void findTailAnchors(const Molecule& molecule);
    // A copy with the path and the branches hanging off it first, then the
    // other atoms in their order, and a fresh Z-matrix; the two hydrogen
    // fields follow their atoms. 0, kNoAnchor or kNoReferenceTriple.
    int renumberMolecule(const Molecule& in, Molecule& out);
    // Remove the second (head) or first (tail) hydrogen and fill the
    // connection record's head or tail part. 0, kNoAnchor or
    // kNoReferenceTriple.
    int makeHeadUnit(const Molecule& molecule, rootcl& record, Molecule& head);
    int makeTailUnit(const Molecule& molecule, rootcl& record, Molecule& tail);
    // The same, then write
    // "monomer/head/head_<output name>.mol" or "monomer/tail/tail_<output
    // name>.mol" under the base folder. 0, kNoAnchor, kNoReferenceTriple or
    // kCannotWriteUnit.
    int writeHeadFile(const Molecule& molecule, rootcl& record, const std::string& baseFolder);
    int writeTailFile(const Molecule& molecule, rootcl& record, const std::string& baseFolder);

    std::int32_t firstHydrogen = 0;
    std::int32_t secondHydrogen = 0;
    std::int32_t pathStart = 0;
    std::int32_t pathEnd = 0;
    std::string moleculeName;
    std::string outputName;
    // After renumberMolecule: the former number of each atom, in the new
    // order.
    std::vector<int> order;
};

} // namespace velt::molrec

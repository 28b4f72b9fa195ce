#pragma once
// One join of the dendrimer builder, or one renumbering in place: the
// growing molecule is the head (slot 0), a branch molecule the tail (slot
// 1). Both are prepared as head and tail units, which are then joined back
// into the growing molecule. The molecule stays in memory between joins.
#include "molrec/ConnectionList.h"
#include "molrec/MolRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velt::arborgen {

// Codes of the inner steps; the build reports its own step code for them.
enum JoinCode : int {
    kCannotWriteUnits = 202,
    kNoJoinRecord = 401,
};

class prepolyIn {
public:
    struct Slot {
        std::string name;   // file name without folder and extension
        std::int32_t firstHydrogen = 0;
        std::int32_t secondHydrogen = 0;
    };

    prepolyIn(int moleculeCount, std::string outputFolder, std::string baseFolder);

    void setMolecule(const std::string& path, int slot);
    // Renumbers both molecules around their joining sites, removes the
    // hydrogens that give way and builds the connection record; with
    // keepFiles the head and tail units are also written under the base
    // folder's "monomer/head" and "monomer/tail". 0 or a nonzero code.
    int prepare(const molrec::Molecule& growing, const molrec::Molecule& branch, bool keepFiles);
    // Renumbers the molecule around slot 0's second hydrogen: 0 or a
    // nonzero code.
    int renumberInPlace(molrec::Molecule& molecule);

    int moleculeCount;
    Slot slots[2];
    molrec::arcl connectionList;
    std::string outputFolder;
    std::string baseFolder;
    // The former number of each atom of the growing molecule after the
    // last renumbering, and the atom the head unit then gave up (0: none).
    std::vector<int> headOrder;
    int headRemoved = 0;
    // The prepared units.
    molrec::Molecule head {molrec::kArborgenNameLength};
    molrec::Molecule tail {molrec::kArborgenNameLength};
};

// Joins the prepared units into result, turning the branch about its
// joining bond clear of the atoms already placed: 0 or a nonzero code.
int joinMonomers(prepolyIn& prep, molrec::Molecule& result);

} // namespace velt::arborgen

#pragma once
// One join of the dendrimer builder, or one renumbering in place: the
// growing molecule "dendrimer.mol" is the head (slot 0), a branch file the
// tail (slot 1). Both are prepared as head and tail files, which are then
// joined back into "dendrimer.mol".
#include "molrec/ConnectionList.h"

#include <cstdint>
#include <string>

namespace velt::arborgen {

// Codes of the inner steps; the build reports its own step code for them.
enum JoinCode : int {
    kCannotOpenMolecule = 201,
    kCannotOpenTail = 205,
    kCannotWriteResult = 206,
    kNoJoinRecord = 401,
};

class prepolyIn {
public:
    struct Slot {
        std::string path;   // the molecule file
        std::string name;   // its file name without folder and extension
        std::int32_t firstHydrogen = 0;
        std::int32_t secondHydrogen = 0;
    };

    prepolyIn(int moleculeCount, std::string outputFolder, std::string baseFolder);

    void setMolecule(const std::string& path, int slot);
    // Writes the head and tail files and builds the connection record:
    // 0 or a nonzero code.
    int prepare();
    // Renumbers slot 0's molecule around its second hydrogen and writes it
    // back as "dendrimer.mol": 0 or a nonzero code.
    int renumberInPlace();

    int moleculeCount;
    Slot slots[2];
    molrec::arcl connectionList;
    std::string outputFolder;
    std::string baseFolder;
};

// Joins the prepared head and tail files into "dendrimer.mol" in the
// output folder: 0 or a nonzero code. A head or tail file that cannot be
// read raises its read code.
int joinMonomers(const prepolyIn& prep);

} // namespace velt::arborgen

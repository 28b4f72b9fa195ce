#pragma once
// The whole build behind the entry point: input, then cell by cell the
// chains' loading, placement, growth and the cell file, logged to
// spool.txt in the work folder.
#include "CellChain.h"
#include "CellInput.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace velt::cellpack {

// The output form of one cell: the cell and the kinds of the input, the
// chains' origins, written as a BDL text.
class bdl : public BasicCellParameter {
public:
    bdl(const std::vector<polymer>& chains, const InputAccinData& input);

    // Writes "<tmpFolder><output name>_<letter>.bdl" under a temporary name
    // and renames it; throws kCellCannotWrite.
    void WriteBdl(const std::vector<polymer>& chains, int cell, const std::string& tmpFolder);
    // The text of the cell file.
    std::string Text(const std::vector<polymer>& chains) const;

    std::string outputName;
    std::vector<double> originX, originY, originZ;
};

// Blocks [2] (1) and (2) of spool.txt: the chains' origins and angles.
void WriteInitialCoordinates(std::ostream& spool, const std::vector<polymer>& chains);

// ab's work: 0 or a result code; nothing is thrown.
int BuildCells(const char* programFolder, const char* workFolder);

} // namespace velt::cellpack

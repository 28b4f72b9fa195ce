// Fuzz target of the cell input reader: what reads and passes the checks
// is written as the input summary.
#include "CellInput.h"

#include "molrec/BuilderFiles.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

using namespace velt::cellpack;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    InputAccinData input;
    input.outputName = "acell";
    try {
        input.ReadAci(in);
        input.CheckInput();
        for (const PolymerKind& kind : input.kinds) {
            MoleculePath(kind);
            RotatableBondListPath(kind);
        }
        std::ostringstream out;
        input.WriteInputList(out);
    } catch (const velt::molrec::BuildFailure&) {
    }
    return 0;
}

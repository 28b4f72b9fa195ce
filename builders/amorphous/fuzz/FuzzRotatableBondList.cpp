// Fuzz target of the rotatable-bond list reader, checked against a chain
// of 40 atoms and 39 bonds as the builder checks it.
#include "CellChain.h"

#include "molrec/BuilderFiles.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

using namespace velt::cellpack;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    arrblist list;
    try {
        list.Read(in);
        list.CheckAgainst(40, 39);
    } catch (const velt::molrec::BuildFailure&) {
    }
    return 0;
}

// Fuzz target of the rotatable-bond set reader; what reads is written as a
// chain's rotatable-bond list.
#include "molrec/RotatableBonds.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

using namespace velt::molrec;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    arrb set;
    if (!set.ReadCount(in))
        return 0;
    set.Allocate();
    if (!set.Read(in))
        return 0;
    std::ostringstream out;
    WriteRotatableBondList(out, set.entries);
    return 0;
}

// Fuzz target of the connection-list reader: lines are counted, records
// read and looked up.
#include "molrec/ConnectionList.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

using namespace velt::molrec;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    arcl list;
    std::istringstream counting(text);
    list.CountLines(counting);
    std::istringstream in(text);
    list.Allocate();
    list.Read(in);
    rootcl found;
    for (const rootcl& r : list.records)
        list.Find(r.headName, r.tailName, found);
    list.Find("head_A1.mol", "middle_A1.mol", found);
    return 0;
}

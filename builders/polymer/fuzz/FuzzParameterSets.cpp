// Fuzz target of the polymer parameter sets: each of the three readers
// takes the input, and a set that reads writes its parameter list.
#include "ChainforgeSet.h"

#include "molrec/BuilderFiles.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

using namespace velt::chainforge;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (int mode = 0; mode < 3; ++mode) {
        std::istringstream in(text);
        chainforgeset set;
        set.seedMode = mode;
        set.rateDefinition = mode;
        try {
            if (mode == 0)
                set.readHomoSet(in);
            else if (mode == 1)
                set.readBlockSet(in);
            else
                set.readRandomSet(in);
        } catch (const velt::molrec::BuildFailure&) {
            continue;
        }
        std::ostringstream out;
        if (mode == 0)
            set.writeHomoList(out);
        else if (mode == 1)
            set.writeBlockList(out);
        else
            set.writeRandomList(out);
    }
    return 0;
}

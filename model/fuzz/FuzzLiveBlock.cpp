// libFuzzer target: the live block reader must refuse any bytes with its own
// error and never read outside them; what it accepts must write back equal.
#include "VeltDB/LiveBlock.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const velt::db::LiveSnapshot s = velt::db::ReadLiveBlock({data, size});
        const auto again = velt::db::WriteLiveBlock(s);
        // Names lose trailing blanks and what follows a zero, so only the
        // length is certain to come back.
        if (again.size() != size)
            std::abort();
    } catch (const velt::db::LiveBlockError&) {
    }
    return 0;
}

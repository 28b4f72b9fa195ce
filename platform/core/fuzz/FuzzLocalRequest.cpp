// Fuzz target of the local servers' request reader: any bytes, arriving in
// pieces of any size, give whole requests within the caps or a refusal,
// never a read out of bounds, and never memory beyond what has arrived.
#include "platform/LocalServer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses how the bytes arrive: 1 to 256 at a time.
    const std::size_t piece = std::size_t(data[0]) + 1;
    std::span<const std::uint8_t> rest(data + 1, size - 1);
    platform::RequestReader reader;
    std::size_t received = 0;
    while (!rest.empty()) {
        const std::size_t n = std::min(piece, rest.size());
        bool bad = false;
        const std::size_t used = reader.Feed(rest.first(n), bad);
        received += used;
        rest = rest.subspan(used);
        if (bad)
            break;
        const platform::DataRequest& r = reader.Request();
        if (r.format.size() > platform::kMaxFormatName ||
            r.bytes.capacity() > 2 * received + 2 * 64 * 1024)
            std::abort();
        if (reader.Complete()) {
            if (r.bytes.size() > platform::kMaxPayload)
                std::abort();
            reader.Clear(); // its memory stays for the next request
        }
    }
    return 0;
}

#pragma once
// Big-endian writing through a bounce buffer, shared by the endian
// classes; the byte reversal is the codec's.
#include "VeltBS/ByteCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#pragma GCC visibility push(default)

namespace velt::base {

namespace velt_endian {

template <std::size_t W>
inline void SwapInPlace(void* p, std::size_t count)
{
    if constexpr (W == 4)
        velt::base::SwapWords32(p, count);
    else
        velt::base::SwapWords64(p, count);
}

// Writes count elements of width W big-endian through sink(bytes, length),
// a block at a time. Returns the bytes the sink accepted; stops at the
// first block it does not take whole.
template <std::size_t W, typename Sink>
std::size_t WriteSwapped(const void* p, std::size_t count, Sink sink)
{
    constexpr std::size_t kBlock = 8192; // elements
    unsigned char tmp[kBlock * W];
    const auto* src = static_cast<const unsigned char*>(p);
    std::size_t done = 0;
    while (count > 0) {
        std::size_t take = count < kBlock ? count : kBlock;
        std::memcpy(tmp, src, take * W);
        SwapInPlace<W>(tmp, take);
        std::size_t wrote = sink(tmp, take * W);
        done += wrote;
        if (wrote != take * W)
            break;
        src += take * W;
        count -= take;
    }
    return done;
}

} // namespace velt_endian

} // namespace velt::base

#pragma GCC visibility pop

#pragma once
// Byte reversal and big-endian writing through a bounce buffer, shared by
// the endian classes. Values are moved as integers so that no float or
// double with reversed bytes is ever loaded as a number.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velt_endian {

template <std::size_t W>
inline void SwapInPlace(void* p, std::size_t count)
{
    auto* b = static_cast<unsigned char*>(p);
    for (std::size_t i = 0; i < count; ++i, b += W) {
        if constexpr (W == 4) {
            std::uint32_t v;
            std::memcpy(&v, b, 4);
            v = __builtin_bswap32(v);
            std::memcpy(b, &v, 4);
        } else {
            std::uint64_t v;
            std::memcpy(&v, b, 8);
            v = __builtin_bswap64(v);
            std::memcpy(b, &v, 8);
        }
    }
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

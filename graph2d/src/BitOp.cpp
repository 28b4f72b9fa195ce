/*
 * Reverses the byte order of array elements in place, one element at a time, so running it twice
 * restores the data.
 */
#include "Velt2D/BitOp.h"

#include <algorithm>
#include <cstddef>

namespace velt::g2d {

namespace {

void Reverse(unsigned int count, void* p, std::size_t size)
{
    auto* bytes = static_cast<unsigned char*>(p);
    // A null array is skipped, since the loop tests the pointer first.
    for (unsigned int i = 0; bytes && i < count; ++i, bytes += size)
        std::reverse(bytes, bytes + size);
}

} // namespace

void BitOp::Trans(unsigned int count, int* p)
{
    Reverse(count, p, 4);
}

void BitOp::Trans(unsigned int count, long* p)
{
    Reverse(count, p, 4);
}

void BitOp::Trans(unsigned int count, float* p)
{
    Reverse(count, p, 4);
}

void BitOp::Trans(unsigned int count, double* p)
{
    Reverse(count, p, 8);
}

} // namespace velt::g2d

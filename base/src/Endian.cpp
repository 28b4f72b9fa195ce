/*
 * Wraps C file reads and writes with byte-order conversion in units of 4 or 8 bytes. The typed
 * calls go through ReadSwapped or WriteItems, which take size and n as fread and fwrite do and
 * return a count of items; Fread and Fwrite pass data through unconverted. Trans converts an array
 * already in memory.
 */
#include "VeltBS/Endian.h"

#include "EndianSwap.h"

#include <vector>

namespace velt::base {

using namespace velt_endian;

Endian::~Endian() = default;

void Endian::Trans(unsigned int count, int* p)
{
    SwapInPlace<4>(p, count);
}
void Endian::Trans(unsigned int count, float* p)
{
    SwapInPlace<4>(p, count);
}
void Endian::Trans(unsigned int count, double* p)
{
    SwapInPlace<8>(p, count);
}

std::size_t Endian::Fread(void* buf, std::size_t size, std::size_t n, FILE* f)
{
    return std::fread(buf, size, n, f);
}

namespace {
// Converts only when all n items arrived. After a short read the buffer keeps the file's byte
// order, so the caller must compare the result with n.
template <std::size_t W>
std::size_t ReadSwapped(void* buf, std::size_t size, std::size_t n, FILE* f)
{
    std::size_t got = std::fread(buf, size, n, f);
    if (n > 0 && got == n)
        SwapInPlace<W>(buf, n * (size / W));
    return got;
}

// The caller's buffer is const and stays unchanged. A zero size returns early, which also protects
// the division at the end.
template <std::size_t W>
std::size_t WriteItems(const void* buf, std::size_t size, std::size_t n, FILE* f)
{
    if (size == 0 || n == 0)
        return 0;
    if (size % W != 0) {
        // Elements are taken at the start of the block, as the reader
        // converts them.
        std::vector<unsigned char> copy(static_cast<const unsigned char*>(buf),
                                        static_cast<const unsigned char*>(buf) + size * n);
        // With size 6, n 2 and W 4 this converts two units, the first 8 of 12 bytes, and the rest
        // goes out as it is.
        SwapInPlace<W>(copy.data(), n * (size / W));
        return std::fwrite(copy.data(), size, n, f);
    }
    std::size_t bytes =
        WriteSwapped<W>(buf, n * (size / W), [f](const void* b, std::size_t len) { return std::fwrite(b, 1, len, f); });
    // Counts whole items only, as fwrite does: 10 bytes written with size 4 make 2.
    return bytes / size;
}
} // namespace

std::size_t Endian::Freadi(int* buf, std::size_t size, std::size_t n, FILE* f)
{
    return ReadSwapped<4>(buf, size, n, f);
}
std::size_t Endian::Freadf(float* buf, std::size_t size, std::size_t n, FILE* f)
{
    return ReadSwapped<4>(buf, size, n, f);
}
std::size_t Endian::Freadd(double* buf, std::size_t size, std::size_t n, FILE* f)
{
    return ReadSwapped<8>(buf, size, n, f);
}

std::size_t Endian::Fwrite(const void* buf, std::size_t size, std::size_t n, FILE* f)
{
    return std::fwrite(buf, size, n, f);
}

std::size_t Endian::Fwritei(const int* buf, std::size_t size, std::size_t n, FILE* f)
{
    return WriteItems<4>(buf, size, n, f);
}
std::size_t Endian::Fwritef(const float* buf, std::size_t size, std::size_t n, FILE* f)
{
    return WriteItems<4>(buf, size, n, f);
}
std::size_t Endian::Fwrited(const double* buf, std::size_t size, std::size_t n, FILE* f)
{
    return WriteItems<8>(buf, size, n, f);
}

} // namespace velt::base

#pragma once
// Byte order of the binary files: every 4-byte int and float and 8-byte
// double is big-endian on disk, characters are stored as they are. Records
// are framed Fortran-style: big-endian length L, L data bytes, L again.
// Results are item counts as fread/fwrite give them.
#include <cstddef>
#include <cstdio>

#pragma GCC visibility push(default)

namespace velt::base {

class Endian {
public:
    virtual ~Endian();

    // Reverse the bytes of each element in place (twice restores them).
    static void Trans(unsigned int count, int* p);
    static void Trans(unsigned int count, float* p);
    static void Trans(unsigned int count, double* p);

    static std::size_t Fread(void* buf, std::size_t size, std::size_t n, FILE* f);
    // Converted only when all n items arrived; a short read leaves the data
    // as stored and shows in the count.
    static std::size_t Freadi(int* buf, std::size_t size, std::size_t n, FILE* f);
    static std::size_t Freadf(float* buf, std::size_t size, std::size_t n, FILE* f);
    static std::size_t Freadd(double* buf, std::size_t size, std::size_t n, FILE* f);

    static std::size_t Fwrite(const void* buf, std::size_t size, std::size_t n, FILE* f);
    // The caller's buffer is left as it was.
    static std::size_t Fwritei(const int* buf, std::size_t size, std::size_t n, FILE* f);
    static std::size_t Fwritef(const float* buf, std::size_t size, std::size_t n, FILE* f);
    static std::size_t Fwrited(const double* buf, std::size_t size, std::size_t n, FILE* f);
};

} // namespace velt::base

#pragma GCC visibility pop

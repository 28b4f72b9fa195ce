#pragma once
// Byte order reversal in place, element by element.

#pragma GCC visibility push(default)

namespace velt::g2d {

class BitOp {
public:
    // Each of count 4-byte elements.
    static void Trans(unsigned int count, int* p);
    // 4-byte elements, as the files that these arrays come from hold them
    // (long is 8 bytes here): count 4-byte groups from p.
    static void Trans(unsigned int count, long* p);
    static void Trans(unsigned int count, float* p);
    // Each of count 8-byte elements.
    static void Trans(unsigned int count, double* p);
};

} // namespace velt::g2d

#pragma GCC visibility pop

#pragma once
// Big-endian reads and writes over a CFile64 it does not own.
#include "VeltBS/CFile64.h"
#include "VeltBS/EndianFileOn.h"

#pragma GCC visibility push(default)

namespace velt::base {

class CEndianFile64 : public EndianFileOn<CFile64> {
public:
    using EndianFileOn<CFile64>::EndianFileOn;
};

} // namespace velt::base

#pragma GCC visibility pop

#pragma once
// Big-endian reads and writes over a CFile it does not own.
#include "VeltBS/EndianFileOn.h"
#include "platform/File.h"

#pragma GCC visibility push(default)

namespace velt::base {

class CEndianFile : public EndianFileOn<CFile> {
public:
    using EndianFileOn<CFile>::EndianFileOn;
};

} // namespace velt::base

#pragma GCC visibility pop

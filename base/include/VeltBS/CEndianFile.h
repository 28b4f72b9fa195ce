#pragma once
// Big-endian reads and writes over a CFile it does not own.
#include "VeltBS/EndianFileOn.h"
#include "platform/File.h"

namespace velt::base {

class CEndianFile : public EndianFileOn<CFile> {
public:
    using EndianFileOn<CFile>::EndianFileOn;
};

} // namespace velt::base

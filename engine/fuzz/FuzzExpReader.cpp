// libFuzzer target: the engine input reader and the system checks behind it
// must refuse any bytes with their own errors, never read out of bounds.
#include "VeltDB/ExpFile.h"
#include "InputLimits.h"
#include "SystemModel.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace velt::base;
using namespace velt::db;
using namespace velt::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<unsigned char> bytes(data, data + size);
    try {
        BuildModelWithinLimits(velt::db::ExpFile::Read(bytes, "fuzz.exp"));
    } catch (const velt::base::ByteReadError&) {
    } catch (const UnsupportedInput&) {
    }
    return 0;
}

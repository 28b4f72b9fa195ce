// Fuzz target of the restart file reader: any bytes are read or refused
// with its own error, never read out of bounds.
#include "VeltDB/RestartFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace velt::base;
using namespace velt::db;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<unsigned char> bytes(data, data + size);
    try {
        const velt::db::RestartData d = velt::db::RestartFile::Read(bytes, "fuzz.rst");
        // What was read is written back whole.
        velt::db::RestartFile::Write(d, "fuzz");
    } catch (const velt::base::ByteReadError&) {
    }
    return 0;
}

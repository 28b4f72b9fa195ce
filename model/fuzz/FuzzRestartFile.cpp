// Fuzz target of the restart file reader: any bytes are read or refused
// with its own error, never read out of bounds; the judge of its head looks
// at any bytes, and holds a written file exactly.
#include "VeltDB/RestartFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

using namespace velt::base;
using namespace velt::db;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<unsigned char> bytes(data, data + size);
    (void)RestartFile::JudgeHead(platform::FileHead(std::string_view(reinterpret_cast<const char*>(data), size), "x"));
    try {
        const velt::db::RestartData d = velt::db::RestartFile::Read(bytes, "fuzz.rst");
        // What was read is written back whole, and its head holds it exactly.
        const std::vector<unsigned char> again = velt::db::RestartFile::Write(d, "fuzz");
        const platform::HeadVerdict v = RestartFile::JudgeHead(
            platform::FileHead(std::string_view(reinterpret_cast<const char*>(again.data()), again.size()), "again"));
        if (!v.refusal.empty() || v.bytes != again.size())
            std::abort();
    } catch (const velt::base::ByteReadError&) {
    }
    return 0;
}

// libFuzzer target: the engine input reader and the system checks behind it
// must refuse any bytes with their own errors, never read out of bounds;
// the judge of its head looks at any bytes, and holds a written input
// exactly.
#include "VeltDB/ExpFile.h"
#include "InputLimits.h"
#include "SystemModel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

using namespace velt::base;
using namespace velt::db;
using namespace velt::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<unsigned char> bytes(data, data + size);
    // The head's judge looks at any bytes without a fault.
    const std::string_view image(reinterpret_cast<const char*>(data), size);
    (void)ExpFile::JudgeHead(platform::FileHead(image, "fuzz.exp"));
    try {
        const EngineInput in = velt::db::ExpFile::Read(bytes, "fuzz.exp", true);
        // What was read is written back, and its head holds it exactly (the
        // records alone: bytes after them are a restart's to judge).
        if (in.restartBytes.empty()) {
            const std::vector<unsigned char> again = ExpFile::Write(in);
            const platform::HeadVerdict v = ExpFile::JudgeHead(platform::FileHead(
                std::string_view(reinterpret_cast<const char*>(again.data()), again.size()), "again"));
            if (!v.refusal.empty() || v.bytes != again.size())
                std::abort();
        }
        if (!in.IsSupply())
            BuildModelWithinLimits(in);
    } catch (const velt::base::ByteReadError&) {
    } catch (const UnsupportedInput&) {
    }
    return 0;
}

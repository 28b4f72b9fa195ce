// Fuzz target of the merge of a continuation run's trajectory: the input is
// a big-endian length L, L bytes of the previous run's trajectory, then the
// new run's. The new run's input names the previous run; a merge that
// succeeds must leave a trajectory the reader takes, and one that fails must
// leave the new trajectory as it was.
#include "VeltBS/ByteCodec.h"
#include "VeltBS/CFile64.h"
#include "VeltDB/KesDbSim.h"
#include "VeltDB/MagicNo.h"
#include "VeltDocument/MrgSim.h"
#include "platform/File.h"
#include "testing/FuzzSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace velt::base;
using namespace velt::db;
using namespace velt::doc;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string folder = [] {
        const std::string f = fuzz_support::Path("runs");
        // The new run's input: its title field names the previous run "a".
        const int magic = MagicNo::GetZepMagicNo4Bk();
        std::string zep(8, '\0');
        velt::base::StoreBig32(zep.data(), static_cast<std::uint32_t>(magic));
        std::string title = "a";
        title.resize(static_cast<std::size_t>(MagicNo::GetFileTitleLength(magic)), '\0');
        zep += title + std::string(100, '\0');
        fuzz_support::WriteFile(f + "/b.zep", reinterpret_cast<const std::uint8_t*>(zep.data()), zep.size());
        return f;
    }();
    if (size < 4)
        return 0;
    const std::size_t lengthA =
        std::min<std::size_t>(static_cast<std::uint32_t>(velt::base::LoadBigInt(data)), size - 4);
    const std::string pathA = folder + "/a.sim", pathB = folder + "/b.sim";
    if (!fuzz_support::WriteFile(pathA, data + 4, lengthA) ||
        !fuzz_support::WriteFile(pathB, data + 4 + lengthA, size - 4 - lengthA))
        return 0;
    const std::string newBytes(reinterpret_cast<const char*>(data) + 4 + lengthA, size - 4 - lengthA);

    MrgSim merge;
    const int result = merge.Merge("b", folder.c_str(), folder.c_str(), ".zep", ".sim", ".tmp");
    std::string after;
    platform::ReadWholeFile(pathB, after);
    if (result != MrgSim::kMerged) {
        if (after != newBytes)
            std::abort();
        return 0;
    }
    CFile64 file;
    KesDbSim merged;
    if (!file.Open(pathB.c_str(), CFile::modeRead))
        std::abort();
    try {
        merged.ReadHead(&file);
    } catch (...) {
        std::abort();
    }
    return 0;
}

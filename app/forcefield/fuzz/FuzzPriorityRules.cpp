// Fuzz target of the priority rules file "priority.ini": any file in the
// Common root is loaded without a fault; the rules saved to the Personal
// root load back as the same rules.
#include "VeltDB/KesEnv.h"
#include "VeltForcefield/PotPriorEnv.h"
#include "testing/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace velt::db;
using namespace velt::ff;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool roots = [] {
        KesEnv::SetDir(KesEnv::DIR_POTLIB, fuzz_support::Path("common").c_str());
        KesEnv::SetDir(KesEnv::DIR_PRV_POTLIB, fuzz_support::Path("personal").c_str());
        return true;
    }();
    (void)roots;
    std::error_code ec;
    std::filesystem::remove(fuzz_support::Path("personal/priority.ini"), ec);
    if (!fuzz_support::WriteFile(fuzz_support::Path("common/priority.ini"), data, size))
        return 0;
    PotPriorEnv loaded;
    if (!loaded.Load() || !loaded.Save())
        return 0;
    PotPriorEnv back;
    if (!back.Load() || back.GetCount() != loaded.GetCount())
        std::abort();
    for (int i = 0; i < back.GetCount(); ++i)
        if (back.GetAt(i)->FormatStoredValue() != loaded.GetAt(i)->FormatStoredValue())
            std::abort();
    return 0;
}

// Fuzz target of the material files: any file is read without a fault, and
// what was read, once written, reads back into the same file again.
#include "VeltDB/CRegManager.h"
#include "VeltDB/MaterialEnv.h"
#include "platform/File.h"
#include "testing/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace velt::db;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = [] {
        const std::string folder = fuzz_support::Path("private/"); // before the registry is opened
        CRegManager().WriteProfileString("Common Environment", "Location4", folder.c_str());
        return std::string(MaterialEnv::GetPath("Fuzz").str());
    }();
    if (path.empty())
        std::abort();
    if (!fuzz_support::WriteFile(path, data, size))
        return 0;
    MaterialEnv first;
    if (!first.ReadMaterial("Fuzz") || !first.WriteMaterial("Fuzz"))
        return 0;
    std::string written, again;
    platform::ReadWholeFile(path, written);
    MaterialEnv second;
    if (!second.ReadMaterial("Fuzz") || !second.WriteMaterial("Fuzz"))
        std::abort();
    platform::ReadWholeFile(path, again);
    if (again != written)
        std::abort();
    return 0;
}

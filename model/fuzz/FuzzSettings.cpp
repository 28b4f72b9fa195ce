// Fuzz target of the settings files: the same bytes as SysVelt.ini,
// DefVelt.ini and the user's Velt.ini. The user's file, once read, is
// written back; what was written reads back into the same file again.
#include "VeltDB/CRegManager.h"
#include "VeltDB/KesEnv.h"
#include "VeltDB/TblAtom.h"
#include "VeltDB/TblBond.h"
#include "platform/File.h"
#include "testing/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace velt::db;

namespace {

void ResetAll()
{
    KesEnv::ResetToDefaults();
    TblAtom::Reset();
    TblBond::Reset();
}

std::string Read(const std::string& path)
{
    std::string text;
    platform::ReadWholeFile(path, text);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string privateFolder = [] {
        const std::string folder = fuzz_support::Path("private/"); // before the registry is opened
        CRegManager().WriteProfileString("Common Environment", "Location4", folder.c_str());
        return folder;
    }();
    ResetAll();
    if (!fuzz_support::WriteFile(fuzz_support::Path("program/SysVelt.ini"), data, size) ||
        !fuzz_support::WriteFile(fuzz_support::Path("program/DefVelt.ini"), data, size))
        return 0;
    KesEnv::ReadSystem();
    KesEnv::ReadDefaults();

    ResetAll();
    const std::string user = privateFolder + "Velt.ini";
    if (!fuzz_support::WriteFile(user, data, size) || !KesEnv::ReadPrivate() || !KesEnv::WritePrivate())
        return 0;
    const std::string written = Read(user);
    ResetAll();
    if (!KesEnv::ReadPrivate() || !KesEnv::WritePrivate())
        std::abort();
    if (Read(user) != written)
        std::abort(); // the settings did not survive their own file
    ResetAll();
    return 0;
}

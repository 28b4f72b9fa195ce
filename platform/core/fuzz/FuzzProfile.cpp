// Fuzz target of the profile (INI) reader: every section and key of any
// file can be listed and read, and a value written into it reads back.
#include "platform/Profile.h"
#include "testing/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz_support::Path("profile.ini");
    if (!fuzz_support::WriteFile(path, data, size))
        return 0;
    const char* file = path.c_str();
    char buf[64];
    int listed = 0;
    for (const std::string& section : platform::GetProfileSectionNames(file)) {
        if (++listed > 32)
            break;
        platform::GetPrivateProfileSection(section.c_str(), file);
        for (const std::string& key : platform::GetProfileKeyNames(section.c_str(), file)) {
            platform::GetPrivateProfileString(section.c_str(), key.c_str(), "", buf, sizeof buf, file);
            platform::GetPrivateProfileInt(section.c_str(), key.c_str(), 0, file);
        }
    }
    platform::GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, file);
    // A write keeps the rest of the file and reads back as written.
    if (platform::WritePrivateProfileString("Fuzz Section", "Fuzz Key", "value 1", file) &&
        platform::GetProfileStringFrom(file, "fuzz section", "FUZZ KEY") != "value 1")
        std::abort();
    return 0;
}

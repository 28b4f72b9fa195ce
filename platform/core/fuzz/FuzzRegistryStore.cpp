// Fuzz target of the registry store file: any file is read as keys and
// values without a fault, and a value set in it reads back.
#include "platform/Registry.h"
#include "testing/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Walk(const platform::RegistryStore& store, const std::string& key, int depth, int& budget)
{
    if (depth > 8 || --budget < 0)
        return;
    platform::RegValue value;
    for (const std::string& name : store.ValueNames(key))
        store.QueryValue(key, name, value);
    for (const std::string& sub : store.SubKeys(key))
        Walk(store, key + "\\" + sub, depth + 1, budget);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz_support::Path("registry.fuzz");
    if (!fuzz_support::WriteFile(path, data, size))
        return 0;
    platform::RegistryStore store(path);
    int budget = 64;
    for (const char* top : {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"})
        Walk(store, top, 0, budget);
    const std::string key = "HKEY_CURRENT_USER\\Software\\Fuzz";
    platform::RegValue value;
    if (store.SetString(key, "Name", "text") &&
        (!store.QueryValue(key, "name", value) || value.type != platform::RegType::String || value.text != "text"))
        std::abort();
    if (store.SetDword(key, "Count", 7) && (!store.QueryValue(key, "COUNT", value) || value.dword != 7))
        std::abort();
    return 0;
}

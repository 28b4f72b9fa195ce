#include "platform/NextStartRecord.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <strings.h>

namespace platform {

namespace {

// Recovery copies are the kind without a name: their key is the one earlier
// versions wrote.
std::string KeyOf(const std::string& program, const std::string& kind)
{
    std::string key = "HKEY_CURRENT_USER\\Software\\Velt\\Recovery\\" + program;
    if (!kind.empty())
        key += "\\" + kind;
    return key;
}

// The store in the user's own temporary folder that stands in for the
// settings store at its path (each settings store has its own); empty when
// there is none.
std::string TempStorePath(std::string& why)
{
    const std::string folder = OwnTempFolder(why);
    if (folder.empty())
        return folder;
    // FNV-1a: the same name at every start.
    std::uint64_t hash = 14695981039346656037ULL;
    for (const unsigned char c : RegistryStore::DefaultPath())
        hash = (hash ^ c) * 1099511628211ULL;
    char name[32];
    std::snprintf(name, sizeof name, "next-start-%016llx", static_cast<unsigned long long>(hash));
    return JoinPath(folder, name);
}

bool Record(RegistryStore store, const std::string& key, const std::string& name, const std::string& text)
{
    try {
        return store.CreateKey(key) && store.SetString(key, name, text);
    } catch (...) {
        return false;
    }
}

void Collect(const RegistryStore& store, const std::string& key, std::vector<RecordedEntry>& entries)
{
    for (const std::string& name : store.ValueNames(key)) {
        RegValue value;
        if (!store.QueryValue(key, name, value) || value.type != RegType::String)
            continue;
        // Names compare without case, as the store's own do.
        const bool known = std::any_of(entries.begin(), entries.end(), [&](const RecordedEntry& e) {
            return ::strcasecmp(e.name.c_str(), name.c_str()) == 0;
        });
        if (!known)
            entries.push_back({name, value.text});
    }
}

} // namespace

bool RecordForNextStart(const std::string& program, const std::string& kind, const std::string& name,
                        const std::string& text, std::string& why)
{
    const std::string key = KeyOf(program, kind);
    if (Record(RegistryStore(), key, name, text))
        return true;
    std::string tempWhy;
    const std::string temp = TempStorePath(tempWhy);
    if (!temp.empty() && Record(RegistryStore(temp), key, name, text))
        return true;
    why = temp.empty() ? "neither the settings store nor the temporary folder can take its record (" + tempWhy + ")"
                       : "neither the settings store nor the temporary folder can take its record";
    return false;
}

std::vector<RecordedEntry> RecordedForNextStart(const std::string& program, const std::string& kind)
{
    const std::string key = KeyOf(program, kind);
    std::vector<RecordedEntry> entries;
    Collect(RegistryStore(), key, entries);
    std::string why;
    if (const std::string temp = TempStorePath(why); !temp.empty())
        Collect(RegistryStore(temp), key, entries);
    return entries;
}

void ForgetForNextStart(const std::string& program, const std::string& kind, const std::string& name)
{
    const std::string key = KeyOf(program, kind);
    RegistryStore().DeleteValue(key, name);
    std::string why;
    if (const std::string temp = TempStorePath(why); !temp.empty())
        RegistryStore(temp).DeleteValue(key, name);
}

} // namespace platform

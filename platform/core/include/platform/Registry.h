#pragma once
// The registry: one text file per user under the configuration folder,
// holding keys (paths such as "HKEY_CURRENT_USER\Software\Maker\Product")
// with typed string and DWORD values. Key and value names compare without
// case. Every change locks the file, re-reads it, and replaces it through a
// temporary file, so several programs may write at once.
#include "platform/Types.h"

#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace platform {

enum class RegType { None = 0, String = 1, Dword = 4 };

struct RegValue {
    RegType type = RegType::None;
    std::string text; // String
    DWORD dword = 0; // Dword
};

class RegistryStore {
public:
    // $VELT_REGISTRY_FILE, else $XDG_CONFIG_HOME/Velt/registry.
    static std::string DefaultPath();

    explicit RegistryStore(std::string path = DefaultPath());
    const std::string& Path() const { return m_path; }

    // Why the store cannot be used, naming the file and the cause: it
    // cannot be read (a FIFO, beyond a settings file's size, no
    // permission), or it cannot be written or made where it lies. Empty
    // when it can be used, also when it is not there yet.
    std::string Problem() const;

    bool KeyExists(const std::string& key) const;
    // Creates the key and every missing parent. False when it cannot write.
    bool CreateKey(const std::string& key);
    // Deletes the key with its whole subtree. False when there was none.
    bool DeleteKey(const std::string& key);

    bool QueryValue(const std::string& key, const std::string& name, RegValue& value) const;
    bool SetString(const std::string& key, const std::string& name, const std::string& value);
    bool SetDword(const std::string& key, const std::string& name, DWORD value);
    // False when the key or the value does not exist.
    bool DeleteValue(const std::string& key, const std::string& name);

    std::vector<std::string> SubKeys(const std::string& key) const;
    std::vector<std::string> ValueNames(const std::string& key) const;

private:
    bool SetValue(const std::string& key, const std::string& name, const RegValue& value);
    std::string m_path;
};

// An open key of the store, in the shape of the registry calls the suite's
// settings code makes. Keys are paths below a top key; a handle is closed
// with RegCloseKey. Nothing is held open in the file between calls.
struct RegKeyHandle {
    std::string path;
    bool writable = false;
};
using HKEY = RegKeyHandle*;

extern const HKEY HKEY_CURRENT_USER;
extern const HKEY HKEY_LOCAL_MACHINE;

// Opens (readOnly) or creates (otherwise) the subkey below parent.
// Null when it does not exist (read-only) or cannot be written.
HKEY RegOpenOrCreateKey(HKEY parent, const std::string& subKey, bool readOnly, RegistryStore& store);
void RegCloseKey(HKEY key);

} // namespace platform

#pragma GCC visibility pop

#pragma once
// The system's language, as a Windows language identifier, with the
// district name and the product title that go with it. The identifier comes
// from the registry value of the system language when the store has one,
// else from the process locale (LC_ALL, LC_MESSAGES, LANG).
#include "platform/CString.h"

#pragma GCC visibility push(default)

namespace velt::db {

class CLocale {
public:
    CLocale();
    // Derives everything from a registry value such as "00000409".
    explicit CLocale(const char* registryValue);
    CLocale(const CLocale&) = default;
    CLocale& operator=(const CLocale&) = default;
    virtual ~CLocale() = default;

    int GetStatus() const { return m_status; }
    const char* GetRegValue() const { return m_regValue; }
    const char* GetLongValue() const { return m_longValue; }
    const char* GetShortValue() const { return m_shortValue; }
    int GetLongCode() const { return m_longCode; }
    int GetShortCode() const { return m_shortCode; }
    int GetLanguage() const { return m_shortCode; }
    CString GetDistrict() const { return m_district; }
    const char* GetAppName() const { return m_appName; }

    // The registry form ("00000409") of a POSIX locale name such as
    // "en_GB.UTF-8"; "C" and unknown names give U.S. English.
    static CString RegistryValueFromLocaleName(const char* name);

private:
    void Derive(const char* value);

    int m_status = 0;
    char m_regValue[32] = {};
    CString m_longValue;
    CString m_shortValue;
    int m_longCode = 0;
    int m_shortCode = 0;
    CString m_district;
    CString m_appName;
};

} // namespace velt::db

#pragma GCC visibility pop

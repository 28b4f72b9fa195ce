#pragma once
// String and DWORD values under one key path of the registry: top key,
// software key, company, product, section. Every call opens what it needs
// and closes it again.
#include "platform/CString.h"
#include "platform/Registry.h"
#include "platform/Types.h"

#pragma GCC visibility push(default)

namespace velt::db {

using platform::HKEY;

class CRegManager {
public:
    CRegManager();
    CRegManager(const CRegManager&) = default;
    CRegManager& operator=(const CRegManager&) = default;
    virtual ~CRegManager() = default;

    void SetTopKey(HKEY key) { m_topKey = key; }
    HKEY GetTopKey() const { return m_topKey; }
    void SetSoftwareKey(const char* s) { m_softwareKey = s; }
    CString GetSoftwareKey() const { return m_softwareKey; }
    void SetCompanyName(const char* s) { m_companyName = s; }
    CString GetCompanyName() const { return m_companyName; }
    void SetProductName(const char* s) { m_productName = s; }
    CString GetProductName() const { return m_productName; }
    void SetReadWrite() { m_readWrite = 1; }
    void SetReadOnly() { m_readWrite = 0; }

    // Open keys the caller closes with platform::RegCloseKey; null on failure.
    HKEY GetProductKey();
    HKEY GetSectionKey(const char* section);

    CString GetProfileString(const char* section, const char* entry, const char* def);
    int WriteProfileString(const char* section, const char* entry, const char* value);
    DWORD GetProfileDword(const char* section, const char* entry, DWORD def);
    int WriteProfileDword(const char* section, const char* entry, DWORD value);
    CString GetWinAppRegistryKey() const;

private:
    int DeleteSection(const char* section);

    HKEY m_topKey;
    CString m_softwareKey;
    CString m_companyName;
    CString m_productName;
    int m_readWrite;
};

} // namespace velt::db

#pragma GCC visibility pop

#include "VeltDB/CRegManager.h"

using namespace platform;

namespace velt::db {

CRegManager::CRegManager()
    : m_topKey(HKEY_CURRENT_USER), m_softwareKey("Software"), m_companyName("Tarnwell"), m_productName("VeltX3.0"),
      m_readWrite(1)
{
}

HKEY CRegManager::GetProductKey()
{
    RegistryStore store;
    // The software key must exist already; company and product are created
    // when writing is allowed.
    HKEY software = RegOpenOrCreateKey(m_topKey, m_softwareKey.str(), true, store);
    if (!software && m_readWrite) {
        // A fresh store has no software key yet; the real registry always does.
        software = RegOpenOrCreateKey(m_topKey, m_softwareKey.str(), false, store);
    }
    if (!software)
        return nullptr;
    HKEY company = RegOpenOrCreateKey(software, m_companyName.str(), !m_readWrite, store);
    RegCloseKey(software);
    if (!company)
        return nullptr;
    HKEY product = RegOpenOrCreateKey(company, m_productName.str(), !m_readWrite, store);
    RegCloseKey(company);
    return product;
}

HKEY CRegManager::GetSectionKey(const char* section)
{
    if (!section)
        return nullptr;
    HKEY product = GetProductKey();
    if (!product)
        return nullptr;
    RegistryStore store;
    HKEY key = RegOpenOrCreateKey(product, section, !m_readWrite, store);
    RegCloseKey(product);
    return key;
}

CString CRegManager::GetProfileString(const char* section, const char* entry, const char* def)
{
    HKEY key = GetSectionKey(section);
    if (!key)
        return CString(def);
    RegValue v;
    bool ok = entry && RegistryStore().QueryValue(key->path, entry, v);
    RegCloseKey(key);
    if (!ok)
        return CString(def);
    // The type is not checked: a DWORD reads as its four bytes up to a NUL.
    if (v.type == RegType::Dword) {
        char bytes[5] = {static_cast<char>(v.dword & 0xff), static_cast<char>((v.dword >> 8) & 0xff),
                         static_cast<char>((v.dword >> 16) & 0xff), static_cast<char>(v.dword >> 24), 0};
        return CString(bytes);
    }
    return CString(v.text);
}

int CRegManager::DeleteSection(const char* section)
{
    HKEY product = GetProductKey();
    if (!product)
        return 0;
    bool ok = RegistryStore().DeleteKey(product->path + "\\" + section);
    RegCloseKey(product);
    return ok ? 1 : 0;
}

int CRegManager::WriteProfileString(const char* section, const char* entry, const char* value)
{
    if (!section)
        return 0;
    if (!entry)
        return DeleteSection(section);
    HKEY key = GetSectionKey(section);
    if (!key)
        return 0;
    int ok = 0;
    if (key->writable) {
        RegistryStore store;
        ok = value ? store.SetString(key->path, entry, value) : store.DeleteValue(key->path, entry);
    }
    RegCloseKey(key);
    return ok;
}

DWORD CRegManager::GetProfileDword(const char* section, const char* entry, DWORD def)
{
    HKEY key = GetSectionKey(section);
    if (!key)
        return def;
    RegValue v;
    bool ok = entry && RegistryStore().QueryValue(key->path, entry, v);
    RegCloseKey(key);
    if (!ok)
        return def;
    if (v.type == RegType::Dword)
        return v.dword;
    // The type is not checked: the first four bytes of a string.
    DWORD d = 0;
    for (size_t i = 0; i < 4; ++i)
        d |= static_cast<DWORD>(static_cast<unsigned char>(i < v.text.size() ? v.text[i] : 0)) << (8 * i);
    return d;
}

int CRegManager::WriteProfileDword(const char* section, const char* entry, DWORD value)
{
    if (!section)
        return 0;
    if (!entry)
        return DeleteSection(section);
    HKEY key = GetSectionKey(section);
    if (!key)
        return 0;
    int ok = key->writable ? RegistryStore().SetDword(key->path, entry, value) : 0;
    RegCloseKey(key);
    return ok;
}

CString CRegManager::GetWinAppRegistryKey() const
{
    CString s;
    s.Format("%s\\%s", m_companyName.GetString(), m_productName.GetString());
    return s;
}

} // namespace velt::db

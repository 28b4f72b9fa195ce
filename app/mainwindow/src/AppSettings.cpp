#include "AppSettings.h"

#include "VeltDocument/ZepSettings.h"

#include <algorithm>
#include <filesystem>

COLORREF g_nNaviBg = velt::mainwin::kDefNaviBg;
BOOL g_bSimFileSize = TRUE;
BOOL g_bRemoteExec = FALSE;
CString g_strTempUnit = velt::mainwin::kDefTempUnit;
CString g_strPresUnit = velt::mainwin::kDefPresUnit;

CString GetTempUnit()
{
    return g_strTempUnit;
}

CString GetPresUnit()
{
    return g_strPresUnit;
}

namespace velt::mainwin {

namespace {
constexpr char kRecentSection[] = "Recent File List";
} // namespace

AppProfile::AppProfile(std::string registryKey, std::string profileName)
    : m_base("HKEY_CURRENT_USER\\Software\\" + registryKey + "\\" + profileName)
{
}

std::string AppProfile::SectionKey(const char* section) const
{
    return m_base + "\\" + section;
}

int AppProfile::GetProfileInt(const char* section, const char* entry, int def) const
{
    platform::RegistryStore store;
    platform::RegValue v;
    if (!store.QueryValue(SectionKey(section), entry, v) || v.type != platform::RegType::Dword)
        return def;
    return static_cast<int>(v.dword);
}

BOOL AppProfile::WriteProfileInt(const char* section, const char* entry, int value)
{
    platform::RegistryStore store;
    return store.SetDword(SectionKey(section), entry, static_cast<DWORD>(value)) ? TRUE : FALSE;
}

CString AppProfile::GetProfileString(const char* section, const char* entry, const char* def) const
{
    platform::RegistryStore store;
    platform::RegValue v;
    if (!store.QueryValue(SectionKey(section), entry, v) || v.type != platform::RegType::String)
        return CString(def);
    return CString(v.text.c_str());
}

BOOL AppProfile::WriteProfileString(const char* section, const char* entry, const char* value)
{
    platform::RegistryStore store;
    return store.SetString(SectionKey(section), entry, value ? value : "") ? TRUE : FALSE;
}

BOOL AppProfile::DeleteProfileValue(const char* section, const char* entry)
{
    platform::RegistryStore store;
    return store.DeleteValue(SectionKey(section), entry) ? TRUE : FALSE;
}

RecentFileList::RecentFileList(AppProfile& profile, int size)
    : m_profile(profile), m_size(std::clamp(size, 1, kMaxMruList))
{
}

void RecentFileList::Add(const std::string& given)
{
    if (given.empty())
        return;
    // A path kept as typed would name another file once the current folder changes.
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(given, ec);
    const std::string path = ec ? given : full.lexically_normal().string();
    m_files.erase(std::remove(m_files.begin(), m_files.end(), path), m_files.end());
    m_files.insert(m_files.begin(), path);
    if (static_cast<int>(m_files.size()) > m_size)
        m_files.resize(static_cast<size_t>(m_size));
}

void RecentFileList::Remove(int index)
{
    if (index >= 0 && index < GetCount())
        m_files.erase(m_files.begin() + index);
}

void RecentFileList::ReadList()
{
    m_files.clear();
    for (int i = 1; i <= m_size; ++i) {
        const CString entry = m_profile.GetProfileString(kRecentSection, ("File" + std::to_string(i)).c_str(), "");
        if (!entry.IsEmpty())
            m_files.emplace_back(entry.GetString());
    }
}

void RecentFileList::WriteList()
{
    for (int i = 1; i <= m_size; ++i) {
        const std::string key = "File" + std::to_string(i);
        if (i <= GetCount())
            m_profile.WriteProfileString(kRecentSection, key.c_str(), m_files[static_cast<size_t>(i - 1)].c_str());
        else
            m_profile.DeleteProfileValue(kRecentSection, key.c_str());
    }
}

} // namespace velt::mainwin

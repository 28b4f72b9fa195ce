#pragma once
// The main program's own settings: values of the section "Settings" under
// the product key of the registry store, the recent-file list beside them,
// and the process-wide copies that other parts read.
#include "platform/CString.h"
#include "platform/Registry.h"

#include <string>
#include <vector>

// Read once at start-up; the setters of AppSettings keep them current.
extern COLORREF g_nNaviBg;
extern BOOL g_bSimFileSize;
extern BOOL g_bRemoteExec;
extern CString g_strTempUnit;
extern CString g_strPresUnit;
CString GetTempUnit();
CString GetPresUnit();

namespace velt::mainwin {

// Keys and defaults of the section.
inline constexpr char kSettings[] = "Settings";
inline constexpr char kMruList[] = "MRUList";
inline constexpr char kRunMode[] = "RunMode";
inline constexpr char kHiddenMode[] = "EasterEggQL4";
inline constexpr char kNaviBg[] = "NaviBg";
inline constexpr char kSimFileSize[] = "SimFileSize";
inline constexpr char kRemoteExec[] = "RemoteExec";
inline constexpr char kPot3[] = "Pot3";
inline constexpr char kTempUnit[] = "TempUnit";
inline constexpr char kPresUnit[] = "PresUnit";
inline constexpr char kShowWelcome[] = "ShowWelcomeDlg";
// The folder the Open dialog was last left in.
inline constexpr char kOpenFolder[] = "OpenFolder";
inline constexpr int kDefMruList = 4;
inline constexpr int kDefRunMode = 1;
inline constexpr COLORREF kDefNaviBg = 0x00FFAFCD;
inline constexpr char kDefTempUnit[] = "[K]";
inline constexpr char kDefPresUnit[] = "[atm]";
inline constexpr int kMaxMruList = 16;

// The profile of the application: HKEY_CURRENT_USER\Software\<registry
// key>\<profile name>\<section>, as integer (DWORD) and string values.
class AppProfile {
public:
    explicit AppProfile(std::string registryKey = "Tarnwell\\VeltX3.0", std::string profileName = "Quillon");
    std::string SectionKey(const char* section) const;

    int GetProfileInt(const char* section, const char* entry, int def) const;
    BOOL WriteProfileInt(const char* section, const char* entry, int value);
    CString GetProfileString(const char* section, const char* entry, const char* def) const;
    BOOL WriteProfileString(const char* section, const char* entry, const char* value);
    // Deletes one value (entry) of the section.
    BOOL DeleteProfileValue(const char* section, const char* entry);

private:
    std::string m_base;
};

// The most recently used files, most recent first, kept in the section
// "Recent File List" as File1 ... FileN.
class RecentFileList {
public:
    RecentFileList(AppProfile& profile, int size);
    int GetSize() const { return m_size; }
    int GetCount() const { return static_cast<int>(m_files.size()); }
    const std::string& operator[](int i) const { return m_files[static_cast<size_t>(i)]; }
    // Puts the path first (once), made absolute from the current folder;
    // the oldest falls off.
    void Add(const std::string& path);
    void Remove(int index);
    void ReadList();
    void WriteList();

private:
    AppProfile& m_profile;
    int m_size;
    std::vector<std::string> m_files;
};

} // namespace velt::mainwin

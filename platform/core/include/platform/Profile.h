#pragma once
// Profile (INI) files with the semantics the suite relies on: section and
// key names compare without case, values are trimmed and lose one pair of
// surrounding quotes, a missing entry gives the default, the file is made
// on the first write, lines keep their order, a null key deletes the whole
// section and a null value deletes the key. Writes go through a temporary
// file and a rename, under a lock, so concurrent writers lose nothing.
#include "platform/CString.h"
#include "platform/Types.h"

#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace platform {

// Copies the value (or the default) into buf, cut to size - 1 characters,
// and returns the characters copied. A null section lists the section
// names, a null key the keys of the section, each NUL-terminated with a
// final extra NUL.
DWORD GetPrivateProfileString(const char* section, const char* key, const char* def, char* buf, DWORD size,
                              const char* file);
CString GetProfileStringFrom(const char* file, const char* section, const char* key, const char* def = "");
UINT GetPrivateProfileInt(const char* section, const char* key, int def, const char* file);
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file);

// "key=value" lines of a section, in file order.
std::vector<std::string> GetPrivateProfileSection(const char* section, const char* file);
// Replaces a section's lines by "key=value" lines (creates it when missing).
BOOL WritePrivateProfileSection(const char* section, const std::vector<std::string>& lines, const char* file);

// The value as a "key=value" line must hold it to read back unchanged:
// quoted when blanks at either end, or a pair of quotes around it, would
// otherwise be lost on reading.
std::string QuotedProfileValue(const std::string& value);

std::vector<std::string> GetProfileSectionNames(const char* file);
std::vector<std::string> GetProfileKeyNames(const char* section, const char* file);

} // namespace platform

#pragma GCC visibility pop

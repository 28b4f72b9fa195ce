#pragma once
// The values that the building pages keep in the main program's profile
// (section "Settings"): the last folders of the pickers and file pages. The
// program hands its profile over at start; without one the pages start from
// their defaults and keep nothing.
#include "platform/CString.h"

#pragma GCC visibility push(default)

namespace velt::builddlg {

class BuildingSettings {
public:
    virtual ~BuildingSettings() = default;
    virtual CString GetString(const char* key, const char* def) = 0;
    virtual void WriteString(const char* key, const char* value) = 0;
};

// The profile the pages use (not owned; null for none).
void SetBuildingSettings(BuildingSettings* settings);
CString GetBuildingSetting(const char* key, const char* def);
void WriteBuildingSetting(const char* key, const char* value);

// Keys of the last folders.
inline constexpr char kMolRefDir[] = "MolRefDir";
inline constexpr char kMcrRefDir[] = "McrRefDir";
inline constexpr char kPolyRefDir[] = "PolyRefDir";

} // namespace velt::builddlg

#pragma GCC visibility pop

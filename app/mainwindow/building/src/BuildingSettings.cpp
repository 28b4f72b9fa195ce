#include "VeltBuildingDialogs/BuildingSettings.h"

namespace velt::builddlg {

namespace {
BuildingSettings* g_settings = nullptr;
} // namespace

void SetBuildingSettings(BuildingSettings* settings)
{
    g_settings = settings;
}

CString GetBuildingSetting(const char* key, const char* def)
{
    return g_settings ? g_settings->GetString(key, def) : CString(def);
}

void WriteBuildingSetting(const char* key, const char* value)
{
    if (g_settings)
        g_settings->WriteString(key, value);
}

} // namespace velt::builddlg

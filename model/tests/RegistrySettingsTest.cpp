#include "VeltDB/CLocale.h"
#include "VeltDB/CRegManager.h"
#include "testing/TestEnvironment.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace velt::db;

using testing_support::TempEnvironment;

TEST(CRegManager, StringAndDwordRoundTripsUnderTheProductKey)
{
    TempEnvironment env;
    CRegManager reg;
    EXPECT_EQ(reg.GetWinAppRegistryKey(), "Tarnwell\\VeltX3.0");
    EXPECT_TRUE(reg.WriteProfileString("Common Environment", "Location4", "/home/u/Velt"));
    EXPECT_EQ(reg.GetProfileString("Common Environment", "Location4", "x"), "/home/u/Velt");
    EXPECT_TRUE(reg.WriteProfileString("Common Environment", "Empty", ""));
    EXPECT_EQ(reg.GetProfileString("Common Environment", "Empty", "default"), ""); // empty, not the default
    EXPECT_TRUE(reg.WriteProfileDword("Settings", "Pot3", 7));
    EXPECT_EQ(reg.GetProfileDword("Settings", "Pot3", 1), 7u);
    EXPECT_EQ(reg.GetProfileDword("Settings", "Missing", 5), 5u);

    // A null value deletes the entry, a null entry the whole section.
    EXPECT_TRUE(reg.WriteProfileString("Common Environment", "Empty", nullptr));
    EXPECT_EQ(reg.GetProfileString("Common Environment", "Empty", "gone"), "gone");
    EXPECT_TRUE(reg.WriteProfileDword("Settings", nullptr, 99));
    EXPECT_EQ(reg.GetProfileDword("Settings", "Pot3", 1), 1u);
    EXPECT_EQ(reg.GetProfileString("Common Environment", "Location4", "x"), "/home/u/Velt");
}

TEST(CRegManager, ReadOnlyAccessCreatesNothingButReadWriteReadsCreateTheKeys)
{
    TempEnvironment env;
    platform::RegistryStore store;
    const std::string section = "HKEY_CURRENT_USER\\Software\\Tarnwell\\VeltX3.0\\Common Environment";
    CRegManager ro;
    ro.SetReadOnly();
    EXPECT_EQ(ro.GetProfileString("Common Environment", "Location4", "def"), "def");
    EXPECT_EQ(ro.WriteProfileString("Common Environment", "Location4", "x"), 0);
    EXPECT_FALSE(std::filesystem::exists(store.Path()));

    CRegManager rw;
    EXPECT_EQ(rw.GetProfileString("Common Environment", "Location4", "def"), "def");
    EXPECT_TRUE(store.KeyExists(section));
}

TEST(CLocale, RegistryValuesGiveCodesDistrictAndTitle)
{
    struct Case {
        const char* value;
        int status;
        int longCode;
        int shortCode;
        const char* district;
        const char* app;
    };
    const Case cases[] = {
        {"00000409", 1, 1033, 9, "U.S.", "Quillon"},
        {"00000411", 1, 1041, 0x11, "", "Kestrion"},
        {"00000809", 1, 2057, 9, "U.K.", "Quillon"},
        {"00000816", 1, 2070, 0x16, "Standard", "Quillon"},
        {"409", 0, 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        CLocale l(c.value);
        EXPECT_EQ(l.GetStatus(), c.status) << c.value;
        EXPECT_EQ(l.GetLongCode(), c.longCode) << c.value;
        EXPECT_EQ(l.GetShortCode(), c.shortCode) << c.value;
        EXPECT_EQ(l.GetDistrict(), c.district) << c.value;
        EXPECT_STREQ(l.GetAppName(), c.app) << c.value;
    }
    EXPECT_STREQ(CLocale("00000409").GetLongValue(), "0409");
    EXPECT_STREQ(CLocale("00000409").GetShortValue(), "09");
}

TEST(CLocale, PosixLocaleNamesMapToLanguageIds)
{
    struct Case {
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"en_US.UTF-8", "00000409"}, {"en_GB.UTF-8", "00000809"}, {"ja_JP.UTF-8", "00000411"},
        {"de_DE.UTF-8", "00000407"}, {"de_AT", "00000C07"},       {"fr_FR@euro", "0000040C"},
        {"C", "00000409"},           {"POSIX", "00000409"},       {"", "00000409"},
        {"jax_XX", "00000409"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CLocale::RegistryValueFromLocaleName(c.name), c.value) << c.name;
}

TEST(CLocale, TheStoredSystemLanguageWinsOverTheProcessLocale)
{
    TempEnvironment env;
    platform::RegistryStore().SetString("HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Nls\\Language",
                                        "Default", "00000411");
    EXPECT_EQ(CLocale().GetLongCode(), 1041);
}

/*
 * Checks how the program's settings travel between the registry store, the application object and
 * the global flags. Each test begins with a temporary environment, so values stored by one do not
 * reach the next. Settings are read by ReadSettings and written by the setters, and a second
 * application object or list then shows what was really stored. The recent file list is tested
 * against the same kind of store.
 */
#include "AppSettings.h"
#include "CZepApp.h"
#include "testing/TestEnvironment.h"
#include "VeltDocument/ZepSettings.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

using namespace velt::mainwin;
using namespace velt::doc;

using testing_support::TempEnvironment;

namespace {

const std::string kSettingsKey = "HKEY_CURRENT_USER\\Software\\Tarnwell\\VeltX3.0\\Quillon\\Settings";

// Opens the store anew and asks only whether the value is there; what it holds is thrown away.
bool HasValue(const char* name)
{
    platform::RegistryStore store;
    platform::RegValue v;
    return store.QueryValue(kSettingsKey, name, v);
}

} // namespace

TEST(Settings, AFreshProfileReadsEveryDefault)
{
    TempEnvironment env;
    CZepApp app;
    app.ReadSettings();
    EXPECT_EQ(app.GetMruListSize(), 4);
    EXPECT_EQ(app.m_nRunMode, 1);
    EXPECT_FALSE(app.m_bHiddenMode);
    EXPECT_EQ(g_nNaviBg, 0x00FFAFCDu);
    EXPECT_TRUE(g_bSimFileSize);
    EXPECT_FALSE(g_bRemoteExec);
    EXPECT_FALSE(g_bPot3);
    EXPECT_EQ(GetTempUnit(), "[K]");
    EXPECT_EQ(GetPresUnit(), "[atm]");
    // The last argument is the fallback, so this also holds when nothing is stored. It would fail
    // if reading the settings had stored another value.
    EXPECT_EQ(app.GetProfile().GetProfileInt(kSettings, kShowWelcome, 1), 1);
    EXPECT_EQ(app.GetRestartSuffix(), "_rst");
}

TEST(Settings, ValuesAreReadFromTheProductKeyAndSettersWriteAfterTheChange)
{
    TempEnvironment env;
    platform::RegistryStore store;
    store.SetDword(kSettingsKey, "RunMode", 2);
    store.SetDword(kSettingsKey, "NaviBg", 0x123456);
    store.SetString(kSettingsKey, "TempUnit", "[C]");
    CZepApp app;
    app.ReadSettings();
    EXPECT_EQ(app.m_nRunMode, 2);
    EXPECT_EQ(g_nNaviBg, 0x123456u);
    EXPECT_EQ(GetTempUnit(), "[C]");

    EXPECT_TRUE(app.SetPot3(TRUE));
    EXPECT_TRUE(g_bPot3);
    EXPECT_TRUE(app.SetSimFileSize(FALSE));
    EXPECT_FALSE(g_bSimFileSize);
    EXPECT_TRUE(app.SetRemoteExec(TRUE));
    EXPECT_TRUE(app.SetHiddenMode(TRUE));
    // The values set above are the opposites of the defaults. Had a setter changed only the
    // variable, this second reading would bring the default back.
    CZepApp again;
    again.ReadSettings();
    EXPECT_TRUE(g_bPot3);
    EXPECT_FALSE(g_bSimFileSize);
    EXPECT_TRUE(g_bRemoteExec);
    EXPECT_TRUE(again.m_bHiddenMode);
    // The flag is a global and outlives both application objects, so it is set back here.
    app.SetPot3(FALSE);
}

TEST(Settings, TheRecentListSizeTakesOneToSixteenOnly)
{
    TempEnvironment env;
    CZepApp app;
    EXPECT_FALSE(app.SetMruListSize(0));
    EXPECT_FALSE(app.SetMruListSize(17));
    // A refused size must leave no trace in the store, not merely return FALSE.
    EXPECT_FALSE(HasValue("MRUList"));
    EXPECT_TRUE(app.SetMruListSize(16));
    EXPECT_EQ(app.GetMruListSize(), 16);
    EXPECT_TRUE(app.SetMruListSize(1));
    EXPECT_EQ(app.GetMruListSize(), 1);
}

TEST(Settings, TheRecentFileListKeepsTheNewestFirstInTheSameStore)
{
    TempEnvironment env;
    AppProfile profile;
    // With room for three, the list goes a, then b a, then c b a. Adding a again moves it to the
    // front, a c b, and d pushes b out: d a c.
    RecentFileList list(profile, 3);
    for (const char* p : {"/a.zep", "/b.zep", "/c.zep", "/a.zep", "/d.zep"})
        list.Add(p);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list[0], "/d.zep");
    EXPECT_EQ(list[1], "/a.zep");
    EXPECT_EQ(list[2], "/c.zep");
    list.WriteList();
    RecentFileList read(profile, 3);
    read.ReadList();
    ASSERT_EQ(read.GetCount(), 3);
    EXPECT_EQ(read[0], "/d.zep");
    EXPECT_EQ(profile.GetProfileString("Recent File List", "File3", ""), "/c.zep");
    // Removed from the back, so the first removal does not shift the index of the second. Writing
    // the shorter list must also delete the old File2 entry, which is why the fallback "none"
    // comes back.
    read.Remove(2);
    read.Remove(1);
    read.WriteList();
    EXPECT_EQ(profile.GetProfileString("Recent File List", "File2", "none"), "none");
}

#include "platform/Profile.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using testing_support::TempEnvironment;

namespace {
const char* kIni = "; settings\r\n"
                   "[Folder]\r\n"
                   "Data = C:\\Velt\\Data  \r\n"
                   "Quoted=\"  spaced  \"\r\n"
                   "Single='x'\r\n"
                   "Count=42abc\r\n"
                   "Neg=-7\r\n"
                   "Empty=\r\n"
                   "\r\n"
                   "[Other]\r\n"
                   "Data=2\r\n";
}

TEST(Profile, ReadsWithProfileSemantics)
{
    TempEnvironment env;
    std::string file = env.WriteFile("a.ini", kIni);
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        const char* expected;
    };
    const Case cases[] = {
        {"Folder", "Data", "", "C:\\Velt\\Data"}, // trimmed
        {"folder", "DATA", "", "C:\\Velt\\Data"}, // names without case
        {"Folder", "Quoted", "", "  spaced  "}, // one pair of quotes stripped
        {"Folder", "Single", "", "x"},
        {"Folder", "Empty", "dflt", ""}, // present but empty
        {"Folder", "Missing", "dflt  ", "dflt"}, // default, trailing blanks cut
        {"Missing", "Data", "d", "d"},
        {"Other", "Data", "", "2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::GetProfileStringFrom(file.c_str(), c.section, c.key, c.def), c.expected)
            << c.section << "/" << c.key;

    EXPECT_EQ(platform::GetPrivateProfileInt("Folder", "Count", 5, file.c_str()), 42u);
    EXPECT_EQ(static_cast<int>(platform::GetPrivateProfileInt("Folder", "Neg", 5, file.c_str())), -7);
    EXPECT_EQ(platform::GetPrivateProfileInt("Folder", "Data", 5, file.c_str()), 0u);
    EXPECT_EQ(platform::GetPrivateProfileInt("Folder", "Nope", 5, file.c_str()), 5u);
    EXPECT_EQ(platform::GetPrivateProfileInt("Folder", "Nope", 5, env.Path("none.ini").c_str()), 5u);
    // A number no int holds is not wrapped into another one: the default.
    const std::string big = env.WriteFile("big.ini", "[S]\nHuge=99999999999\nLow=-2147483649\nEdge=-2147483648\n");
    EXPECT_EQ(platform::GetPrivateProfileInt("S", "Huge", 5, big.c_str()), 5u);
    EXPECT_EQ(platform::GetPrivateProfileInt("S", "Low", 5, big.c_str()), 5u);
    EXPECT_EQ(static_cast<int>(platform::GetPrivateProfileInt("S", "Edge", 5, big.c_str())), INT32_MIN);

    char buf[8];
    EXPECT_EQ(platform::GetPrivateProfileString("Folder", "Data", "", buf, sizeof buf, file.c_str()), 7u);
    EXPECT_STREQ(buf, "C:\\Velt");
    char list[64];
    DWORD n = platform::GetPrivateProfileString(nullptr, nullptr, "", list, sizeof list, file.c_str());
    EXPECT_EQ(std::string(list, n), std::string("Folder\0Other\0", 13));

    // A value ends at a zero byte, as every caller that takes it as text
    // sees it; what is kept, shown and saved again is then the same.
    std::string zero = env.WriteFile("zero.ini", std::string("[S]\nNul=ab\0cd\nQ=\"x\0y\"\n", 22));
    EXPECT_EQ(platform::GetProfileStringFrom(zero.c_str(), "S", "Nul").GetLength(), 2);
    EXPECT_EQ(platform::GetProfileStringFrom(zero.c_str(), "S", "Q"), "\"x");
}

TEST(Profile, WritesKeepOrderAndDelete)
{
    TempEnvironment env;
    std::string file = env.Path("w.ini");
    const char* f = file.c_str();
    EXPECT_TRUE(platform::WritePrivateProfileString("B", "x", "1", f)); // creates the file
    EXPECT_TRUE(platform::WritePrivateProfileString("A", "y", "2", f));
    EXPECT_TRUE(platform::WritePrivateProfileString("B", "z", "3", f));
    EXPECT_TRUE(platform::WritePrivateProfileString("b", "X", "4", f)); // replaces in place
    EXPECT_EQ(TempEnvironment::ReadFile(file), "[B]\nx=4\nz=3\n[A]\ny=2\n");

    EXPECT_TRUE(platform::WritePrivateProfileString("B", "x", nullptr, f)); // null value deletes the key
    EXPECT_EQ(TempEnvironment::ReadFile(file), "[B]\nz=3\n[A]\ny=2\n");
    EXPECT_TRUE(platform::WritePrivateProfileString("B", nullptr, nullptr, f)); // null key deletes the section
    EXPECT_EQ(TempEnvironment::ReadFile(file), "[A]\ny=2\n");
}

TEST(Profile, EditsKeepCommentsAndOtherLines)
{
    TempEnvironment env;
    std::string file = env.WriteFile("c.ini", "; top\n[S]\n; note\nk=1\n\n[T]\nm=2\n");
    ASSERT_TRUE(platform::WritePrivateProfileString("S", "n", "5", file.c_str()));
    EXPECT_EQ(TempEnvironment::ReadFile(file), "; top\n[S]\n; note\nk=1\nn=5\n\n[T]\nm=2\n");
}

TEST(Profile, ConcurrentWritersLoseNothing)
{
    TempEnvironment env;
    std::string file = env.Path("shared.ini");
    const int perWriter = 40;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    const char* who = child == 0 ? "child" : "parent";
    for (int i = 0; i < perWriter; ++i) {
        std::string key = std::string(who) + std::to_string(i);
        if (!platform::WritePrivateProfileString("Shared", key.c_str(), "v", file.c_str()) && child == 0)
            _exit(1);
    }
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    auto keys = platform::GetProfileKeyNames("Shared", file.c_str());
    EXPECT_EQ(keys.size(), 2u * perWriter);
}

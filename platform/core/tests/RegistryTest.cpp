#include "platform/Registry.h"
#include "testing/TestEnvironment.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::RegistryStore;
using platform::RegType;
using platform::RegValue;
using testing_support::TempEnvironment;

namespace {
const std::string kKey = "HKEY_CURRENT_USER\\Software\\Tarnwell\\VeltX3.0\\Settings";
}

TEST(Registry, LivesUnderTheConfigurationFolder)
{
    TempEnvironment env;
    EXPECT_EQ(RegistryStore::DefaultPath(), env.ConfigDir() + "/Velt/registry");
}

TEST(Registry, TypedValuesRoundTrip)
{
    TempEnvironment env;
    RegistryStore reg;
    struct Case {
        std::string name;
        RegValue value;
    };
    RegValue text {RegType::String, "C:\\Velt \"quoted\"\nline", 0};
    RegValue empty {RegType::String, "", 0};
    RegValue number {RegType::Dword, "", 0xfffffffeu};
    for (const auto& [name, value] : std::vector<Case> {{"Text", text}, {"Empty", empty}, {"Number", number}}) {
        ASSERT_TRUE(value.type == RegType::String ? reg.SetString(kKey, name, value.text)
                                                  : reg.SetDword(kKey, name, value.dword));
        RegValue back;
        ASSERT_TRUE(reg.QueryValue(kKey, name, back)) << name;
        EXPECT_EQ(back.type, value.type) << name;
        EXPECT_EQ(back.text, value.text) << name;
        EXPECT_EQ(back.dword, value.dword) << name;
    }
    // Names compare without case; parents were created on write.
    RegValue v;
    EXPECT_TRUE(reg.QueryValue("hkey_current_user\\software\\tarnwell\\veltx3.0\\settings", "TEXT", v));
    EXPECT_TRUE(reg.KeyExists("HKEY_CURRENT_USER\\Software\\Tarnwell"));
    EXPECT_EQ(reg.SubKeys("HKEY_CURRENT_USER\\Software\\Tarnwell"), std::vector<std::string> {"VeltX3.0"});
}

TEST(Registry, ReadingCreatesNothing)
{
    TempEnvironment env;
    RegistryStore reg;
    RegValue v;
    EXPECT_FALSE(reg.QueryValue(kKey, "x", v));
    EXPECT_FALSE(reg.KeyExists(kKey));
    EXPECT_FALSE(std::filesystem::exists(reg.Path()));
    EXPECT_FALSE(reg.DeleteKey(kKey));
    EXPECT_FALSE(std::filesystem::exists(reg.Path()));
}

TEST(Registry, DeleteKeyTakesTheSubtreeAndDeleteValueOneValue)
{
    TempEnvironment env;
    RegistryStore reg;
    const std::string product = "HKEY_CURRENT_USER\\Software\\Tarnwell\\VeltX3.0";
    ASSERT_TRUE(reg.SetString(product + "\\A", "a", "1"));
    ASSERT_TRUE(reg.SetString(product + "\\A\\Deep", "d", "2"));
    ASSERT_TRUE(reg.SetString(product + "\\AB", "b", "3"));
    EXPECT_TRUE(reg.DeleteValue(product + "\\AB", "b"));
    EXPECT_FALSE(reg.DeleteValue(product + "\\AB", "b"));
    EXPECT_TRUE(reg.DeleteKey(product + "\\A"));
    EXPECT_FALSE(reg.KeyExists(product + "\\A\\Deep"));
    EXPECT_TRUE(reg.KeyExists(product + "\\AB")); // a sibling with a common prefix stays
}

TEST(Registry, ConcurrentWritersLoseNothing)
{
    TempEnvironment env;
    const int perWriter = 40;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    RegistryStore reg;
    const char* who = child == 0 ? "child" : "parent";
    for (int i = 0; i < perWriter; ++i)
        if (!reg.SetDword(kKey, who + std::to_string(i), static_cast<DWORD>(i)) && child == 0)
            _exit(1);
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(reg.ValueNames(kKey).size(), 2u * perWriter);
}

TEST(Registry, WritesThroughLinksReachTheFileTheyLeadTo)
{
    namespace fs = std::filesystem;
    TempEnvironment env;
    testing_support::ScriptedMessageBoxes boxes;
    fs::create_directories(env.Path("regs/store"));
    fs::create_directories(env.Path("regs/user"));
    RegistryStore real(env.Path("regs/store/registry"));
    ASSERT_TRUE(real.SetString(kKey, "Before", "1"));
    // user/registry -> ../chain -> store/registry, both links relative.
    fs::create_symlink("store/registry", env.Path("regs/chain"));
    fs::create_symlink("../chain", env.Path("regs/user/registry"));
    RegistryStore linked(env.Path("regs/user/registry"));
    ASSERT_TRUE(linked.SetString(kKey, "After", "2"));
    EXPECT_TRUE(fs::is_symlink(env.Path("regs/user/registry")));
    EXPECT_TRUE(fs::is_symlink(env.Path("regs/chain")));
    RegValue v;
    EXPECT_TRUE(real.QueryValue(kKey, "Before", v));
    ASSERT_TRUE(real.QueryValue(kKey, "After", v)) << "the file the links lead to is the one written";
    EXPECT_EQ(v.text, "2");
    EXPECT_EQ(std::distance(fs::directory_iterator(env.Path("regs/user")), {}), 1) << "no temporary file left";
    EXPECT_EQ(std::distance(fs::directory_iterator(env.Path("regs/store")), {}), 1) << "no temporary file left";
    EXPECT_TRUE(boxes.Shown().empty());

    // A change that writes nothing through a link to a missing file leaves
    // the link, and no empty file where it leads.
    fs::create_symlink("store/none", env.Path("regs/dangling"));
    RegistryStore dangling(env.Path("regs/dangling"));
    EXPECT_FALSE(dangling.DeleteKey(kKey));
    EXPECT_TRUE(fs::is_symlink(env.Path("regs/dangling")));
    EXPECT_FALSE(fs::exists(env.Path("regs/store/none")));

    // A second hard name keeps the old content, and the writer says so once.
    fs::create_hard_link(env.Path("regs/store/registry"), env.Path("regs/second"));
    ASSERT_TRUE(linked.SetString(kKey, "Third", "3"));
    ASSERT_TRUE(linked.SetString(kKey, "Fourth", "4"));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.Find("other name (hard link) keeps the content from before this save"), -1)
        << boxes.Shown()[0].text.str();
    EXPECT_TRUE(real.QueryValue(kKey, "Fourth", v));
    EXPECT_FALSE(RegistryStore(env.Path("regs/second")).QueryValue(kKey, "Third", v));
    EXPECT_TRUE(RegistryStore(env.Path("regs/second")).QueryValue(kKey, "After", v));
}

// A store beyond a settings file's size is judged by its size and never
// parsed (each look at the store would read it whole again): its values
// read as absent, it is named with why, and a write leaves it as it was.
TEST(Registry, AStoreBeyondASettingsFileIsRefusedByItsSizeAndKept)
{
    TempEnvironment env;
    RegistryStore reg;
    ASSERT_TRUE(reg.SetString(kKey, "Kept", "yes"));
    const std::string path = RegistryStore::DefaultPath();
    {
        std::ofstream grow(path, std::ios::app);
        const std::string line = "[HKEY_CURRENT_USER\\Software\\Tarnwell\\Filler]\n";
        for (std::size_t written = 0; written < (2u << 20); written += line.size())
            grow << line;
    }
    const auto size = std::filesystem::file_size(path);
    RegValue back;
    EXPECT_FALSE(reg.QueryValue(kKey, "Kept", back));
    EXPECT_EQ(reg.Problem(), path + ": it is 2 MB long, more than a settings file holds (at most 1 MB)");
    EXPECT_FALSE(reg.SetString(kKey, "Other", "no"));
    EXPECT_EQ(std::filesystem::file_size(path), size);
}

#include "VeltDB/CRegManager.h"
#include "VeltDB/MaterialEnv.h"
#include "testing/TestEnvironment.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace velt::db;

using testing_support::TempEnvironment;

namespace {
class MaterialEnvTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(env.Path("private"));
        CRegManager().WriteProfileString("Common Environment", "Location4", env.Path("private").c_str());
    }
    TempEnvironment env;
};
} // namespace

TEST_F(MaterialEnvTest, DefaultMaterialFileHasTheExactBytesAndReadsBack)
{
    MaterialEnv m;
    ASSERT_EQ(m.WriteMaterial("Water"), 1);
    EXPECT_EQ(TempEnvironment::ReadFile(env.Path("private/Materials/Water.ini")),
              "  0.231250   0.231250   0.231250   1.000000\n"
              "  0.277500   0.277500   0.277500   1.000000\n"
              "  0.773911   0.773911   0.773911   1.000000\n"
              " 10.00\n");
    MaterialEnv back;
    back.m_shininess = 1;
    ASSERT_EQ(back.ReadMaterial("Water"), 1);
    EXPECT_TRUE(back == m);
    EXPECT_EQ(MaterialEnv::GetFinder(), (env.Path("private") + "/Materials/*.ini").c_str());
}

TEST_F(MaterialEnvTest, ShortFilesKeepTheRestAndMissingFilesKeepEverything)
{
    env.WriteFile("private/Materials/Two.ini", "0.1 0.2 0.3 0.4\r\n0.5 0.6 0.7 0.8\r\n");
    MaterialEnv m;
    ASSERT_EQ(m.ReadMaterial("Two"), 1);
    EXPECT_FLOAT_EQ(m.m_ambient.g, 0.2f);
    EXPECT_FLOAT_EQ(m.m_diffuse.a, 0.8f);
    EXPECT_FLOAT_EQ(m.m_specular.r, 0.773911f);
    EXPECT_FLOAT_EQ(m.m_shininess, 10.0f);

    EXPECT_EQ(m.ReadMaterial("Missing"), 0);
    EXPECT_EQ(m.m_name, "Missing");
}

TEST_F(MaterialEnvTest, AssignmentKeepsTheNameAndEqualityIgnoresIt)
{
    MaterialEnv a, b;
    a.m_name = "A";
    b.m_name = "B";
    b.m_shininess = 50;
    a = b;
    EXPECT_EQ(a.m_name, "A");
    EXPECT_TRUE(a == b);
}

TEST_F(MaterialEnvTest, NamesThatLeaveTheMaterialsFolderAreRefused)
{
    MaterialEnv m;
    for (const char* bad : {"../Velt", "..", ".hidden", "a/b", "a\\b", ""}) {
        EXPECT_EQ(m.WriteMaterial(bad), 0) << bad;
        EXPECT_EQ(m.ReadMaterial(bad), 0) << bad;
    }
    EXPECT_FALSE(std::filesystem::exists(env.Path("private/Velt.ini")));
    EXPECT_FALSE(std::filesystem::exists(env.Path("Velt.ini")));
}

TEST_F(MaterialEnvTest, WithoutAPrivateFolderMaterialsGoToTheUsersFolderNotTheCurrentOne)
{
    CRegManager().WriteProfileString("Common Environment", "Location4", nullptr);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::create_directories(env.Path("started-here"));
    std::filesystem::current_path(env.Path("started-here"));
    MaterialEnv m;
    const int written = m.WriteMaterial("Glass");
    std::filesystem::current_path(before);
    EXPECT_EQ(written, 1);
    EXPECT_FALSE(std::filesystem::exists(env.Path("started-here/Materials")));
    EXPECT_TRUE(std::filesystem::exists(env.Home() + "/VeltX4.0/Materials/Glass.ini"));
    EXPECT_EQ(MaterialEnv::GetFolder(), (env.Home() + "/VeltX4.0/Materials").c_str());
}

// The library stores: libraries and grouping folders, locations, paths,
// descriptions and the preselection from a caller's path and name.
#include "VeltForcefield/PotLibStore.h"

#include "FfTestSupport.h"

#include <filesystem>

using namespace velt::ff;

namespace {

class LibStoreTest : public ff_test::PotLibRootsTest {
protected:
    void SetUp() override
    {
        PotLibRootsTest::SetUp();
        // Created out of name order: listings come back sorted.
        env.WriteFile("common/PotLib/Water/lj", "x");
        env.WriteFile("common/PotLib/Water.txt", "SPC/E water\r\nrigid\n");
        env.WriteFile("common/PotLib/Generic/Alkane/lj", "x");
        env.WriteFile("common/PotLib/Generic/Aardvark/lj", "x");
        std::filesystem::create_directories(personal + "/Group/Sub/Lib");
        env.WriteFile("common/PotLib/priority.ini", "[PRIORITY]\n"); // files are never listed
        store.Scan();
    }
    const PotLibFolder* Find(const std::string& path, const char* name) const
    {
        return store.Find(path.c_str(), name);
    }
    PotLibStore store;
};

} // namespace

TEST_F(LibStoreTest, LibrariesAreFoldersWithoutSubFoldersListedWithTheirLocation)
{
    std::vector<std::string> listed;
    for (const PotLibFolder* lib : store.GetLibraries())
        listed.push_back(std::string(lib->name.GetString()) + " @ " + store.GetLocation(lib).GetString());
    EXPECT_EQ(listed, (std::vector<std::string> {"Aardvark @ Common/Generic", "Alkane @ Common/Generic",
                                                 "Water @ Common", "Lib @ Personal/Group/Sub"}));

    const PotLibInfo lib = store.GetInfo(Find(personal + "/Group/Sub", "Lib"));
    EXPECT_EQ(CString("Lib"), lib.name);
    EXPECT_EQ(kRootPersonal, lib.root);
    EXPECT_EQ(CString("Group/Sub"), lib.folder);
    EXPECT_EQ(CString((personal + "/Group/Sub").c_str()), lib.path);
    const PotLibInfo water = store.GetInfo(Find(common, "Water"));
    EXPECT_EQ(CString(""), water.folder);
    EXPECT_EQ(CString(common.c_str()), water.path);
    EXPECT_EQ(kRootCommon, water.root);

    // A grouping folder or a root is no library.
    EXPECT_FALSE(store.GetRoot(kRootCommon).children[0]->IsLibrary());
    EXPECT_EQ(CString(""), store.GetInfo(store.GetRoot(kRootCommon).children[0].get()).name);
    EXPECT_EQ(CString(""), store.GetInfo(&store.GetRoot(kRootCommon)).name);
}

// The private tree's link to the common libraries (made at the first start)
// lists nothing a second time; a link elsewhere is followed.
TEST_F(LibStoreTest, TheLinkToTheCommonLibrariesListsThemOnce)
{
    std::filesystem::create_directory_symlink(common, personal + "/Common Data");
    std::filesystem::create_directory_symlink(common + "/Generic", personal + "/Group/Generic link");
    env.WriteFile("other/Mine/lj", "x");
    std::filesystem::create_directory_symlink(env.Path("other"), personal + "/Elsewhere");
    store.Scan();
    std::vector<std::string> listed;
    for (const PotLibFolder* lib : store.GetLibraries())
        listed.push_back(std::string(lib->name.GetString()) + " @ " + store.GetLocation(lib).GetString());
    EXPECT_EQ(listed, (std::vector<std::string> {"Aardvark @ Common/Generic", "Alkane @ Common/Generic",
                                                 "Water @ Common", "Mine @ Personal/Elsewhere",
                                                 "Lib @ Personal/Group/Sub"}));
}

TEST_F(LibStoreTest, PreselectionReadsThePathWithEitherSeparator)
{
    const struct {
        std::string path;
        const char* name;
        const char* found; // null: the none item
    } cases[] = {
        {common, "Water", "Water"},
        {common + "/", "Water", "Water"},
        {common + "//", "Water", "Water"},
        {common + "/Generic", "Alkane", "Alkane"},
        {common + "/Generic/", "Alkane", "Alkane"},
        {common + "\\Generic", "Alkane", "Alkane"},
        {personal + "/Group\\Sub\\", "Lib", "Lib"},
        {common + "/Generic", "Gone", nullptr},
        {common + "/Gener", "Alkane", nullptr},
        {common, "Generic", nullptr}, // a grouping folder
        {env.Path("elsewhere/PotLib"), "Water", nullptr},
        {"", "Water", nullptr},
        {common + "x", "Water", nullptr},
    };
    for (const auto& c : cases) {
        const PotLibFolder* f = Find(c.path, c.name);
        if (!c.found)
            EXPECT_EQ(nullptr, f) << c.path << " " << c.name;
        else
            EXPECT_TRUE(f && f->name == CString(c.found)) << c.path << " " << c.name;
    }
}

TEST_F(LibStoreTest, DescriptionsLieBesideTheLibrary)
{
    EXPECT_EQ(CString("SPC/E water\r\nrigid\r\n"), store.ReadDescription(Find(common, "Water")));
    EXPECT_EQ(CString(""), store.ReadDescription(Find(common + "/Generic", "Alkane")));
    EXPECT_EQ(CString(""), store.ReadDescription(nullptr));

    // A missing root gives no children; a description that is a folder reads empty.
    std::filesystem::create_directories(common + "/Generic/Alkane.txt");
    velt::db::KesEnv::SetDir(17, env.Path("nowhere").c_str());
    store.Scan();
    EXPECT_TRUE(store.GetRoot(kRootPersonal).children.empty());
    EXPECT_EQ(CString(""), store.ReadDescription(Find(common + "/Generic", "Alkane")));
}

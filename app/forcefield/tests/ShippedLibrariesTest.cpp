// The potential libraries and rules the suite ships read completely, use
// only the function forms of the shipped function-type table, say what they
// are made for, and every rule names a library that exists.
#include "VeltDocument/FunctypeDoc.h"
#include "VeltForcefield/CombinedRows.h"
#include "VeltForcefield/PotLibFile.h"
#include "VeltForcefield/PotPriorEnv.h"
#include "VeltForcefield/ZepDocPotentials.h"

#include "FfTestSupport.h"

#include <filesystem>
#include <map>

using namespace velt::db;
using namespace velt::doc;
using namespace velt::ff;
using namespace ff_test;

namespace fs = std::filesystem;

namespace {


std::vector<fs::path> LibraryFolders()
{
    std::vector<fs::path> libs;
    for (const auto& group : fs::directory_iterator(kShippedPotLib))
        if (group.is_directory())
            for (const auto& lib : fs::directory_iterator(group.path()))
                if (lib.is_directory())
                    libs.push_back(lib.path());
    std::sort(libs.begin(), libs.end());
    return libs;
}

} // namespace

TEST(ShippedLibraries, EveryFunctionFileFitsTheFunctionTypeTable)
{
    FunctypeDoc types;
    ASSERT_TRUE(types.Read((kShippedPotLib + "/functype.dat").c_str()));
    for (int i = 0; i < types.GetCount(); ++i)
        for (double factor : types.GetAt(i).defaultValues)
            EXPECT_EQ(1.0, factor) << types.GetAt(i).funcName.str();

    const std::vector<fs::path> libs = LibraryFolders();
    ASSERT_EQ(13u, libs.size());
    for (const fs::path& lib : libs) {
        SCOPED_TRACE(lib.string());
        std::string description;
        EXPECT_TRUE(platform::ReadWholeFile(lib.string() + ".txt", description)) << "description beside the library";
        EXPECT_NE(std::string::npos, description.find("Source:"));
        // Each says the matter and the temperatures it is made for, and what the engine does beyond the cut-off.
        EXPECT_NE(std::string::npos, description.find("\nMade for: "));
        EXPECT_NE(std::string::npos, description.find("\nTemperatures: "));
        EXPECT_NE(std::string::npos, description.find("\nBeyond the cut-off: the engine "));
        EXPECT_EQ(std::string::npos, description.find("long-range correction"));
        for (const auto& entry : fs::directory_iterator(lib)) {
            SCOPED_TRACE(entry.path().filename().string());
            EXPECT_LE(entry.path().filename().string().size(), 30u);
            PotLibFile f;
            ASSERT_TRUE(f.Read(entry.path().c_str()));
            EXPECT_EQ(f.recordCount, static_cast<int>(f.records.size()));
            const FunctypeDoc::Func* type = types.Find(f.funcType);
            ASSERT_NE(nullptr, type);
            EXPECT_EQ(type->atomCount, f.atomCount);
            EXPECT_EQ(type->bondCount, f.bondCount);
            EXPECT_EQ(type->paramCount, f.paramCount);
            EXPECT_EQ(type->bondPairs, f.bondPairs);
            // Written again, the file is byte for byte what we ship.
            std::string shipped;
            platform::ReadWholeFile(entry.path().string(), shipped);
            EXPECT_EQ(shipped, f.Format());
        }
    }
}

// Each library states how its unlike pairs with another library's atoms
// combine: OPLS-AA by geometric means, TraPPE and the ions made for SPC/E
// by Lorentz-Berthelot, the models of one Lennard-Jones site by either,
// and the Buckingham and Born-Mayer-Huggins forms by none.
TEST(ShippedLibraries, EachStatesItsCombiningRule)
{
    const std::vector<int> geometric {0}, lorentzBerthelot {1}, either {0, 1}, none {};
    const std::map<std::string, std::vector<int>> expected = {
        {"Alkane", geometric},      {"Argon", either},        {"Benzene", geometric},
        {"CO2", lorentzBerthelot},  {"Methanol", geometric},  {"MgO", none},
        {"NaCl", lorentzBerthelot}, {"NaCl-FumiTosi", none},  {"NaCl-RockSalt", none},
        {"Nitrogen", lorentzBerthelot}, {"Polystyrene", geometric}, {"Silica", none},
        {"Water", either},
    };
    ASSERT_EQ("geometric", std::string(CombiningRules()[0].statement));
    ASSERT_EQ("Lorentz-Berthelot", std::string(CombiningRules()[1].statement));
    const std::vector<fs::path> libs = LibraryFolders();
    ASSERT_EQ(expected.size(), libs.size());
    for (const fs::path& lib : libs) {
        const std::string name = lib.filename().string();
        std::string description;
        ASSERT_TRUE(platform::ReadWholeFile(lib.string() + ".txt", description));
        EXPECT_NE(std::string::npos, description.find("\nCombining rule: ")) << name;
        ASSERT_EQ(1u, expected.count(name)) << name;
        EXPECT_EQ(expected.at(name), LibraryCombiningRules(name.c_str(), lib.parent_path().c_str())) << name;
    }
}

TEST_F(PotLibRootsTest, ShippedRulesNameShippedLibraries)
{
    KesEnv::SetDir(5, kShippedPotLib.c_str());
    PotPriorEnv rules;
    ASSERT_TRUE(rules.Load());
    ASSERT_EQ(12, rules.GetCount());
    for (int i = 0; i < rules.GetCount(); ++i) {
        const PotPriorRule* r = rules.GetAt(i);
        EXPECT_EQ(0, r->GetRootIndex());
        EXPECT_TRUE(IsLibraryFolder(r->GetLibrary(), r->GetLibraryFolder())) << r->GetLibrary().str();
    }
}

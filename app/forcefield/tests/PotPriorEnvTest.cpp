#include "VeltForcefield/PotPriorEnv.h"

#include "FfTestSupport.h"
#include "platform/Profile.h"
#include "platform/Resources.h"

#include <memory>

using namespace velt::db;
using namespace velt::ff;
using namespace ff_test;

using testing_support::TempEnvironment;

namespace {

PotPriorRule* MakeRule(int kind, const char* atoms, int root, const char* folder, const char* lib)
{
    auto* r = new PotPriorRule;
    r->SetKind(kind);
    EXPECT_TRUE(r->SetAtomList(atoms));
    r->SetRoot(root);
    EXPECT_TRUE(r->SetFolder(folder));
    EXPECT_TRUE(r->SetLibrary(lib));
    return r;
}

} // namespace

TEST(PotPriorRule, DefaultsIndicesAndFolders)
{
    testing_support::TempEnvironment env;
    KesEnv::ResetToDefaults();
    KesEnv::SetDir(5, "/opt/velt/PotLib");
    PotPriorRule r;
    EXPECT_EQ(CString("XXX:*:*:-:-:-"),
              r.GetKey() + ":" + r.GetValue1() + ":" + r.GetValue2() + ":" + r.GetValue3() + ":" + r.GetValue4() + ":" +
                  r.GetValue5());
    EXPECT_EQ(2, r.GetKindIndex());
    EXPECT_EQ(2, r.GetRootIndex());
    EXPECT_EQ(CString(""), r.GetFolder());
    r.SetKind(1);
    EXPECT_EQ(CString("INTER"), r.GetValue1());
    r.SetRoot(0);
    EXPECT_EQ(CString("/opt/velt/PotLib/"), r.GetLibraryFolder()); // folder "-": the root itself
    r.SetFolder("Oxides");
    EXPECT_EQ(CString("/opt/velt/PotLib/Oxides"), r.GetLibraryFolder());
    r.SetFolder("");
    EXPECT_EQ(CString("-"), r.GetValue4());
    EXPECT_FALSE(r.SetLibrary("a:b"));
    EXPECT_FALSE(r.SetAtomList(""));
    EXPECT_FALSE(r.SetAtomList("C:H"));
    EXPECT_EQ(CString("*"), r.GetValue2());
    KesEnv::ResetToDefaults();
}

TEST(PotPriorRule, AtomListMatchesTrimmedItemsExactly)
{
    PotPriorRule r;
    ASSERT_TRUE(r.SetAtomList(" C , H "));
    EXPECT_TRUE(r.MatchesAtom("C"));
    EXPECT_TRUE(r.MatchesAtom("H "));
    EXPECT_FALSE(r.MatchesAtom("c"));
    EXPECT_FALSE(r.MatchesAtom("O"));
    EXPECT_FALSE(r.MatchesAtom("CH"));
    r.SetStoredValues("*", "", "-", "-", "-");
    EXPECT_FALSE(r.MatchesAtom("C")); // an empty list accepts nothing
}

TEST_F(PotLibRootsTest, RulesLoadFromCommonUntilTheFirstSave)
{
    env.WriteFile("common/PotLib/priority.ini", "[PRIORITY]\nORDER=001 002 \nPRIORITY001=INTRA:C,H:Common:-:Alkane\n");
    {
        PotPriorEnv rules;
        ASSERT_TRUE(rules.Load());
        ASSERT_EQ(2, rules.GetCount());
        EXPECT_EQ(CString("Alkane"), rules.GetAt(0)->GetLibrary());
        EXPECT_EQ(0, rules.GetAt(0)->GetKindIndex());
        EXPECT_EQ(CString("*"), rules.GetAt(1)->GetValue2()); // no value: defaults
        rules.RemoveAt(1);
        ASSERT_TRUE(rules.Save());
    }
    env.WriteFile("common/PotLib/priority.ini", "[PRIORITY]\nORDER=001 \nPRIORITY001=*:*:Common:-:Other\n");
    PotPriorEnv rules;
    EXPECT_EQ(CString(personal + "/priority.ini"), rules.GetLoadPath());
    ASSERT_TRUE(rules.Load());
    ASSERT_EQ(1, rules.GetCount());
    EXPECT_EQ(CString("Alkane"), rules.GetAt(0)->GetLibrary());
}

TEST_F(PotLibRootsTest, SaveWritesHexKeysAndEmptyListClearsOrder)
{
    PotPriorEnv rules;
    EXPECT_FALSE(rules.Load()); // no file anywhere
    for (int i = 0; i < 10; ++i)
        rules.Add(MakeRule(i % 3, "C, H", 1, "", CString().GetString()));
    rules.GetAt(9)->SetLibrary("Tenth");
    ASSERT_TRUE(rules.Save());
    const std::string file = personal + "/priority.ini";
    EXPECT_EQ(CString("INTRA:C, H:Personal:-:Tenth"),
              platform::GetProfileStringFrom(file.c_str(), "PRIORITY", "PRIORITY00a"));
    EXPECT_EQ(CString("001 002 003 004 005 006 007 008 009 00a"),
              platform::GetProfileStringFrom(file.c_str(), "PRIORITY", "ORDER"));
    EXPECT_EQ(CString("00a"), rules.GetAt(9)->GetKey());

    // Fewer rules: the stale keys stay unread.
    for (int i = 0; i < 7; ++i)
        rules.RemoveAt(3);
    rules.MoveUp(2);
    rules.MoveDown(2); // the last rule does not move
    rules.MoveUp(0); // the first rule does not move
    ASSERT_TRUE(rules.Save());
    EXPECT_FALSE(platform::GetProfileStringFrom(file.c_str(), "PRIORITY", "PRIORITY009").IsEmpty());
    {
        PotPriorEnv again;
        ASSERT_TRUE(again.Load());
        ASSERT_EQ(3, again.GetCount());
        EXPECT_EQ(CString("INTER"), again.GetAt(2)->GetValue1()); // the old second rule
        EXPECT_EQ(CString("*"), again.GetAt(1)->GetValue1());
        EXPECT_EQ(CString(""), again.GetAt(0)->GetLibrary());
    }
    // Saving no rules must not bring the old ones back.
    while (rules.GetCount())
        rules.RemoveAt(0);
    ASSERT_TRUE(rules.Save());
    PotPriorEnv after;
    EXPECT_FALSE(after.Load());
    EXPECT_TRUE(platform::GetProfileStringFrom(file.c_str(), "PRIORITY", "PRIORITY001").IsEmpty());
}

TEST_F(PotLibRootsTest, ValuesWithBlanksOrQuotesAtTheirEndsReadBackAsSaved)
{
    struct Case {
        const char* kind;
        const char* library;
    };
    const Case cases[] = {
        {"INTRA", " "},          {"INTRA", "MyLib "},   {" INTER", "Lib"},
        {"\t*", "Lib\t"},        {"\"INTRA", "Lib\""},   {"'INTRA", "Lib'"},
        {"INTRA", "Plain"},
    };
    PotPriorEnv rules;
    for (const Case& c : cases) {
        auto* r = new PotPriorRule;
        r->SetStoredValues(c.kind, "C", "Personal", "-", c.library);
        rules.Add(r);
    }
    ASSERT_TRUE(rules.Save());
    const std::string file = personal + "/priority.ini";
    const std::string first = TempEnvironment::ReadFile(file);
    EXPECT_NE(first.find("PRIORITY007=INTRA:C:Personal:-:Plain\n"), std::string::npos) << "plain values stay unquoted";
    PotPriorEnv back;
    ASSERT_TRUE(back.Load());
    ASSERT_EQ(back.GetCount(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(back.GetAt(i)->GetValue1(), CString(cases[i].kind)) << i;
        EXPECT_EQ(back.GetAt(i)->GetValue5(), CString(cases[i].library)) << i;
    }
    ASSERT_TRUE(back.Save());
    EXPECT_EQ(TempEnvironment::ReadFile(file), first) << "a second save writes the same file";
}

TEST(PotPriorEnvNoRoot, SaveWithoutPersonalRootFails)
{
    testing_support::TempEnvironment env;
    KesEnv::ResetToDefaults();
    PotPriorEnv rules;
    rules.Add(new PotPriorRule);
    EXPECT_FALSE(rules.Save());
    EXPECT_TRUE(rules.GetSavePath().IsEmpty());
}

TEST(PotPriorRule, RootLabelsAndMessagesComeFromTheLanguageFile)
{
    auto res = std::make_shared<platform::ResourceFile>();
    std::string error;
    ASSERT_TRUE(res->Load(std::string(VELT_SOURCE_LANG_DIR) + "/zep.lang", &error)) << error;
    platform::SetCurrentResources(res);
    PotPriorRule r;
    EXPECT_EQ(CString(""), r.GetRootLabel());
    r.SetRoot(0);
    EXPECT_EQ(CString("Common"), r.GetRootLabel());
    r.SetRoot(1);
    EXPECT_EQ(CString("Personal"), r.GetRootLabel());
    for (UINT id : {229u, 235u, 251u})
        EXPECT_FALSE(platform::LoadResourceString(id).IsEmpty()) << id;
    platform::SetCurrentResources(nullptr);
}

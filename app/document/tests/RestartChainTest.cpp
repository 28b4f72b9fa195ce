// The walk over a chain of continuation inputs.
#include "DocFixtures.h"
#include "VeltDocument/RestartChain.h"
#include "VeltDocument/ZepText.h"

#include <filesystem>
#include <map>

#include <gtest/gtest.h>

using namespace velt::doc;

namespace {

using testing_support::TempEnvironment;
using velt::doc::RestartChain;

using doc_test::ZepHead;

// One row of the table: `inputs` and `outputs` are laid down as files, `input` is where the walk
// starts, and the rest is what the chain must report.
struct ChainCase {
    const char* what;
    // name -> previous name; a name missing here has no .zep
    std::map<std::string, std::string> inputs;
    std::vector<std::string> outputs; // files of the folder
    std::string input;
    int status;
    // Inputs still to be run, oldest first and ending with `input` itself; empty in the rows with
    // status 2.
    std::vector<std::string> runs;
    // The finished run that the list continues from. With c after b after a and only a done, the
    // runs are b, c and the base is a.
    std::string base;
    // Names found by the walk, oldest first, including one whose .zep is missing; a rejected name
    // such as ../a is left out.
    std::vector<std::string> all;
    UINT message; // 0: none
    std::vector<CString> messageArgs;
};

TEST(RestartChain, WalksTheChainOldestFirst)
{
    doc_test::LoadZepStrings();
    const ChainCase cases[] = {
        {"fresh input without outputs", {{"a", ""}}, {}, "a", 0, {"a"}, "", {"a"}, 0, {}},
        {"the input's own run is done", {{"a", ""}}, {"a.sim", "a.rst"}, "a", 2, {}, "", {"a"}, 283, {"a", "a"}},
        {"only the restart file of the previous run",
         {{"b", "a"}, {"a", ""}},
         {"a.rst"},
         "b",
         2,
         {},
         "",
         {"a", "b"},
         284,
         {"a", "a"}},
        {"a name coming back in another case ends the walk",
         {{"c", "b"}, {"b", "C"}},
         {},
         "c",
         0,
         {"b", "c"},
         "",
         {"b", "c"},
         0,
         {}},
        {"the previous input missing, its run not done", {{"b", "a"}}, {}, "b", 2, {}, "", {"a", "b"}, 285, {"a"}},
        {"the previous run done, the one before it missing",
         {{"c", "b"}, {"b", "a"}},
         {"b.sim", "b.rst"},
         "c",
         0,
         {"c"},
         "b",
         {"a", "b", "c"},
         0,
         {}},
        {"three inputs, the oldest done",
         {{"c", "b"}, {"b", "a"}, {"a", ""}},
         {"a.sim", "a.rst"},
         "c",
         0,
         {"b", "c"},
         "a",
         {"a", "b", "c"},
         0,
         {}},
        {"a stored name leading out of the folder", {{"b", "../a"}}, {}, "b", 2, {}, "", {"b"}, 285, {"../a"}},
        {"a stored name with a line break", {{"b", "a\nx"}}, {}, "b", 2, {}, "", {"b"}, 285, {"a\nx"}},
    };
    for (const auto& c : cases) {
        // A new environment for each row, so that files of one row cannot count as outputs in the
        // next.
        TempEnvironment env;
        const std::string dir = env.Path("runs");
        std::filesystem::create_directories(dir);
        // A name that appears only as a previous name gets no file here, which is how a row makes
        // an input missing.
        for (const auto& [name, previous] : c.inputs)
            env.WriteFile("runs/" + name + ".zep", ZepHead(previous));
        for (const auto& file : c.outputs)
            env.WriteFile("runs/" + file, "x");
        RestartChain chain((dir + "/" + c.input + ".zep").c_str(), c.input.c_str(), ".zep", dir.c_str(), ".sim",
                           ".rst");
        // No row expects -1, so a status left unset fails.
        int status = -1;
        CString message;
        const CString* runs = chain.GetRunList(status, message);
        EXPECT_EQ(status, c.status) << c.what;
        std::vector<std::string> got;
        // The returned array carries no length; `runCount` bounds it and is read after the call.
        for (int i = 0; i < chain.runCount; ++i)
            got.push_back(runs[i].GetString());
        EXPECT_EQ(got, c.runs) << c.what;
        EXPECT_EQ(chain.GetBaseName(), c.base.c_str()) << c.what;
        std::vector<std::string> all;
        for (int i = 0; chain.GetNode(i); ++i)
            all.push_back(chain.GetNode(i)->name.GetString());
        EXPECT_EQ(all, c.all) << c.what;
        EXPECT_EQ(chain.count, static_cast<int>(c.all.size())) << c.what;
        // A row with a message needs at least one argument, since the first is read
        // unconditionally; a missing second becomes empty text. Without a message the text must
        // stay empty.
        const CString expected = c.message
            ? velt::doc::FillText(platform::LoadResourceString(c.message),
                                  {c.messageArgs.begin()[0], c.messageArgs.size() > 1 ? c.messageArgs[1] : ""})
            : CString();
        EXPECT_EQ(message, expected) << c.what;
    }
}

// If the previous name were not read from this other head, the walk would end at b and the base
// would be empty instead of a.
TEST(RestartChain, ReadsTheOlderTwentyByteTitle)
{
    doc_test::LoadZepStrings();
    TempEnvironment env;
    const std::string dir = env.Path("runs");
    std::filesystem::create_directories(dir);
    env.WriteFile("runs/b.zep", ZepHead("a", 0xcdb0b3b7));
    env.WriteFile("runs/a.zep", ZepHead(""));
    env.WriteFile("runs/a.sim", "x");
    env.WriteFile("runs/a.rst", "x");
    RestartChain chain((dir + "/b.zep").c_str(), "b", ".zep", dir.c_str(), ".sim", ".rst");
    int status = -1;
    CString message;
    chain.GetRunList(status, message);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(chain.runCount, 1);
    EXPECT_EQ(chain.GetBaseName(), "a");
}

TEST(ZepText, FillsEachPlaceInTurnAndNeverMore)
{
    using velt::doc::FillText;
    EXPECT_EQ(FillText("%s and %s", {"a", "b"}), "a and b");
    // A %d place takes its text argument just as %s does.
    EXPECT_EQ(FillText("%s (code %d)", {"x", "7"}), "x (code 7)");
    // Places without an argument become empty while the text between them stays, hence the two
    // trailing spaces.
    EXPECT_EQ(FillText("%s %s %s", {"a"}), "a  ");
    // %% gives one percent sign and uses up no argument, and a %s inside an argument is not filled
    // again.
    EXPECT_EQ(FillText("100%% of %s", {"%s"}), "100% of %s");
}

} // namespace

// The connection list, the rotatable-bond files and the builders' paths and
// whole-file writes.
#include "molrec/BuilderFiles.h"
#include "molrec/ConnectionList.h"
#include "molrec/RotatableBonds.h"

#include "testing/SpecialFiles.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace velt::molrec;

namespace {

// Counting reads its stream to the end, so the records are read from a second stream over the same
// text. The order is fixed: Allocate needs the count, and Read needs the allocated records.
arcl ReadList(const std::string& text)
{
    arcl list;
    std::istringstream counting(text);
    list.CountLines(counting);
    list.Allocate();
    std::istringstream in(text);
    list.Read(in);
    return list;
}

} // namespace

TEST(ConnectionListTest, CountsOnlyLinesEndedByALineFeedAndMapsKinds)
{
    // After the two names come the head atom, the tail atom, the kind, six values and six
    // references. The third line has no line feed and so is not counted, which leaves two records.
    const std::string text = "head_A1.mol middle_A1.mol 3 1 2 1.54 109.5 180 109.5 180 60 3 2 1 3 2 3\n"
                             "middle_A1.mol middle_A1.mol 3 1 X 1.54 109.5 180 109.5 180 60 3 2 1 3 2 3\r\n"
                             "middle_A1.mol tail_A1.mol 3 1 1 1.54 109.5 180 109.5 180 60 3 2 1 3 2 3";
    const arcl list = ReadList(text);
    ASSERT_EQ(list.count, 2);
    ASSERT_EQ(list.records.size(), 2u);
    const rootcl& first = list.records[0];
    EXPECT_EQ(first.headName, "head_A1.mol");
    EXPECT_EQ(first.tailName, "middle_A1.mol");
    EXPECT_EQ(first.headAtom, 3);
    EXPECT_EQ(first.tailAtom, 1);
    // Kind 2 is stored padded to two characters, while the X of the second line is stored as an
    // empty kind.
    EXPECT_EQ(first.kind, "2 ");
    EXPECT_DOUBLE_EQ(first.value[1], 109.5);
    EXPECT_EQ(first.ref[5], 3);
    EXPECT_EQ(list.records[1].kind, "");

    rootcl found;
    // The match is the second record, yet the result is 0: it reports success and is no index. The
    // record itself comes back through found.
    EXPECT_EQ(list.Find("middle_A1.mol", "middle_A1.mol", found), 0);
    EXPECT_EQ(found.kind, "");
    // Names are compared with their case, for the head here and for the tail in the next check.
    EXPECT_EQ(list.Find("HEAD_A1.mol", "middle_A1.mol", found), kNoConnectionRecord);
    EXPECT_EQ(list.Find("head_A1.mol", "Middle_A1.mol", found), kNoConnectionRecord);
    EXPECT_EQ(list.Find("middle_A1.mol", "tail_A1.mol", found), kNoConnectionRecord);
}

TEST(ConnectionListTest, FirstMatchWinsAndUnreadableRecordsMatchNothing)
{
    const std::string a = "h.mol t.mol 1 1 1 1 2 3 4 5 6 1 1 1 1 1 1\n";
    const std::string b = "h.mol t.mol 2 2 2 1 2 3 4 5 6 1 1 1 1 1 1\n";
    // The word "one" stands where the tail atom's number belongs, so reading fails in the middle
    // of the list.
    const std::string broken = "x.mol y.mol 1 one 1 1 2 3 4 5 6 1 1 1 1 1 1\n";
    const std::string longName = std::string(300, 'n') + " t.mol 1 1 1 1 2 3 4 5 6 1 1 1 1 1 1\n";
    rootcl found;
    // Both lines name the same pair; head atom 1 shows that the record came from a and not from b,
    // which has 2.
    EXPECT_EQ(ReadList(a + b).Find("h.mol", "t.mol", found), 0);
    EXPECT_EQ(found.headAtom, 1);

    // The count stays 3 because lines are counted before they are parsed. Reading stops at the
    // second line, so the third record keeps its empty name although its text is well formed.
    const arcl afterBroken = ReadList(a + broken + b);
    EXPECT_EQ(afterBroken.count, 3);
    EXPECT_EQ(afterBroken.Find("x.mol", "y.mol", found), kNoConnectionRecord);
    EXPECT_EQ(afterBroken.records[2].headName, "") << "records after an unreadable one are not trusted";

    // A name of 300 characters is cut to kConnectionNameLength and does not spoil the record.
    const arcl cut = ReadList(longName);
    EXPECT_EQ(cut.records[0].headName, std::string(kConnectionNameLength, 'n'));
}

TEST(RotatableBondTest, SetReadsEntriesAndRefusesWhatItCannotHold)
{
    // The first entry ends in CR LF and the second in LF, so the carriage return must not become
    // part of the type B.
    std::istringstream good("2\n 5 6 B\r\n 7 8 S\n");
    arrb set;
    ASSERT_TRUE(set.ReadCount(good));
    set.Allocate();
    ASSERT_TRUE(set.Read(good));
    ASSERT_EQ(set.entries.size(), 2u);
    EXPECT_EQ(set.entries[1].a, 7);
    EXPECT_EQ(set.entries[1].b, 8);
    EXPECT_EQ(set.entries[1].type, "S");

    // In order: no text, a negative count, a count that is no number, a count far beyond the
    // single entry that follows, a type of two characters, and a second entry without its type.
    for (const char* text : {"", "-1\n", "x\n", "2000000000\n1 2 B\n", "1\n1 2 BX\n", "2\n1 2 B\n3 4\n"}) {
        std::istringstream in(text);
        arrb bad;
        // The && keeps a refused count from reaching Allocate. The comma operator runs Allocate
        // for its effect and passes on the result of Read, so either step may refuse the text.
        const bool read = bad.ReadCount(in) && (bad.Allocate(), bad.Read(in));
        EXPECT_FALSE(read) << text;
    }
}

TEST(RotatableBondTest, ListIsWrittenColumnForColumn)
{
    std::ostringstream out;
    // The count takes four columns and the atom numbers five; the type stands after a single
    // space. Zeros are written as numbers, not left blank.
    WriteRotatableBondList(out, {{3, 11, "B", 19, 18}, {15, 16, "S", 0, 0}});
    EXPECT_EQ(out.str(), "   2\n    3   11 B   19   18\n   15   16 S    0    0\n");
}

TEST(BuilderFilesTest, FoldersEndWithEitherSeparatorAndJoinWithSlash)
{
    // A trailing slash or backslash gives way to one slash, and a missing one is added. An empty
    // folder adds none, as that would turn a relative path into one from the root.
    const struct {
        const char* folder;
        const char* joined;
    } cases[] = {
        {"/data/poly/", "/data/poly/rblist/x.dat"},
        {"/data/poly\\", "/data/poly/rblist/x.dat"},
        {"/data/poly", "/data/poly/rblist/x.dat"},
        {"", "rblist/x.dat"},
        {"/", "/rblist/x.dat"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinPath(c.folder, "rblist/x.dat"), c.joined) << c.folder;
    // The dot in the folder b.c must not be taken for the start of the extension.
    EXPECT_EQ(FileStem("/a/b.c/core.mol"), "core");
    EXPECT_EQ(FileStem("dendron"), "dendron");

    std::string text;
    // The zero must lie within the given size. What follows it, here x, is ignored; three
    // characters without a zero are refused rather than read past the end.
    const char terminated[4] = {'a', 'b', 0, 'x'};
    const char open[3] = {'a', 'b', 'c'};
    EXPECT_TRUE(ReadHostText(terminated, sizeof terminated, text));
    EXPECT_EQ(text, "ab");
    EXPECT_FALSE(ReadHostText(open, sizeof open, text));
}

// A builder input that is no regular file is refused at once: a FIFO is
// never waited on, a device never read.
TEST(BuilderFilesTest, InputsOpenOnlyAsRegularFiles)
{
    testing_support::TempEnvironment env;
    const auto specials = testing_support::MakeSpecialFiles(env.Path("special"), "core.mol");
    for (const auto& f : specials) {
        std::ifstream in;
        // Opening a FIFO for reading normally blocks until a writer comes, so the attempt runs
        // under a limit of three seconds and a hang shows up as a failed expectation.
        EXPECT_TRUE(testing_support::FinishesWithin([&] { EXPECT_FALSE(OpenInput(in, f.path)); }, 3.0, specials))
            << f.label;
    }
    // The counterpart: a regular file still opens, so refusing everything would not pass.
    std::ifstream in;
    EXPECT_TRUE(OpenInput(in, env.WriteFile("core.mol", "1\n")));
}

TEST(BuilderFilesTest, AFileReplacesItsTargetOnlyWhenCommitted)
{
    testing_support::TempEnvironment env;
    const std::string target = env.WriteFile("out/chain.mol", "old\n");
    {
        // The inner scope destroys the file without Commit, so the half-written text must never
        // reach the target.
        AtomicFile dropped(target);
        ASSERT_TRUE(dropped.Open());
        dropped.Stream() << "half";
    }
    EXPECT_EQ(testing_support::TempEnvironment::ReadFile(target), "old\n");
    AtomicFile kept(target);
    ASSERT_TRUE(kept.Open());
    kept.Stream() << "new\n";
    // Before Commit a reader of the target still sees the old text, although the new text is
    // already in the stream.
    EXPECT_EQ(testing_support::TempEnvironment::ReadFile(target), "old\n");
    ASSERT_TRUE(kept.Commit());
    EXPECT_EQ(testing_support::TempEnvironment::ReadFile(target), "new\n");
    int files = 0;
    // Counted after one dropped and one committed write, so a leftover from either would make the
    // number larger than 1.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(env.Path("out")))
        ++files;
    EXPECT_EQ(files, 1) << "no temporary file is left behind";

    // The folder does not exist, so Open fails; Commit after a failed Open must report failure
    // too.
    AtomicFile nowhere(env.Path("missing/chain.mol"));
    EXPECT_FALSE(nowhere.Open());
    EXPECT_FALSE(nowhere.Commit());
}

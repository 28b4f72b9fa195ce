// Curvist's result document, and what it decides from names and switches.
#include "ResultFixture.h"
#include "curvist/ResultDoc.h"
#include "curvist/ResultKinds.h"
#include "testing/SpecialFiles.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace velt::curvist;

TEST(CurvistDoc, ReadsAPairFileIntoTheCurrentSlot)
{
    testing_support::TempEnvironment env;
    const std::string par = curvist_test::WritePar(env.Path("argon.par"), 1, 0, 3);
    CSelfDriftDoc doc;
    std::string error;
    ASSERT_TRUE(doc.Load(par, error)) << error;
    const auto& c = doc.Result(1)->Curves();
    EXPECT_EQ(2, c.curves);
    EXPECT_EQ(3, c.rows);
    EXPECT_EQ(2, doc.CurveTotal(1));
    EXPECT_EQ(0, doc.CurveTotal(2));
    // Index 2 is the last of the three rows; curve 1 is the second one, titled total.
    EXPECT_DOUBLE_EQ(0.2, c.first.x[2]);
    EXPECT_DOUBLE_EQ(2.002, c.first.y[1][2]);
    EXPECT_EQ("total", c.first.titles[1]);

    // Slot 2 takes an .MSD file as mean square displacement; slot 1 stays.
    const std::string msd = curvist_test::WriteMsd(env.Path("walk.MSD"), 2, 1, 4);
    // Load fills the current slot, so the slot has to be chosen first.
    doc.SetCurrent(2);
    ASSERT_TRUE(doc.Load(msd, error)) << error;
    EXPECT_EQ(2, doc.Result(2)->Curves().curves);
    EXPECT_EQ(1, doc.Result(2)->Curves().secondCurves);
    // Both curve groups count towards the total, 2 and 1 making 3.
    EXPECT_EQ(3, doc.CurveTotal(2));
    EXPECT_EQ(2, doc.CurveTotal(1));
    EXPECT_EQ(par, doc.GetSubDoc(1)->path);

    // The same file named .msd2 is not read as one: its header differs.
    const std::string msd2 = env.Path("walk.msd2");
    std::filesystem::copy_file(msd, msd2);
    doc.SetCurrent(1);
    // Passes if the file is refused, and also if it is read without a second group of one curve.
    // Slot 1 may hold something else after this.
    EXPECT_FALSE(doc.Load(msd2, error) && doc.Result(1)->Curves().secondCurves == 1);
}

// A file shorter than its counts (or one that cannot be opened) is refused
// with its name, and the slot keeps what it held.
TEST(CurvistDoc, AFileItsCountsCannotBeReadIsRefused)
{
    testing_support::TempEnvironment env;
    const std::string par = curvist_test::WritePar(env.Path("argon.par"), 1, 0, 3);
    std::ifstream in(par, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string cut = env.Path("cut.par");
    // Taking 20 bytes off the end leaves the head whole, so its counts ask for more than the file
    // still holds.
    std::ofstream(cut, std::ios::binary) << text.substr(0, text.size() - 20);
    CSelfDriftDoc doc;
    std::string error;
    // A good file goes in first, so that the refusals below have something to leave in place.
    ASSERT_TRUE(doc.Load(par, error));
    for (const std::string& bad : {cut, env.Path("missing.par")}) {
        // Cleared so that the name found below comes from this refusal and not from the one
        // before.
        error.clear();
        EXPECT_FALSE(doc.Load(bad, error));
        EXPECT_NE(std::string::npos, error.find(bad)) << error;
        EXPECT_EQ(1, doc.IsLoaded(1));
        EXPECT_EQ(par, doc.GetSubDoc(1)->path);
        EXPECT_EQ(2, doc.CurveTotal(1));
    }
}

// A result file that is no regular file is refused at once, saying what
// stands in its place; nothing waits on a FIFO or reads a device.
TEST(CurvistDoc, ASpecialFileInPlaceOfAResultIsNamedAtOnce)
{
    testing_support::TempEnvironment env;
    const auto files = testing_support::MakeSpecialFiles(env.Path("special"), "argon.par");
    for (const auto& f : files) {
        // Each file gets a new document, so a loaded flag of 0 at the end cannot depend on an
        // earlier file.
        CSelfDriftDoc doc;
        std::string error;
        // The refusal is checked inside the timed call, so a load that hangs fails the test
        // instead of stopping the run. The message is compared afterwards.
        EXPECT_TRUE(testing_support::FinishesWithin([&] { EXPECT_FALSE(doc.Load(f.path, error)); }, 3.0, files))
            << f.label;
        EXPECT_EQ(error, "The file " + f.path + " cannot be opened: " + f.cause + ".");
        EXPECT_EQ(0, doc.IsLoaded(1));
    }
}

TEST(CurvistNames, KindsOfResultPaths)
{
    // a.PAR shows that case does not matter and a.msd2 that the whole ending must match; an empty
    // path has no kind.
    const std::pair<const char*, int> kinds[] = {{"a.msd", 1}, {"a.PAR", 2}, {"a.rin", 3}, {"a.xin", 4},
                                                 {"a.nin", 5}, {"a.vcf", 6}, {"a.vsd", 7}, {"a.sff", 8},
                                                 {"a.dst", 9}, {"a.vsc", 10}, {"a.rcf", 11}, {"a.rsd", 12},
                                                 {"a.msd2", 0}, {"", 0}};
    for (const auto& [path, kind] : kinds)
        EXPECT_EQ(kind, ResultKind(path)) << path;
}

TEST(CurvistNames, TheSwitchSetsTheFilterOnlyAlone)
{
    const FileFilter all = AllResultsFilter();
    struct Case {
        std::vector<std::string> args;
        std::string filter;
        std::string file;
    };
    // An empty argument does not count, so a switch after it still stands alone. In capitals or
    // with a trailing blank it is no known switch, and its dash keeps it from being taken as a
    // file. Beside a file the switch has no effect.
    const Case cases[] = {
        {{"-qlpair"}, "PAR/RIN Files (*.par,*.rin)", ""},
        {{"", "-qlpair"}, "PAR/RIN Files (*.par,*.rin)", ""},
        {{"-qldrift"}, "MSD Files (*.msd)", ""},
        {{"-qldst"}, "Distance Files (*.dst)", ""},
        {{"-QLPAIR"}, all.text, ""},
        {{"-qlpair "}, all.text, ""},
        {{"/home/u/run.par", "-qlpair"}, all.text, "/home/u/run.par"},
        {{"", "/home/u/run.par"}, all.text, "/home/u/run.par"},
        {{"run.par"}, all.text, "run.par"},
        {{}, all.text, ""},
    };
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(c.args);
        // The last case has no arguments, and back() must not be called on an empty vector.
        EXPECT_EQ(c.filter, line.filter.text) << (c.args.empty() ? "" : c.args.back());
        EXPECT_EQ(c.file, line.file);
    }
    EXPECT_EQ("*.par;*.rin", ParseCommandLine({"-qlpair"}).filter.pattern);
}

TEST(CurvistNames, FilterFollowsTheLoadedKind)
{
    FileFilter f = AllResultsFilter();
    ASSERT_TRUE(FilterForLoaded("/x/a.MSD", f));
    // The text for a loaded .msd differs from the one its switch sets, which is MSD Files.
    EXPECT_EQ("DIF Files (*.msd)", f.text);
    ASSERT_TRUE(FilterForLoaded("/x/a.rin", f));
    EXPECT_EQ("*.par;*.rin", f.pattern);
    // f still holds the filter set for the .rin above, so an unchanged pattern shows that these
    // endings write nothing into it.
    for (const char* keep : {"/x/a.vsc", "/x/a.rcf", "/x/a.rsd", "/x/a.txt"}) {
        EXPECT_FALSE(FilterForLoaded(keep, f)) << keep;
        EXPECT_EQ("*.par;*.rin", f.pattern);
    }
}

TEST(CurvistNames, TemplateFilterAndTypeMatching)
{
    EXPECT_EQ(".msd", TemplateFilterField(".msd"));
    // The first part gets no star, since MatchDocType compares that part as it stands.
    EXPECT_EQ(".par;*.rin", TemplateFilterField(".par;.rin"));
    EXPECT_EQ(".a;*.b;*.c", TemplateFilterField(".a;.b;.c"));
    const std::string field = TemplateFilterField(".msd;.par;.rin");
    // An equal path is settled before the ending is looked at. That comparison minds case, so
    // A.PAR beside a.par is another file, yet its ending still matches.
    EXPECT_EQ(Match::AlreadyOpen, MatchDocType("/x/a.par", "/x/a.par", field));
    EXPECT_EQ(Match::AttemptNative, MatchDocType("/x/A.PAR", "/x/a.par", field));
    EXPECT_EQ(Match::AttemptNative, MatchDocType("/x/a.msd", "", field));
    EXPECT_EQ(Match::AttemptNative, MatchDocType("/x/a.rin", "", field));
    EXPECT_EQ(Match::AttemptForeign, MatchDocType("/x/a.vcf", "", field));
    // With an empty field no ending can match.
    EXPECT_EQ(Match::AttemptForeign, MatchDocType("/x/a.vcf", "", ""));
    // A field without a semicolon is compared whole, again without regard to case.
    EXPECT_EQ(Match::AttemptNative, MatchDocType("/x/a.MSD", "", ".msd"));
}

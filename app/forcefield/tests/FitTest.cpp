// The fit of potential parameters: the simplex on its own with merits by
// point name, the trial values of pair terms, and whole fits whose points
// run on the stand-in engine.
#include "FitStandIn.h"
#include "FfTestSupport.h"
#include "VeltForcefield/FitError.h"
#include "VeltForcefield/FitMerit.h"
#include "VeltForcefield/FitRun.h"
#include "VeltForcefield/FitSimplex.h"
#include "VeltForcefield/PotLibFile.h"
#include "platform/File.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <regex>

using namespace velt::ff;
using namespace velt::doc;
using namespace fit_test;
namespace fs = std::filesystem;

namespace {

// The outcome of the read isn't checked here; a caller notices an unreadable log by its own
// searches in the text.
std::string ReadText(const std::string& path)
{
    std::string text;
    platform::ReadWholeFile(path, text);
    return text;
}

// Merits by point name; every evaluation is recorded with the cell texts
// of the two variables.
struct NamedMerits : FitPointEvaluator {
    // Must point to the setup the search works on before the first point, because EvaluatePoint
    // reads the trial cells through it.
    FitSetup* setup = nullptr;
    std::function<float(const std::string&)> merit;
    std::vector<std::string> names;
    std::vector<std::pair<std::string, std::string>> cells;
    // The simplex has already written the trial values into the setup when it calls this, so cells
    // 2 and 4 of row 0 show the point being tried. Name and cells are stored before merit is
    // called; a merit that throws still leaves its point at the end of names, which the expansion
    // test relies on.
    float EvaluatePoint(const CString& name) override
    {
        names.push_back(name.str());
        cells.emplace_back(setup->parameters.Cell(0, 2).str(), setup->parameters.Cell(0, 4).str());
        return merit(name.str());
    }
};

// Drives FitSimplex without documents or engine runs. One row with two marked values gives two
// variables and so a first simplex of three vertices, evaluated under the names _2, _1 and _0. A
// test supplies merit and then calls Search.
class FitSimplexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Columns 0 and 1 name the pair, then value and flag alternate: the values stand in
        // columns 2 and 4, their flags in 3 and 5. The "O" flags make both values variables, and
        // lastColumn is the index of the last flag.
        setup.parameters.rows = {{"AR,Ar", "AR,Ar", "2.000000e+00", "O", "3.000000e+00", "O"}};
        setup.lastColumn = 5;
        setup.stepPercent = 10.0;
        setup.hooks.writeLogBlock = [this](FitLogBlock b, std::string& t) { WriteCellsBlock(setup, b, t); };
        eval.setup = &setup;
        out = env.Path("out");
        fs::create_directories(out);
        log.Open((out + "/log.txt").c_str());
    }
    // Runs the search; the code it ended with (0: converged).
    int Search()
    {
        // The variables are collected anew from the current cells for each search. This happens
        // outside the try, so a wrong number of flags would escape as an exception and not be
        // taken for an ending of the search.
        FitSimplex simplex(setup, CollectVariables(setup), log, eval, out.c_str());
        try {
            simplex.Preprocess();
        } catch (const FitError& e) {
            // Closed on both ways out, so that the text is complete in the file before a test
            // reads it.
            log.Close();
            return e.code;
        }
        log.Close();
        return 0;
    }

    // Declared first and therefore destroyed last, after the log that writes into its folder.
    testing_support::TempEnvironment env;
    std::string out;
    FitSetup setup;
    FitLog log;
    NamedMerits eval;
};

TEST_F(FitSimplexTest, FirstSimplexScalesOneVariableAtATimeAndIsLoggedAsStated)
{
    // The map's at() throws for a name it doesn't hold, so a point the search shouldn't try fails
    // the test. The merit 0 at the reflection is what ends the search as converged.
    eval.merit = [](const std::string& name) {
        const std::map<std::string, float> m {{"_2", 3.0f}, {"_1", 2.0f}, {"_0", 1.0f}, {"1/reflection", 0.0f}};
        return m.at(name);
    };
    ASSERT_EQ(0, Search());
    EXPECT_EQ((std::vector<std::string> {"_2", "_1", "_0", "1/reflection"}), eval.names);
    ASSERT_EQ(4u, eval.cells.size());
    // The names count down while the vertices count up: _2 is vertex 0 with the starting values
    // (2.0, 3.0), _1 is vertex 1 with the first value raised by 10 percent, _0 is vertex 2 with
    // the second one raised. Vertex 0 has the worst merit; the midpoint of the others is (2.1,
    // 3.15), and twice that less (2.0, 3.0) gives the reflection (2.2, 3.3).
    EXPECT_EQ(std::make_pair(std::string("2.000000e+00"), std::string("3.000000e+00")), eval.cells[0]);
    EXPECT_EQ(std::make_pair(std::string("2.200000e+00"), std::string("3.000000e+00")), eval.cells[1]);
    EXPECT_EQ(std::make_pair(std::string("2.000000e+00"), std::string("3.300000e+00")), eval.cells[2]);
    // Reflection of the worst vertex (vertex 0) through the other two.
    EXPECT_EQ(std::make_pair(std::string("2.200000e+00"), std::string("3.300000e+00")), eval.cells[3]);
    // The evaluator creates no folders, so this one must come from the simplex itself.
    EXPECT_TRUE(fs::is_directory(out + "/iter1"));

    const std::string text = ReadText(out + "/log.txt");
    // These pieces are compared to the last blank. The log numbers the vertices from 1: "(3):1" is
    // vertex 2 with merit 1, and "(1):3" is vertex 0 with merit 3.
    for (const char* line : {
             "################################################################################\n"
             "#                             START PREPROCESSION                              #\n",
             ">>>>>>>>>>>>>>>>>>>>>>>>>>   1  st Preprocession  <<<<<<<<<<<<<<<<<<<<<<<<<<<<<<\n",
             ">>>>>>>>>>>>>>>>>>>>>>>>>>   2  nd Preprocession  <<<<<<<<<<<<<<<<<<<<<<<<<<<<<<\n",
             ">>>>>>>>>>>>>>>>>>>>>>>>>>   3  rd Preprocession  <<<<<<<<<<<<<<<<<<<<<<<<<<<<<<\n",
             "***           TOTAL MERIT FUNCTION : 3                    ***\n\n",
             "***  BEST, SECOND WORST, AND WORST MERIT FUNCTION LIST    ***\n"
             "Best Merit Function:        (3):1\n"
             "Second Worst Merit Function:(2):2\n"
             "Worst Merit Function:       (1):3\n\n",
             ">>>>>>>>>>>>>>>>>>>>>>>>> 1   st Simplex Optimization <<<<<<<<<<<<<<<<<<<<<<<<<<\n"
             "Current Best Merit Function:        (3):1\n",
             "Operation :        REFLECTION\n",
             "REFLECTION : Merit Function : 0              \n\n",
             "#                              END  OPTIMIZATION                               #\n",
         })
        EXPECT_NE(std::string::npos, text.find(line)) << line;
    // Measures the whole line around the banner text, from the character after the previous line
    // break to the next one. On a first line rfind gives npos, and adding 1 wraps to 0, which is
    // the right beginning.
    for (const std::string banner : {"START PREPROCESSION", "END  PREPROCESSION", "START OPTIMIZATION"}) {
        const size_t at = text.find(banner);
        ASSERT_NE(std::string::npos, at);
        const size_t begin = text.rfind('\n', at) + 1;
        EXPECT_EQ(80u, text.find('\n', at) - begin) << banner;
    }
}

// The merit is 100 less the sum of both values: 95, 94.8 and 94.7 at the vertices and 94.5 at the
// reflection (2.2, 3.3). The reflection beats the best vertex, so the search expands, and as
// larger values keep improving the merit, only maxExpansionSteps stops it.
TEST_F(FitSimplexTest, ExpansionStopsAfterTheSetNumberOfSteps)
{
    for (int steps : {3, 5}) {
        SCOPED_TRACE(steps);
        // A search leaves trial values in these cells, so each round has to start from the same
        // row again.
        setup.parameters.rows = {{"AR,Ar", "AR,Ar", "2.000000e+00", "O", "3.000000e+00", "O"}};
        setup.maxExpansionSteps = steps;
        eval.names.clear();
        // Better and better along the line away from the worst vertex.
        eval.merit = [this](const std::string& name) {
            // The merit stays far from 0 here, so the search wouldn't converge. Throwing at the
            // first point of the second iteration ends it once the expansion steps are complete,
            // and Search returns the thrown code.
            if (name == "2/reflection")
                throw FitError {kFitCancelled};
            return 100.0f - static_cast<float>(FitCellValue(setup.parameters.Cell(0, 2)) +
                                               FitCellValue(setup.parameters.Cell(0, 4)));
        };
        fs::remove_all(out + "/iter1");
        ASSERT_EQ(kFitCancelled, Search());
        std::vector<std::string> expected {"_2", "_1", "_0", "1/reflection"};
        for (int m = 1; m <= steps; ++m)
            expected.push_back("1/expansion" + std::to_string(m));
        expected.push_back("2/reflection");
        EXPECT_EQ(expected, eval.names);
    }
}

TEST_F(FitSimplexTest, ContractionShrinksTowardsTheBestVertex)
{
    // Reflection and smaller expansion both worse than the worst vertex.
    eval.merit = [](const std::string& name) {
        // The reflection with 9 and the smaller expansion with 8 are both worse than the worst
        // vertex with 3, which leaves contraction. Its first step gives 0.5, not yet 0, so a
        // second step follows, and that one's 0 ends the search.
        const std::map<std::string, float> m {{"_2", 3.0f},
                                              {"_1", 2.0f},
                                              {"_0", 1.0f},
                                              {"1/reflection", 9.0f},
                                              {"1/SmallerExpansion", 8.0f},
                                              {"1/Contraction/step0", 0.5f},
                                              {"1/Contraction/step1", 0.0f}};
        return m.at(name);
    };
    ASSERT_EQ(0, Search());
    EXPECT_EQ((std::vector<std::string> {"_2", "_1", "_0", "1/reflection", "1/SmallerExpansion", "1/Contraction/step0",
                                         "1/Contraction/step1"}),
              eval.names);
    EXPECT_TRUE(fs::is_directory(out + "/iter1/Contraction"));
    // Vertex 0 (2.0, 3.0) halfway to the best vertex 2 (2.0, 3.3).
    EXPECT_EQ(std::make_pair(std::string("2.000000e+00"), std::string("3.150000e+00")), eval.cells[5]);
}

// None of the maps holds a reflection, so a search that went on past the first simplex would throw
// from at() instead of returning a code. The cells aren't put back between the cases because the
// merits depend on the names alone.
TEST_F(FitSimplexTest, FirstSimplexEndings)
{
    struct Case {
        std::map<std::string, float> merits;
        int code;
    };
    // Ranking needs a best vertex distinct from the second worst. The last case has two equal
    // merits as well, but there the 0 of a starting vertex decides the code, which differs from
    // the 0 that Search returns for a converged search.
    const Case cases[] = {
        {{{"_2", 2.0f}, {"_1", 2.0f}, {"_0", 2.0f}}, kFitUnrankable}, // all alike
        {{{"_2", 1.0f}, {"_1", 1.0f}, {"_0", 2.0f}}, kFitUnrankable}, // best and second worst coincide
        {{{"_2", 2.0f}, {"_1", 0.0f}, {"_0", 2.0f}}, kFitFirstSimplexMet},
    };
    for (const Case& c : cases) {
        eval.merit = [&c](const std::string& name) { return c.merits.at(name); };
        EXPECT_EQ(c.code, Search());
    }
}

TEST(FitVariablesTest, TwoToTenFlaggedCellsParametersFirst)
{
    FitSetup setup;
    setup.lastColumn = 5;
    // Three cells count: "o" in row 0, "O" in row 1 and the charge's "O"; the flag is taken in
    // either case. The variables keep the column of the value and not of the flag, hence 4, 2 and
    // 2, with the charge after the parameters. stepPercent keeps its default, which arrives as the
    // fraction 0.1.
    setup.parameters.rows = {{"A,X", "A,X", "1", "F", "2", "o"}, {"B,Y", "B,Y", "3", "O", "4", "f"}};
    setup.charges.rows = {{"B", "Y", "0.1", "O"}};
    const FitVariables v = CollectVariables(setup);
    ASSERT_EQ(3, v.n);
    EXPECT_EQ(2, v.paramCount);
    EXPECT_EQ(1, v.chargeCount);
    EXPECT_EQ((std::vector<int> {0, 1, 0}), std::vector<int>(v.row, v.row + 3));
    EXPECT_EQ((std::vector<int> {4, 2, 2}), std::vector<int>(v.column, v.column + 3));
    EXPECT_DOUBLE_EQ(0.1, v.step);

    // These counts lie just outside the allowed 2 to 10, and at no flags at all. The extra row
    // marked "x" must not count: with one flagged row, counting it would make two variables and
    // nothing would be thrown.
    for (int flagged : {0, 1, 11}) {
        FitSetup s;
        s.lastColumn = 3;
        for (int i = 0; i < flagged; ++i)
            s.parameters.rows.push_back({"A,X", "A,X", "1", "O"});
        s.parameters.rows.push_back({"A,X", "A,X", "1", "x"});
        // EXPECT_THROW checks only the type, so the inner handler checks the code and throws the
        // same exception on.
        EXPECT_THROW(
            {
                try {
                    CollectVariables(s);
                } catch (const FitError& e) {
                    EXPECT_EQ(kFitVariableCount, e.code);
                    throw;
                }
            },
            FitError)
            << flagged;
    }
}

// FitTrialValues works parameter by parameter on an array that already holds values, and leaves an
// entry alone where it finds nothing usable. The start values 0.25 and 0.5 make such untouched
// entries visible.
TEST(FitPairValuesTest, UnlikePairsTakeTheGeometricMeanOnlyOfUsableLikeRows)
{
    const std::vector<CString> aa {"A,X", "A,X", "4.000000e+00", "F", "1.000000e+00", "F"};
    const std::vector<CString> bb {"B,Y", "B,Y", "9.000000e+00", "F", "-1.000000e+00", "F"};
    const std::vector<CString> ab {"A,X", "B,Y", "5.000000e+00", "F", "7.000000e+00", "F"};
    struct Case {
        const char* what;
        std::vector<std::vector<CString>> rows;
        FitPairSource source;
        double first, second;
    };
    // The pair's own row wins although both like rows are there: 5 and 7, not a mean. Without it
    // the first value is sqrt(4 × 9) = 6, while 1 × -1 has no real root, so the second stays 0.5
    // and the source reports the negative product. A single like row changes nothing.
    const Case cases[] = {
        {"own row", {aa, ab, bb}, FitPairSource::ownRow, 5.0, 7.0},
        {"both like rows, one product negative", {aa, bb}, FitPairSource::negativeProduct, 6.0, 0.5},
        {"one like row", {aa}, FitPairSource::missingRow, 0.25, 0.5},
        {"no row", {}, FitPairSource::missingRow, 0.25, 0.5},
    };
    for (const Case& c : cases) {
        FitCellList list;
        list.rows = c.rows;
        double values[2] = {0.25, 0.5};
        // The trailing blanks in "X  " must not keep the atom name from matching the rows.
        EXPECT_EQ(c.source, FitTrialValues(list, 2, "A", "X  ", "B", "Y", values)) << c.what;
        EXPECT_DOUBLE_EQ(c.first, values[0]) << c.what;
        EXPECT_DOUBLE_EQ(c.second, values[1]) << c.what;
    }
    FitCellList like;
    // The row "B,Y,extra" still counts as B,Y, so text after the second comma doesn't matter. The
    // geometric means are sqrt(4 × 9) = 6 and sqrt(1 × 4) = 2; with the combining rule passed
    // below, the second becomes (1 + 4) / 2 = 2.5 and the first stays 6.
    like.rows = {{"A,X", "A,X", "4", "F", "1", "F"}, {"B,Y,extra", "B,Y", "9", "F", "4", "F"}};
    double values[2] = {0.0, 0.0};
    EXPECT_EQ(FitPairSource::likeRows, FitTrialValues(like, 2, "A", "X", "B", "Y", values));
    EXPECT_DOUBLE_EQ(6.0, values[0]);
    EXPECT_DOUBLE_EQ(2.0, values[1]);
    // A row combined by the Lorentz-Berthelot rules: sigma's arithmetic mean.
    EXPECT_EQ(FitPairSource::likeRows,
              FitTrialValues(like, 2, "A", "X", "B", "Y", values, &CombiningRules()[1].means));
    EXPECT_DOUBLE_EQ(6.0, values[0]);
    EXPECT_DOUBLE_EQ(2.5, values[1]);
}

TEST(FitTextTest, NamesTimesAndCells)
{
    for (const char* name : {"Untitled", "\x96\xb3\x91\xe8", "\xe7\x84\xa1\xe9\xa1\x8c"})
        EXPECT_TRUE(IsUntitledInputName(name)) << name;
    // The whole name has to match, including its case.
    for (const char* name : {"untitled", "Untitled2", "argon"})
        EXPECT_FALSE(IsUntitledInputName(name)) << name;
    EXPECT_TRUE(std::regex_match(FitLogTime(1765800000),
                                 std::regex(R"(\d{4}/\d\d/\d\d/\((Mon|Tues|Wednes|Thurs|Fri|Satur|Sun)day\) (AM|PM) )"
                                            R"((0\d|1[0-2]):\d\d:\d\d)")))
        << FitLogTime(1765800000);
    // Cells, the log and its times are the same under a comma locale.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // setlocale returns null and changes nothing if the locale isn't installed; the flag is
    // checked after the old locale is back. The checks in between are EXPECTs on purpose: a
    // failing ASSERT would return from the test and leave the comma locale to the tests after it.
    const bool comma = std::setlocale(LC_ALL, "de_DE.utf8") != nullptr;
    // Under a comma locale the C library's own conversions would write "2,5" and stop reading
    // "1.5x" at the point, giving 1. FitCellValue takes the leading number and gives 0 where there
    // is none; FitLeft pads with blanks to the width.
    EXPECT_EQ(CString("2.200000e+00"), FitCellText(2.2f));
    EXPECT_EQ("10 ", FitLeft(FitNumber(10.0), 3));
    EXPECT_EQ("2.5", FitNumber(2.5f));
    EXPECT_DOUBLE_EQ(0.0, FitCellValue("abc"));
    EXPECT_DOUBLE_EQ(1.5, FitCellValue("1.5x"));
    EXPECT_NE(std::string::npos, FitLogTime(1765800000).find("day) "));
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_TRUE(comma) << "no de_DE.utf8 locale: the comma locale was not tried";
}

// Whole fits of argon documents on the stand-in engine.
class FitRunTest : public ff_test::PotLibRootsTest {
protected:
    void SetUp() override
    {
        PotLibRootsTest::SetUp();
        velt::db::KesEnv::SetDir(5, ff_test::kShippedPotLib.c_str());
        // Records the string numbers and answers OK, so that no box waits for a user and a test
        // can tell which messages came up.
        previous = platform::SetMessageBoxHandler([this](const platform::MessageBoxRequest& r) {
            boxes.push_back(r.stringId);
            return IDOK;
        });
        work = env.Path("work");
        fs::create_directories(work);
        setup.doc = &doc;
        setup.workFolder = work.c_str();
        setup.properties.density = true;
        // The merit is 0 between 1.9 and 2.1 g/cm³. With a volume of atoms × sigma³, argon's 39.95
        // u per atom gives about 66.3 / sigma³, so a density of 2.0 needs a mean sigma near 3.21.
        setup.properties.densityTarget = 2.0;
        setup.properties.densityPercent = 5.0;
        setup.hooks.addListLine = [this](const CString& line) { list.push_back(line.str()); };
        setup.hooks.clearList = [this] { list.clear(); };
        setup.hooks.writeLogBlock = [this](FitLogBlock b, std::string& t) { WriteCellsBlock(setup, b, t); };
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it must be gone before the fixture is destroyed.
        platform::SetMessageBoxHandler(previous);
        PotLibRootsTest::TearDown();
    }
    // Two molecule types of argon, A and B; the sigmas of both like-pair
    // rows are the variables, the top row's starting at 2.0.
    void TwoTypes()
    {
        // Eight atoms in all, four of each type. Columns 4 and 5 hold the second parameter, sigma,
        // and its flag; row 1 keeps the value the page filled in, so the two variables start
        // apart.
        MakeArgonDoc(doc, {"A", "B"}, 4, 12.0, env.Path("docs"), "argon");
        FillLikePairRows(doc, setup);
        ASSERT_EQ(2, setup.parameters.RowCount());
        setup.parameters.SetCell(0, 4, "2.000000e+00");
        setup.parameters.SetCell(0, 5, "O");
        setup.parameters.SetCell(1, 5, "O");
    }
    // The fit names its folder after the document, inside the work folder; its log is argon.txt in
    // there.
    std::string Out() const { return work + "/argon"; }

    CZepDoc doc;
    FitSetup setup;
    // Its own member runs counts the points that were handed to the engine, which shows whether a
    // fit got that far.
    InProcessRunService runs {&StandInEngineMain, ff_test::kShippedPotLib};
    DensityMerit merit;
    std::vector<UINT> boxes;
    std::vector<std::string> list;
    std::string work;
    platform::MessageBoxHandler previous;
};

// Every way a fit ends before its first trial point leaves the work folder
// as it was, so that the corrected run is not refused for the folder; a
// fit that ran a point keeps its folder, and a repeated run is refused.
TEST_F(FitRunTest, AFitEndedBeforeItsFirstPointWritesNothing)
{
    {
        // A document that was never saved has no name to give the output folder.
        CZepDoc untitled;
        setup.doc = &untitled;
        FitRun run(setup, runs, merit);
        EXPECT_FALSE(run.Run());
        EXPECT_EQ(kFitUntitled, run.LastCode());
        EXPECT_EQ(710u, FitMessageId(run.LastCode()));
        EXPECT_TRUE(fs::is_empty(work));
    }
    // The untitled document ended with its block, so the pointer has to be set back before the
    // setup is used again.
    setup.doc = &doc;
    TwoTypes();
    // Ordered comparisons with a NaN are false, so a test such as "value < 0" alone would let it
    // through; the cases below expect the property page's code instead.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        std::function<void(FitSetup&)> set;
        int code;
    } cases[] = {
        {"one value marked", [](FitSetup& s) { s.parameters.SetCell(1, 5, "F"); }, kFitVariableCount},
        {"no target", [](FitSetup& s) { s.properties.density = false; }, kFitNoTarget},
        {"a target that is no number",
         [nan](FitSetup& s) {
             s.properties.viscosity = true;
             s.properties.viscosityTarget = nan;
         },
         kFitPropertyPage},
        {"an accuracy that is no number", [nan](FitSetup& s) { s.properties.densityPercent = nan; }, kFitPropertyPage},
        {"stopped before the first point", [](FitSetup& s) { s.hooks.cancelRequested = [] { return true; }; },
         kFitCancelled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case must differ from a valid setup in one thing only. The copy includes the hooks,
        // so the cancel that answers true at once is undone as well.
        const FitSetup kept = setup;
        c.set(setup);
        FitRun run(setup, runs, merit);
        EXPECT_FALSE(run.Run());
        EXPECT_EQ(c.code, run.LastCode());
        setup = kept;
        EXPECT_TRUE(fs::is_empty(work)) << "the fit left its folder behind";
    }
    EXPECT_EQ(0, runs.runs);

    int asked = 0;
    // The question comes before each point: the first answer is no, so one point runs, and the
    // second ends the fit. The second fit would get yes at once, so its kFitFolderExists also
    // shows that the folder is checked before the cancel is asked.
    setup.hooks.cancelRequested = [&] { return ++asked > 1; };
    FitRun first(setup, runs, merit);
    EXPECT_FALSE(first.Run());
    EXPECT_EQ(kFitCancelled, first.LastCode());
    EXPECT_EQ(1, runs.runs) << "the corrected fit ran its first point";
    EXPECT_TRUE(fs::exists(Out() + "/argon.txt"));
    FitRun second(setup, runs, merit);
    EXPECT_FALSE(second.Run());
    EXPECT_EQ(kFitFolderExists, second.LastCode());
    EXPECT_TRUE(fs::exists(Out() + "/argon.txt")) << "the earlier fit's folder stays";
    // The tool shows the messages of the codes; the run shows none.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FitRunTest, OneOrElevenFlaggedValuesEndBeforeAnyRun)
{
    TwoTypes();
    for (int flagged : {1, 11}) {
        // TwoTypes flags two sigmas. For 1 the second flag is taken away and the charge loop,
        // bounded by -1, adds nothing; for 11 both stay and nine flagged charges join them, since
        // parameters and charges share one limit.
        setup.parameters.SetCell(1, 5, flagged == 1 ? "F" : "O");
        setup.charges.rows.clear();
        for (int i = 0; i < flagged - 2; ++i)
            setup.charges.rows.push_back({"A", "Ar", "0.000000", "O"});
        // An existing output folder would end the fit with another code; remove_all does nothing
        // when there is none.
        fs::remove_all(Out());
        FitRun run(setup, runs, merit);
        EXPECT_FALSE(run.Run());
        EXPECT_EQ(kFitVariableCount, run.LastCode());
        EXPECT_EQ(714u, FitMessageId(run.LastCode()));
    }
    EXPECT_EQ(0, runs.runs);
}

// The tool's own merit: the properties of each point's trajectory, written
// to the log, until the density lies within its accuracy.
TEST_F(FitRunTest, TheTrajectoryMeritDrivesAFitToItsDensity)
{
    TwoTypes();
    TrajectoryMerit trajectory;
    FitRun run(setup, runs, trajectory);
    ASSERT_TRUE(run.Run()) << run.LastCode();
    EXPECT_TRUE(boxes.empty());
    const std::string log = ReadText(Out() + "/argon.txt");
    EXPECT_NE(std::string::npos, log.find("CURRENT PHYSICAL PROPERTY AND MERIT FUNCTION"));
    // After a converged fit PointFolder is the folder of the last point, so this reads the density
    // of the accepted trajectory, independently of the merit that accepted it.
    const double rho = SimDensity(run.PointFolder().str() + "/argon.sim");
    EXPECT_NEAR(2.0, rho, 2.0 * 0.05);
}

// A property the point's run cannot give is no number; its log line says
// it is not available, and the reason follows, never "nan".
TEST_F(FitRunTest, ALogLineOfAPropertyThatIsNoNumberSaysItIsNotAvailable)
{
    TwoTypes();
    // The density stays a target from SetUp, so the viscosity is an additional one; that it can't
    // be had ends the fit rather than being left out of the merit.
    setup.properties.viscosity = true;
    setup.properties.viscosityTarget = 1.0;
    setup.properties.viscosityPercent = 5.0;
    TrajectoryMerit trajectory;
    FitRun run(setup, runs, trajectory);
    EXPECT_FALSE(run.Run());
    EXPECT_EQ(kFitInvalidProperty, run.LastCode());
    const std::string log = ReadText(Out() + "/argon.txt");
    EXPECT_NE(std::string::npos, log.find("Shear Viscosity:            not available\n")) << log;
    EXPECT_EQ(std::string::npos, log.find("nan")) << log;
}

TEST_F(FitRunTest, TwoVariableFitOnTheStandInEngineConverges)
{
    TwoTypes();
    FitRun run(setup, runs, merit);
    ASSERT_TRUE(run.Run()) << run.LastCode();
    EXPECT_TRUE(boxes.empty());

    // A point's folder is "iter" followed by its name: _2 becomes iter_2, and 1/reflection becomes
    // iter1/reflection.
    for (const char* point : {"iter_2", "iter_1", "iter_0", "iter1/reflection"}) {
        const std::string folder = Out() + "/" + point;
        SCOPED_TRACE(folder);
        EXPECT_TRUE(fs::exists(folder + "/argon.zep"));
        EXPECT_TRUE(fs::exists(folder + "/argon.sim"));
        for (const char* file : {"A.ppf", "B.ppf", "A_B.ppf"}) {
            PotLibFile ppf;
            ASSERT_TRUE(ppf.Read((folder + "/" + file).c_str())) << file;
            EXPECT_EQ(100, ppf.headerExtra);
            EXPECT_EQ(0, ppf.bondCount);
            EXPECT_EQ(2, ppf.paramCount);
            for (const PotLibRecord& r : ppf.records)
                for (double v : r.params)
                    EXPECT_TRUE(std::isfinite(v)) << file;
        }
    }
    // The top row is type B (the page lists the terms in reverse): vertex 1
    // has its sigma at 2.2, the unlike pair the geometric mean with A's 3.4.
    PotLibFile b, ab;
    ASSERT_TRUE(b.Read((Out() + "/iter_1/B.ppf").c_str()));
    ASSERT_TRUE(ab.Read((Out() + "/iter_1/A_B.ppf").c_str()));
    ASSERT_EQ(1u, b.records.size());
    EXPECT_DOUBLE_EQ(2.2, b.records[0].params[1]);
    ASSERT_FALSE(ab.records.empty());
    // sqrt(2.2 × 3.4) is about 2.735; the tolerance allows for the digits lost when the value is
    // written as text.
    EXPECT_NEAR(std::sqrt(2.2 * 3.4), ab.records[0].params[1], 1e-5); // as the file writes it

    const std::string log = ReadText(Out() + "/argon.txt");
    // A position of 0 means that the log starts with this heading.
    EXPECT_EQ(0u, log.find(std::string(80, '#') + "\n"
                           "#                     POTENTIAL PARAMETER TOOL LOG FILE                        #\n" +
                           std::string(80, '#') + "\n\nSTART TIME            : "));
    EXPECT_NE(std::string::npos, log.find("INPUT FILE NAME       : argon\nOUTPUT FOLDER PATH    : " + Out() +
                                          "\n\nCRITERIA TO GENERATE THE FIRST POINTS OF THE SIMPLEX: 10  [%]\n\n"));
    EXPECT_NE(std::string::npos, log.find("2.200000e+00"));
    EXPECT_NE(std::string::npos,
              log.find(">>>>>>>>>>>>>>>>>>>>>>>>>>   1  st Preprocession  <<<<<<<<<<<<<<<<<<<<<<<<<<<<<<\n"));
    EXPECT_NE(std::string::npos, log.find("***                OUTPUT FILE FOLDER PATH                ***\n" + Out() +
                                          "/iter_2\n\n"));
    EXPECT_NE(std::string::npos, log.find("Pair A,Ar - B,Ar: geometric mean of the like pairs\n"));
    const size_t end = log.find("END TIME         \x81\x40\x81\x40   : ");
    ASSERT_NE(std::string::npos, end);
    EXPECT_EQ('\n', log.back());
    // True only if the first line break after END TIME is the last character of the log: the
    // conditional then yields npos, which matches, and otherwise 0, which doesn't. Nothing may
    // follow the end time.
    EXPECT_EQ(std::string::npos, log.find('\n', end) + 1 == log.size() ? std::string::npos : 0u);

    // The closing lines are the tool's, written once after the run.
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.end(), std::find(list.begin(), list.end(), "Optimaized ppf, zep, and sim file Path:"));
    EXPECT_EQ(run.PointFolder().str(), merit.folders.back());
    EXPECT_NEAR(2.0, merit.densities.back(), 0.1);
}

TEST_F(FitRunTest, CancelEndsBeforeTheNextPointWithTheInterruptionLines)
{
    TwoTypes();
    int asked = 0;
    // Two answers of no let iter_2 and iter_1 run; the third question ends the fit before iter_0
    // gets a folder, so PointFolder still names the last point that ran.
    setup.hooks.cancelRequested = [&] { return ++asked > 2; };
    FitRun run(setup, runs, merit);
    EXPECT_FALSE(run.Run());
    EXPECT_EQ(kFitCancelled, run.LastCode());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(2, runs.runs);
    EXPECT_FALSE(fs::exists(Out() + "/iter_0"));
    EXPECT_EQ(Out() + "/iter_1", run.PointFolder().str());
    EXPECT_EQ(list.end(), std::find(list.begin(), list.end(), "Operation Interrupted"));
    EXPECT_EQ(std::string::npos, ReadText(Out() + "/argon.txt").find("END TIME"));
}

// Each way a point's run comes to nothing ends the fit as failed, its log
// saying why in the engine's words; a cancel the user asked for while the
// point was saved or run ends it as cancelled, never as failed.
TEST_F(FitRunTest, APointCountsAsRunOnlyAfterANormalEnd)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::vector<UINT> boxes;
        std::string logged;
    };
    // Static, so that the case lambdas can use both engines without capturing them; having no
    // captures themselves, they convert to the plain function pointers that the run service takes.
    static int (*const silent)(const char*, int) = [](const char*, int) { return 0; };
    static int (*const failing)(const char*, int) = [](const char* name, int length) {
        // The name comes with its length, so it is cut by that and not by a terminating zero. The
        // temporary stream is closed at the end of the statement, before the engine returns. The
        // log must quote the last line that isn't blank, "The cell is too small."
        std::ofstream(std::string(name, static_cast<size_t>(length)) + ".err") << "First line.\nThe cell is too small.\n\n";
        return 1;
    };
    std::function<void(const CString&)> atPoint;
    const Case cases[] = {
        {"run refused", [this] { runs.refuse = true; }, {}, "The MD run of the point was refused or failed.\n"},
        {"engine failed", [this] { runs = InProcessRunService(failing, ff_test::kShippedPotLib); }, {},
         "The MD run of the point was refused or failed. The engine: The cell is too small.\n"},
        {"no normal-end line", [this] { runs = InProcessRunService(silent, ff_test::kShippedPotLib); }, {},
         "The MD run of the point did not end normally.\n"},
        {"save failed",
         [&] { atPoint = [](const CString& f) { fs::create_directories(f.str() + "/argon.zep"); }; },
         {CZepDoc::kMsgSaveError}, "The input of the point cannot be saved as " + Out() + "/iter_2/argon.zep.\n"},
    };
    TwoTypes();
    for (const bool cancel : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (cancel ? ", cancel asked meanwhile" : ""));
            fs::remove_all(Out());
            // Puts back the working engine and clears refuse before arrange changes one of them
            // again, so no case inherits the failure of the one before.
            runs = InProcessRunService(&StandInEngineMain, ff_test::kShippedPotLib);
            atPoint = nullptr;
            boxes.clear();
            c.arrange();
            bool asked = false;
            setup.hooks.cancelRequested = [&] { return asked; };
            // Called once the point's folder is known and before its input is saved. That lets the
            // save case put a folder where argon.zep should go, and lets the cancel turn true
            // during the point; if it were true from the start, the fit would end before the point
            // and log no failure.
            setup.hooks.pointFolder = [&](const CString& f) {
                if (atPoint)
                    atPoint(f);
                asked = cancel;
            };
            const size_t evaluated = merit.densities.size();
            FitRun run(setup, runs, merit);
            EXPECT_FALSE(run.Run());
            // The cancel changes the code and adds a log line, but the reason of the failure is
            // logged and the boxes are the same either way.
            EXPECT_EQ(cancel ? kFitCancelled : kFitRunFailed, run.LastCode());
            EXPECT_EQ(c.boxes, boxes);
            EXPECT_EQ(evaluated, merit.densities.size()); // nothing stale evaluated
            const std::string log = ReadText(Out() + "/argon.txt");
            EXPECT_NE(std::string::npos, log.find(c.logged)) << log;
            EXPECT_EQ(cancel, log.find("The fit was cancelled during the point.") != std::string::npos);
        }
    EXPECT_EQ(725u, FitMessageId(kFitRunFailed));
}

TEST_F(FitRunTest, TargetsAreCheckedAgainstTheEnsembleAndTheirRanges)
{
    TwoTypes();
    // One run serves all the cases: CollectTargets reads the setup and the document at each call,
    // so changes made after construction count.
    FitRun run(setup, runs, merit);
    struct Case {
        const char* what;
        std::function<void(FitPropertyPage&)> set;
        int ensemble;
        int code;
    };
    const Case cases[] = {
        {"density at NVT", [](FitPropertyPage& p) { p.density = true; }, 1, kFitDensityItem},
        {"cell at NVE", [](FitPropertyPage& p) { p.cell = true; }, 0, kFitCellItem},
        {"nothing", [](FitPropertyPage&) {}, 3, kFitNoTarget},
        {"diffusion without type", [](FitPropertyPage& p) { p.diffusion = true; }, 3, kFitNoDiffusionType},
        {"negative diffusion",
         [](FitPropertyPage& p) {
             // With the last case this fixes the ends of the ranges: a diffusion of -0.1 is
             // refused and 0 accepted, an angle of 180.5 is refused and 180 accepted.
             p.diffusion = true;
             p.diffusionType = "A";
             p.diffusionTarget = -0.1;
         },
         3, kFitNegativeDiffusion},
        {"angle 180.5",
         [](FitPropertyPage& p) {
             p.cell = true;
             p.angles[1] = 180.5;
         },
         3, kFitCellRange},
        {"diffusion 0 and angle 180",
         [](FitPropertyPage& p) {
             p.diffusion = true;
             p.diffusionType = "A";
             p.cell = true;
             p.angles[2] = 180.0;
         },
         3, 0},
    };
    for (const Case& c : cases) {
        // A fresh page drops the density target that SetUp set; otherwise the case "nothing" would
        // still have a target.
        setup.properties = FitPropertyPage {};
        c.set(setup.properties);
        doc.SetEnsemble(c.ensemble);
        int code = 0;
        try {
            run.CollectTargets();
        } catch (const FitError& e) {
            code = e.code;
        }
        EXPECT_EQ(c.code, code) << c.what;
    }
    // Refers to the last case in the table, so a case added after it changes the expected count. A
    // diffusion target of 0 counts like any other.
    EXPECT_EQ(2, run.Targets().count);
}

} // namespace

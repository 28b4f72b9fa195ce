// Condition files: scanning as the C library scans, both line ends, the
// range checks, and the text the front ends write.
#include "AnalysisFixtures.h"
#include "analysis/AnalysisCondition.h"

#include <gtest/gtest.h>

#include <clocale>
#include <set>
#include <string>
#include <tuple>

using namespace velt::analysis;

namespace {

// Checks how condition records turn numbered text lines into fields, which values Validate()
// refuses and with what words, how many frames a scheme needs, and whether formatted text reads
// back unchanged. Most tests hand text straight to Parse(), so the path given to a record serves
// just as the name in its messages. Validate() returns an empty string for a sound record and is
// called after Parse(). AnalysisCondition creates the record that fits a kind, which lets the
// table-driven tests treat different kinds alike. The text below is a sound nine-line sample
// shared by two tests.
const char* kPar = "1\n9\n3\n10.0\n0.3\n3\ntraj.sim\nout.par\nout.rin\n";

} // namespace

TEST(ConditionTest, ParReadsEveryLineAndDerivesTheBinCount)
{
    ParCondition c("x.ipar");
    c.Parse(kPar);
    EXPECT_EQ(c.firstFrame, 1);
    EXPECT_EQ(c.lastFrame, 9);
    EXPECT_EQ(c.frameInterval, 3);
    EXPECT_DOUBLE_EQ(c.rMax, 10.0);
    EXPECT_DOUBLE_EQ(c.deltaR, 0.3);
    EXPECT_EQ(c.periodic, 3);
    EXPECT_EQ(c.binCount, 33) << "10.0 / 0.3 truncated";
    EXPECT_EQ(c.trajectoryPath, "traj.sim");
    EXPECT_EQ(c.rinPath, "out.rin");
    EXPECT_EQ(c.Validate(), "");

    ParCondition one("y.ipar");
    // The smallest sound case: a range of exactly one bin.
    one.Parse("1\n1\n1\n1.0\n1.0\n0\na\nb\nc\n");
    EXPECT_EQ(one.binCount, 1);

    // A range that is a whole number of bins keeps its last bin although
    // the quotient of the two decimals falls a hair short (7 / 0.07 is
    // 99.99999999999999 in doubles).
    for (const auto& [rMax, deltaR, bins] : {std::tuple {"7", "0.07", 100}, {"0.3", "0.1", 3}, {"12", "0.12", 100},
                                             {"10.0", "0.3", 33}, {"6.99", "0.07", 99}}) {
        // Both sides of the rule are covered: 7 / 0.07 must give 100 although the quotient falls
        // just short, while 6.99 / 0.07 = 99.86 must stay 99 and not be rounded up.
        ParCondition par("z.ipar");
        par.Parse(std::string("1\n1\n1\n") + rMax + "\n" + deltaR + "\n0\na\nb\nc\n");
        EXPECT_EQ(par.binCount, bins) << rMax << " / " << deltaR;
        EXPECT_EQ(par.Validate(), "") << rMax << " / " << deltaR;
        // Asked again because Validate() must leave the derived count as Parse() set it.
        EXPECT_EQ(par.binCount, bins) << rMax << " / " << deltaR << " after the check";
        IntCondition in("z.iint");
        in.Parse(std::string("1\n1\n1\n") + rMax + "\n" + deltaR + "\n20\n0.25\n3\n1\nt\nx\ny\n0\n0\n");
        EXPECT_EQ(in.binCount, bins) << rMax << " / " << deltaR << " (interference)";
    }
}

TEST(ConditionTest, CrLfAndLfReadAlikeAndPathsKeepTheirBlanks)
{
    // Made from the same sample by putting a carriage return before each line feed, so the two
    // parses can differ only through the line ends.
    std::string crlf;
    for (const char* p = kPar; *p; ++p) {
        if (*p == '\n')
            crlf += '\r';
        crlf += *p;
    }
    ParCondition lf("a.ipar"), dos("b.ipar");
    lf.Parse(kPar);
    dos.Parse(crlf);
    // A carriage return left on a path would show here, as it would become part of the file name.
    EXPECT_EQ(dos.trajectoryPath, lf.trajectoryPath);
    EXPECT_EQ(dos.parPath, "out.par");
    EXPECT_EQ(dos.binCount, lf.binCount);

    ParCondition blanks("c.ipar");
    // Blanks around a path may belong to the file name and are kept, whereas blanks before a
    // number are skipped.
    blanks.Parse("1\n2\n1\n5\n1\n0\n traj.sim \nout.par\nout.rin");
    EXPECT_EQ(blanks.trajectoryPath, " traj.sim ");
    EXPECT_EQ(blanks.rinPath, "out.rin") << "a last line without line end";
}

TEST(ConditionTest, NumbersAreTheLeadingNumberOfTheLine)
{
    // Reading stops at the first character that does not fit an integer, so "2.5" gives 2, and a
    // value too large is held at the int limit.
    struct Case {
        const char* line;
        int expected;
    } cases[] = {{"12abc", 12}, {"2.5", 2},  {"  7", 7}, {"-3", -3},
                 {"+4x", 4},    {"abc", 99}, {"", 99},   {"99999999999", 2147483647}};
    for (const auto& c : cases) {
        MsdCondition m("m.imsd");
        // The preset 99 tells a line that sets nothing from one that sets 0: "abc" and the empty
        // line must leave it standing.
        m.head.firstFrame = 99;
        m.Parse(std::string(c.line) + "\n");
        EXPECT_EQ(m.head.firstFrame, c.expected) << "line \"" << c.line << "\"";
    }
    ParCondition p("p.ipar");
    p.Parse("1\n2\n1\n 2.5e1xyz\n0.5\n");
    EXPECT_DOUBLE_EQ(p.rMax, 25.0);
}

TEST(ConditionTest, RangeChecksNameTheFileAndTheFault)
{
    // The fault is looked for anywhere in the message, so a case may give just the telling part of
    // it.
    struct Case {
        std::string text;
        const char* fault; // empty: sound
    };
    // A fresh record of the kind per case: a short file would keep values.
    auto check = [](int kind, const char* path, const std::vector<Case>& cases) {
        for (const auto& c : cases) {
            AnalysisCondition holder(path);
            holder.Create(kind);
            holder.Get()->Parse(c.text);
            const std::string fault = holder.Get()->Validate();
            // An empty fault means that the text must pass, and then the whole message has to be
            // empty.
            if (!*c.fault)
                EXPECT_EQ(fault, "") << c.text;
            else
                EXPECT_NE(fault.find(c.fault), std::string::npos) << c.text << " gave: " << fault;
        }
    };
    // A frame interval of 0 passes here although the mean square displacement below refuses it.
    // The "nan" case shows that the check must ask whether Rmax is greater than 0: NaN fails that,
    // but would slip past a test for less than or equal. 1e300 / 1e-300 overflows a double and has
    // to be caught before it becomes an int count.
    check(COND_PAR, "x.ipar",
          {
              {"1\n9\n3\n10.0\n0.0\n3\nt\np\nr\n", "x.ipar: line 5 (bin width) must be greater than 0."},
              {"1\n9\n3\n10.0\n-1\n3\nt\np\nr\n", "line 5 (bin width) must be greater than 0."},
              {"1\n9\n3\n0.5\n1.0\n3\nt\np\nr\n", "Rmax (line 4) must be at least"},
              {"0\n9\n3\n10.0\n1.0\n3\nt\np\nr\n", "line 1 (first frame) must be at least 1."},
              {"5\n4\n1\n10.0\n1.0\n3\nt\np\nr\n", "comes before the first frame"},
              {"1\n9\n0\n10.0\n1.0\n3\nt\np\nr\n", ""},
              {"1\n9\n3\n10.0\n1.0\n3\n\np\nr\n", "line 7 (trajectory path) is empty."},
              {"1\n9\n3\nnan\n1.0\n3\nt\np\nr\n", "line 4 (Rmax) must be greater than 0."},
              {"1\n9\n3\n1e300\n1e-300\n3\nt\np\nr\n", "too many bins"},
          });
    check(COND_MSD, "m.imsd",
          {
              {"1\n3\n1\n1\n2\nt\nr\n1\n0\n0\n0\n", ""},
              {"1\n3\n1\n1\n2\nt\nr\n0\n0\n0\n2\n", ""},
              {"1\n3\n1\n1\n2\nt\nr\n0\n0\n0\n0\n", "must not be zero"},
              {"1\n0\n1\n1\n2\nt\nr\n1\n0\n0\n0\n", "line 2 (lag count) must be at least 1."},
              {"1\n3\n0\n1\n2\nt\nr\n1\n0\n0\n0\n", "line 3 (sampling interval) must be at least 1."},
              {"1\n3\n1\n0\n2\nt\nr\n1\n0\n0\n0\n", "line 4 (origin interval) must be at least 1."},
              {"1\n3\n1\n1\n0\nt\nr\n1\n0\n0\n0\n", "line 5 (origin count) must be at least 1."},
              {"1\n3\n1\n1\n2\nt\n\n1\n0\n0\n0\n", "line 7 (result path) is empty."},
          });
    const std::string tail = "t\nx.xin\nx.nin\n";
    check(
        COND_INT, "x.iint",
        {
            {"1\n2\n1\n8\n0.25\n20\n0.25\n3\n2\n" + tail + "0\n0\n", ""},
            {"1\n2\n1\n8\n0.25\n1.5\n181\n3\n1\n" + tail + "1\n2\n", ""},
            {"1\n2\n1\n8\n0.25\n20\n0.25\n3\n3\n" + tail + "0\n0\n", "line 9 (radiation) must be 1 or 2."},
            {"1\n2\n1\n8\n0.25\n20\n0.25\n3\n1\n" + tail + "0\n3\n", "line 14 (formula) must be 0, 1 or 2."},
            {"1\n2\n1\n8\n0.25\n20\n0\n3\n1\n" + tail + "0\n0\n", "line 7 (grid value) must be greater than 0."},
            {"1\n2\n1\n8\n0.25\n-1.5\n181\n3\n1\n" + tail + "1\n0\n", "line 6 (range value) must be greater than 0."},
            {"1\n2\n1\n8\n0.25\n0.2\n0.25\n3\n1\n" + tail + "0\n0\n", "qmax ÷ Δq (lines 6 and 7) must give between 1"},
            {"1\n2\n1\n8\n0.25\n1.5\n2e7\n3\n1\n" + tail + "1\n0\n", "line 7 (number of points) must be below"},
            {"1\n2\n1\n8\n0.25\n20\n0.25\n3\n1\nt\n\nx.nin\n0\n0\n", "the result path (line 11) is empty."},
        });
}

TEST(ConditionTest, FramesNeededFollowTheOriginScheme)
{
    MsdCondition m("m.imsd");
    // First frame 2, W = 5, interval 3, X = 2 and n₀ = 3: 5 + 2 · 2 = 9 sampled frames. The last
    // lies 8 intervals after the first, at 2 + 3 · 8 = 26.
    m.Parse("2\n5\n3\n2\n3\nt\nr\n1\n");
    // W + X(n₀ − 1) = 9 sampled frames from frame 2, every third.
    EXPECT_EQ(m.head.SampledFrames(), 9);
    EXPECT_EQ(m.LastFrameNeeded(), 2 + 3 * 8);
    // Huge or negative values, before their checks, give no overflow.
    MsdCondition huge("h.imsd");
    // A negative origin interval makes the sampled count negative; the answer is then 0 and not a
    // frame before the start.
    huge.Parse("1\n9\n91\n-79999990000\n9999990000\n");
    EXPECT_EQ(huge.LastFrameNeeded(), 0);
    // With every factor at the int limit the product is near 2⁹³, more than 64 bits hold. The
    // result must stay large and positive, since a wrapped one could look like a frame the
    // trajectory has.
    huge.Parse("1\n2147483647\n2147483647\n2147483647\n2147483647\n");
    EXPECT_GT(huge.LastFrameNeeded(), std::int64_t(1) << 61);
    EXPECT_NE(huge.Validate(), "");
}

TEST(ConditionTest, FrontEndTextReadsBackExactlyUnderACommaLocale)
{
    fixtures::TempDir dir;
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because the next setlocale call may overwrite the string that the pointer
    // refers to.
    const std::string saved = previous ? previous : "C";
    // Null means that the locale is not installed. The checks then still run under the previous
    // locale, and the test reports itself as skipped at its end.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;

    const MsdConditionText text {1, 100, 2, 5, 10, "run.sim", "run.msd", 0, 0.1, 0.2, 0.3};
    const std::string path = dir / "run.imsd";
    ASSERT_TRUE(WriteCondition(path, FormatCondition(text)));
    const std::string bytes = fixtures::ReadText(path);
    // Decimal points and six places whatever the locale: a comma would end the number when it is
    // read back, turning 0.1 into 0.
    EXPECT_EQ(bytes, "1\n100\n2\n5\n10\nrun.sim\nrun.msd\n0\n0.100000\n0.200000\n0.300000\n");

    MsdCondition m(path);
    ASSERT_EQ(m.Read(), 0);
    // Exact equality is meant: "0.100000" parses to the same double as the literal 0.1.
    EXPECT_EQ(m.dirX, 0.1);
    EXPECT_EQ(m.dirZ, 0.3);
    EXPECT_EQ(m.head.originCount, 10);

    const ParConditionText par {1, 10, 2, 12.0, 0.05, 3, "a.sim", "a.par", "a.rin"};
    EXPECT_EQ(FormatCondition(par), "1\n10\n2\n12.000000\n0.050000\n3\na.sim\na.par\na.rin\n");
    // The locale belongs to the whole process, so it is put back before GTEST_SKIP returns from
    // the test.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!comma)
        GTEST_SKIP() << "no comma locale installed; written in the C locale only";
}

TEST(ConditionTest, HolderMakesTheRecordOfItsKindAndReportsAMissingFile)
{
    AnalysisCondition none("/nonexistent/x.ipar");
    // There is no record until Create() has been called with a known kind.
    EXPECT_EQ(none.Get(), nullptr);
    none.Create(COND_PAR);
    ASSERT_NE(dynamic_cast<ParCondition*>(none.Get()), nullptr);
    // Read() gives 1 for a file that cannot be found and 0 on success.
    EXPECT_EQ(none.Read(), 1);
    AnalysisCondition unknown("x");
    // A number that is no kind leaves the holder empty, and Read() then returns 0 with nothing
    // read. A caller must therefore look at Get() and not rely on Read() alone.
    unknown.Create(4);
    EXPECT_EQ(unknown.Get(), nullptr);
    EXPECT_EQ(unknown.Read(), 0);
}

TEST(ConditionTest, EveryKindTakesEachOfItsLinesIntoItsOwnField)
{
    const struct {
        // The number of lines is written out per kind, so a field added to or dropped from a
        // record fails here until the table follows.
        int kind;
        int lines;
    } kinds[] = {{COND_PAR, 9},  {COND_INT, 14}, {COND_MSD, 11}, {COND_VOR, 12},
                 {COND_VCF, 14}, {COND_SFF, 7},  {COND_VSC, 8},  {COND_RCF, 12}};
    for (const auto& k : kinds) {
        AnalysisCondition holder("x");
        holder.Create(k.kind);
        ConditionRecord* r = holder.Get();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Kind(), k.kind);
        std::vector<ConditionField> fields = r->Fields();
        ASSERT_EQ(int(fields.size()), k.lines) << "kind " << k.kind;
        // Line n holds n, or "path n" where the kind wants a path.
        std::string text;
        // Collects the addresses of the target members. If two lines led to one member, the set
        // would end up smaller than the number of lines.
        std::set<const void*> members;
        for (int n = 1; n <= k.lines; ++n) {
            EXPECT_EQ(fields[std::size_t(n - 1)].line, n) << "kind " << k.kind;
            const ConditionField& f = fields[std::size_t(n - 1)];
            text += (f.type == ConditionField::Text ? "path " : "") + std::to_string(n) + "\n";
            // A field points to an int, a double or a string; the pointer that is set tells which
            // member the line fills.
            members.insert(f.i ? static_cast<const void*>(f.i) : f.d ? static_cast<const void*>(f.d) : f.s);
        }
        EXPECT_EQ(int(members.size()), k.lines) << "kind " << k.kind << ": two lines share a member";
        r->Parse(text);
        // Each member must hold its own line number, so a line read into a neighbour's place shows
        // at once.
        for (const ConditionField& f : r->Fields()) {
            if (f.i)
                EXPECT_EQ(*f.i, f.line) << "kind " << k.kind;
            else if (f.d)
                EXPECT_EQ(*f.d, f.line) << "kind " << k.kind;
            else
                EXPECT_EQ(*f.s, "path " + std::to_string(f.line)) << "kind " << k.kind;
        }
        // The trajectory path has to come from one of the text lines, whichever line that is for
        // the kind.
        EXPECT_EQ(r->TrajectoryPath().substr(0, 5), "path ") << "kind " << k.kind;
    }
    // The loop above would not notice two members of one type swapped in the field list, so some
    // are checked here by name.
    IntCondition c("x.iint");
    c.Parse("1\n2\n3\n4\n5\n6\n7\n8\n9\npath 10\npath 11\npath 12\n13\n14\n");
    EXPECT_EQ(c.radiation, 9);
    EXPECT_EQ(c.rangeValue, 6.0);
    EXPECT_EQ(c.neutronPath, "path 12");
    EXPECT_EQ(c.formula, 14);
    RcfCondition rcf("x.ircf");
    // The three paths differ, so a mix-up of trajectory, correlation and spectrum path would show.
    rcf.Parse("1\n2\n3\n4\n5\n6\n7\nt\nc\ns\n11\n12\n");
    EXPECT_EQ(rcf.axis, 12);
    EXPECT_EQ(rcf.spectrumPath, "s");
    EXPECT_EQ(rcf.head.originCount, 5);
}

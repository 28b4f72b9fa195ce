// The engine input converter: the records it writes from a hand-built MD
// input, the schedule expansion, the function tables and constraints, and
// its failures.
#include "CnvExpFixtures.h"

#include "VeltDocument/CnvExp.h"
#include "VeltDB/RestartFile.h"
#include "VeltDB/KesDbAtomV.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltDocument/CZepDoc.h"
#include "testing/SpecialFiles.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <filesystem>
#include <map>

using namespace velt::base;
using namespace velt::db;
using namespace velt::doc;

using namespace cnvexp_test;
namespace fs = std::filesystem;

namespace {

// The first line of functype.dat is the number of function types, so this table has none and
// parameters pass unscaled.
constexpr const char* kOneTypeFree = "0\n";

// A converter run in its own folder: the .zep and functype.dat go in,
// the .exp comes out.
struct ConvertRun {
    // env stands first because members are built in this order and the two paths below ask it for
    // their place.
    testing_support::TempEnvironment env;
    std::string folder = env.Path("runs");
    std::string potLib = env.Path("PotLib");
    CnvExp cnv;
    // Stays -1 until Convert has run, a value that no test here expects.
    int code = -1;

    // Both folders are made even if a test writes nothing into one, so that a missing functype.dat
    // is a missing file in a folder that exists.
    ConvertRun() { fs::create_directories(potLib), fs::create_directories(folder); }

    void Zep(const std::string& name, const std::string& bytes) const { env.WriteFile("runs/" + name + ".zep", bytes); }
    void Functype(const std::string& text) const { env.WriteFile("PotLib/functype.dat", text); }
    int Convert(const char* name)
    {
        code =
            cnv.Convert(name, folder.c_str(), folder.c_str(), potLib.c_str(), ".zep", ".exp", ".rst", "functype.dat");
        return code;
    }
    std::string Exp(const std::string& name) const
    {
        return testing_support::TempEnvironment::ReadFile(folder + "/" + name + ".exp");
    }
    bool ExpExists(const std::string& name) const { return fs::exists(folder + "/" + name + ".exp"); }
    // Nothing but the inputs is left in the folder (no temporary file).
    std::vector<std::string> FolderFiles() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        // directory_iterator gives the names in no set order, so they are sorted for comparison
        // with a list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The records by their number: the bulk variant has no records 20 to 28.
std::map<int, Record> Numbered(const std::string& exp, bool sp, std::string* tail = nullptr)
{
    // Bulk files have the records 1 to 19 and 29 to 47, which makes 38; supply files have 1 to 44.
    const std::size_t count = sp ? 44 : 38;
    auto list = SplitRecords(exp, count, tail);
    std::map<int, Record> out;
    int no = 1;
    for (const auto& r : list) {
        out[no] = r;
        // The 20th record of a bulk file thus gets the number 29, and the same number means the
        // same record in both variants.
        no = (!sp && no == 19) ? 29 : no + 1;
    }
    return out;
}

std::string Field(const std::string& text, std::size_t width)
{
    // Cut or zero-filled to the width, as Bytes::Chars writes the fields.
    std::string s = text.substr(0, width);
    s.resize(width, '\0');
    return s;
}

TEST(CnvExpConvert, ArgonPairRecordsMatchHandTable)
{
    ConvertRun run;
    run.Zep("argon", ArgonPair().Build());
    run.Functype(kOneTypeFree);
    ASSERT_EQ(run.Convert("argon"), 0) << run.cnv.GetErrorText().GetString();
    EXPECT_EQ(run.cnv.GetErrorText(), "");
    const std::string exp = run.Exp("argon");
    std::string tail;
    auto rec = Numbered(exp, false, &tail);
    ASSERT_EQ(rec.size(), 38u);
    // Record 47 starts at 2838 and takes 48 + 8 bytes, so the file ends at 2894.
    EXPECT_EQ(exp.size(), 2894u);
    EXPECT_TRUE(tail.empty()) << "a fresh input gets no restart bytes";

    // Record number, offset, length: computed from the layout by hand.
    const std::vector<std::array<int, 3>> table = {
        {1, 0, 4},       {2, 12, 4},     {3, 24, 256},   {4, 288, 38},   {5, 334, 80},   {6, 422, 276},  {7, 706, 512},
        {8, 1226, 1024}, {9, 2258, 20},  {10, 2286, 16}, {11, 2310, 4},  {12, 2322, 12}, {13, 2342, 4},  {14, 2354, 12},
        {15, 2374, 48},  {16, 2430, 12}, {17, 2450, 36}, {18, 2494, 32}, {19, 2534, 0},  {29, 2542, 48}, {30, 2598, 8},
        {31, 2614, 4},   {32, 2626, 4},  {33, 2638, 0},  {34, 2646, 0},  {35, 2654, 0},  {36, 2662, 4},  {37, 2674, 0},
        {38, 2682, 0},   {39, 2690, 0},  {40, 2698, 0},  {41, 2706, 0},  {42, 2714, 0},  {43, 2722, 12}, {44, 2742, 16},
        {45, 2766, 8},   {46, 2782, 48}, {47, 2838, 48}};
    // An offset is the one before plus that record's length plus 8: record 3 at 24 with 256 bytes
    // puts record 4 at 288. An empty record still takes 8 bytes.
    for (const auto& [no, offset, length] : table) {
        // The count is asked first, because rec[no] on an absent number would add an empty record
        // to the map.
        ASSERT_TRUE(rec.count(no)) << "record " << no;
        EXPECT_EQ(rec[no].offset, static_cast<std::size_t>(offset)) << "record " << no;
        EXPECT_EQ(rec[no].length, length) << "record " << no;
        EXPECT_TRUE(rec[no].framed) << "record " << no << " closing length";
    }

    // The engine input has magic numbers of its own: 0xcdb0b3be for bulk here, 0xcdb0b3bf for the
    // supply variant.
    EXPECT_EQ(static_cast<std::uint32_t>(rec[1].I(0)), 0xcdb0b3beu);
    EXPECT_EQ(rec[2].I(0), 0);
    EXPECT_EQ(rec[3].data, Field("argon", 256));
    EXPECT_EQ(rec[4].data, "20261214" + Field("argon pair", 30));
    EXPECT_EQ(rec[5].data, Field("two atoms in a cubic cell", 80));

    // Condition record: option block 1 with the five counts after field 28.
    const Record& c = rec[6];
    // The record has 276 bytes: the 256 of the .zep's option block 1 and five ints put in at 180
    // to 199. Stored fields from 29 on therefore stand 20 bytes later and count five higher, so
    // stored field 31 is number 36 at byte 216.
    EXPECT_EQ(c.I(0), 5); // 1 other value 3, stored + 3
    EXPECT_EQ(c.D(4), 0.01); // 2
    EXPECT_EQ(c.I(12), 27); // 3
    EXPECT_EQ(c.D(16), 1.0); // 4
    EXPECT_EQ(c.I(48), 1); // 8 third potential value
    EXPECT_EQ(c.D(56), 0.0); // 10 field tensor
    EXPECT_EQ(c.D(128), 1.0); // 19 option value 9
    EXPECT_EQ(c.D(136), 1e-10); // 20
    EXPECT_EQ(c.I(144), 100); // 21
    EXPECT_EQ(c.D(148), 1e-28); // 22
    EXPECT_EQ(c.I(156), 100); // 23
    EXPECT_EQ(c.I(160), 3); // 24 potential switch A
    EXPECT_EQ(c.I(176), 3); // 28 output value 1
    EXPECT_EQ(c.I(180), 1); // 29 item 7202 x C1
    EXPECT_EQ(c.I(184), 1000); // 30 C2 = total steps
    EXPECT_EQ(c.I(188), 9); // 31 C3 = 999 / 100
    EXPECT_EQ(c.I(192), 1); // 32 C4 = 2 / 10, at least 1
    EXPECT_EQ(c.I(196), 1); // 33 C5 = 1 / 10, at least 1
    EXPECT_EQ(c.D(200), 3.6e20); // 34
    EXPECT_EQ(c.D(208), 40.0); // 35
    EXPECT_EQ(c.D(216), 1e-5); // 36
    EXPECT_EQ(c.I(224), 0); // 37 option word 3
    EXPECT_EQ(c.I(232), 1000); // 39 option word 5
    EXPECT_EQ(c.I(236), 10); // 40
    EXPECT_EQ(c.D(240), 2.3); // 41
    EXPECT_EQ(c.D(248), 3.0); // 42
    for (int f = 0; f < 5; ++f)
        EXPECT_EQ(c.I(256 + 4 * static_cast<std::size_t>(f)), 1) << "field " << 43 + f;

    const std::int32_t block2[18] = {0, 1, 1, 0, 0, 10, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    // The fixture fills the first 18 places and leaves the others 0, and the record has to repeat
    // that for the full 128.
    for (std::size_t i = 0; i < 128; ++i)
        EXPECT_EQ(rec[7].I(4 * i), i < 18 ? block2[i] : 0) << "int option " << i;
    for (std::size_t i = 0; i < 128; ++i)
        EXPECT_EQ(rec[8].D(8 * i), i == 1 ? 1.5 : 0.0) << "double option " << i;

    EXPECT_EQ(rec[9].I(0), 0);
    EXPECT_EQ(rec[9].I(4), 1000);
    EXPECT_EQ(rec[9].I(8), 10);
    EXPECT_EQ(rec[9].I(12), 1000);
    EXPECT_EQ(rec[9].I(16), 10);
    EXPECT_EQ(rec[10].D(0), 0.1);
    EXPECT_EQ(rec[10].I(8), 0);
    EXPECT_EQ(rec[10].I(12), 2);
    EXPECT_EQ(rec[11].I(0), 0);
    EXPECT_EQ(rec[12].I(0), 0);
    EXPECT_EQ(rec[12].D(4), 298.0);
    EXPECT_EQ(rec[13].I(0), 0);
    EXPECT_EQ(rec[14].I(0), 0);
    EXPECT_EQ(rec[14].D(4), 10.0);

    // The .zep stores the angles before the lengths; record 15 has the lengths first.
    const double cell[6] = {10.0, 10.0, 10.0, 90.0, 90.0, 90.0};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(rec[15].D(8 * i), cell[i]) << "cell value " << i;
    EXPECT_EQ(rec[16].I(0), 2);
    EXPECT_EQ(rec[16].I(4), 1);
    EXPECT_EQ(rec[16].I(8), 1);

    EXPECT_EQ(rec[17].data.substr(0, 16), Field("Ar", 16));
    const std::int32_t kinds[5] = {0, 1, 2, 0, 1}; // zero, m, n, b, t
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(rec[17].I(16 + 4 * i), kinds[i]);
    // The template atoms are written by column: both kinds, both names, both masses, hence 8 + 8 +
    // 16 = 32 bytes.
    EXPECT_EQ(rec[18].I(0), 1);
    EXPECT_EQ(rec[18].I(4), 1);
    EXPECT_EQ(rec[18].data.substr(8, 8), "Ar  Ar  ");
    EXPECT_EQ(rec[18].D(16), 39.948);
    EXPECT_EQ(rec[18].D(24), 39.948);

    // Fractional positions less one half: x of both atoms, then y, then z.
    const double frac[6] = {-0.5, 0.0, -0.5, -0.25, -0.5, 0.25};
    // The first atom gives 0 / 10 - 0.5 = -0.5 on the three axes, the second 0.0, -0.25 and 0.25.
    // The values go through the cell's geometry, so a small tolerance is allowed.
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(rec[29].D(8 * i), frac[i], 1e-12) << "fractional value " << i;
    EXPECT_EQ(rec[30].D(0), 5.0);
    EXPECT_EQ(rec[31].I(0), 0);
    EXPECT_EQ(rec[32].I(0), 0);
    EXPECT_EQ(rec[36].I(0), 0);
    EXPECT_EQ(rec[43].I(0), 1);
    EXPECT_EQ(rec[43].D(4), 1.0);
    EXPECT_EQ(rec[44].D(0), 0.0);
    EXPECT_EQ(rec[44].D(8), 0.0);
    EXPECT_EQ(rec[45].I(0), 0);
    EXPECT_EQ(rec[45].I(4), 0);
    for (int no : {46, 47})
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_EQ(rec[no].D(8 * i), 0.0);

    // A temporary file left by the converter would show up here as a third name.
    EXPECT_EQ(run.FolderFiles(), (std::vector<std::string> {"argon.exp", "argon.zep"}));
}

TEST(CnvExpConvert, RunSettingsLandInConditionAndIntOptions)
{
    ConvertRun run;
    ZepFixture z = ArgonPair();
    z.intOptions[12] = 7; // stale values in the file are replaced
    z.intOptions[14] = 7;
    z.intOptions[40] = 77;
    // Option word 3 at 1 makes C2 the sum 1 + 250 = 251; at 0, as in the argon test, C2 is the
    // total alone.
    z.optionWord3 = 1; // C2 = total + option word 5
    z.optionWord4 = 0;
    z.optionWord5 = 250;
    z.total = 1;
    run.Zep("argon", z.Build());
    run.Functype(kOneTypeFree);
    // These three values come from the caller and not from the .zep, so they have to be set before
    // Convert.
    run.cnv.SetItem7202Value(-1);
    run.cnv.SetRunMode(2);
    run.cnv.SetTakeOverField(2);
    ASSERT_EQ(run.Convert("argon"), 0) << run.cnv.GetErrorText().GetString();
    auto rec = Numbered(run.Exp("argon"), false);
    EXPECT_EQ(rec[6].I(180), -1); // field 29
    EXPECT_EQ(rec[6].I(184), 251); // C2
    EXPECT_EQ(rec[6].I(188), 1); // C3: (1 - 1) / 100 is 0, so 1
    EXPECT_EQ(rec[7].I(4 * 12), 2) << "run mode at index 12";
    EXPECT_EQ(rec[7].I(4 * 14), 2) << "take-over field at index 14";
    // Index 40 is not among the replaced places, so its stored 77 passes through.
    EXPECT_EQ(rec[7].I(4 * 40), 77);
}

// A stage gives its length in steps and the value at its end, whereas the step of a point counts
// on from the start of the schedule.
struct ExpandCase {
    const char* what;
    double start;
    int interval;
    std::vector<CnvExp::ScheduleStage> stages;
    std::vector<CnvExp::SchedulePoint> points;
};

TEST(CnvExpSchedule, ExpandsStagesIntoPointsAndSkipFlags)
{
    // 52 / 400 = 0.13 per step, so step 200 of the schedule, 100 steps into the ramp, has the
    // value 311.
    const double slope = (350.0 - 298.0) / 400;
    // In these cases skip marks a point whose value equals that of the point before it, or the
    // start value for the first one. The end of a stage gets a point even off the interval: 25
    // steps at an interval of 10 give 10, 20 and 25. After a stage of no steps the value has
    // jumped, so the first point of the hold that follows is kept and the second skipped.
    const std::vector<ExpandCase> cases = {
        {"short last interval", 300.0, 10, {{25, 350.0}}, {{10, 320.0, false}, {20, 340.0, false}, {25, 350.0, false}}},
        {"hold then ramp",
         298.0,
         100,
         {{100, 298.0}, {400, 350.0}},
         {{100, 298.0, true},
          {200, 298.0 + slope * 100 * 1, false},
          {300, 298.0 + slope * 100 * 2, false},
          {400, 298.0 + slope * 100 * 3, false},
          {500, 350.0, false}}},
        {"ramp then hold",
         300.0,
         100,
         {{200, 400.0}, {300, 400.0}},
         {{100, 350.0, false}, {200, 400.0, false}, {300, 400.0, true}, {400, 400.0, true}, {500, 400.0, true}}},
        {"holds only",
         298.0,
         250,
         {{500, 298.0}, {500, 298.0}},
         {{250, 298.0, true}, {500, 298.0, true}, {750, 298.0, true}, {1000, 298.0, true}}},
        {"stage shorter than the interval", 300.0, 10, {{5, 310.0}}, {{5, 310.0, false}}},
        {"a stage of no steps jumps", 300.0, 50, {{0, 500.0}, {100, 500.0}}, {{50, 500.0, false}, {100, 500.0, true}}},
        {"interval below 1 gives nothing", 300.0, 0, {{100, 400.0}}, {}},
        {"no stages", 300.0, 10, {}, {}},
    };
    for (const auto& c : cases) {
        auto got = CnvExp::ExpandSchedule(c.start, c.interval, c.stages);
        // ASSERT on the size, because the loop uses the size of got to index the expected points.
        ASSERT_EQ(got.size(), c.points.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].step, c.points[i].step) << c.what << ", point " << i;
            EXPECT_DOUBLE_EQ(got[i].value, c.points[i].value) << c.what << ", point " << i;
            EXPECT_EQ(got[i].skip, c.points[i].skip) << c.what << ", point " << i;
        }
    }
}

TEST(CnvExpSchedule, TwoStageTemperatureScheduleWritesKeptPointsOnly)
{
    ConvertRun run;
    ZepFixture z = ArgonPair();
    z.tempOn = 1;
    z.k1 = 100;
    // Sampled at an interval of 100 this gives points at 100, 200, 300 and 400, of which the first
    // lies in the hold and is dropped.
    z.stages1 = {{100, 298.0}, {300, 358.0}}; // hold, then a ramp of 0.2 K per step
    z.ensemble = 4; // pressure control, schedule 2 in GPa
    z.secondOn = 1;
    z.secondStart = 0.000101325;
    z.k2 = 500;
    z.stages2 = {{1000, 0.000101325}}; // a pressure hold keeps no points
    run.Zep("ramp", z.Build());
    run.Functype(kOneTypeFree);
    ASSERT_EQ(run.Convert("ramp"), 0) << run.cnv.GetErrorText().GetString();
    auto rec = Numbered(run.Exp("ramp"), false);
    ASSERT_EQ(rec[11].I(0), 3);
    // The start point at step 0 goes before the three kept ones, though record 11 counts the kept
    // ones alone. Four steps of 4 bytes come before four values of 8, so the values begin at byte
    // 16.
    ASSERT_EQ(rec[12].length, 12 * 4);
    const std::int32_t steps[4] = {0, 200, 300, 400};
    const double values[4] = {298.0, 298.0 + 0.2 * 100, 298.0 + 0.2 * 100 * 2, 358.0};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rec[12].I(4 * i), steps[i]) << "point " << i;
        EXPECT_NEAR(rec[12].D(16 + 8 * i), values[i], 1e-9) << "point " << i;
    }
    EXPECT_EQ(rec[13].I(0), 0);
    // With no point kept, the record still has the start point: a step of 4 bytes and a value of
    // 8.
    EXPECT_EQ(rec[14].length, 12);
    EXPECT_EQ(rec[14].D(4), 0.000101325);
}

// A water-like molecule type with two bonds (template O-H-H) and an argon
// type, with both potential trees and a factor table.
ZepFixture BondedSystem(std::int32_t method, std::int32_t entryWord)
{
    ZepFixture z;
    // The numbers after the name are molecules, atoms, bonds, atom kinds and templates.
    MolType w {"W", 1, 3, 2, 2, 1, {}, {}, {}, {}};
    w.atomRecs = {{1, "O   ", 16.0, -0.8, 0.0, 0.0, 0.0},
                  {2, "H   ", 1.0, 0.4, 1.0, 0.0, 0.0},
                  {2, "H   ", 1.0, 0.4, 0.0, 1.0, 0.0}};
    w.bondRecs = {{1, 2, "1 "}, {1, 3, "1 "}};
    w.zmat = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}};
    w.places = {{"O   ", 2.0, 2.0, 2.0}, {"H   ", 3.0, 2.0, 2.0}, {"H   ", 2.0, 3.0, 2.0}};
    MolType ar {"Ar", 1, 2, 0, 1, 1, {}, {}, {}, {}};
    // Atom kinds count from 1 within each type, so argon is kind 1 here and kind 3 in the engine
    // input, after the two of the first type. atomKindTotal is the sum over the types.
    ar.atomRecs = {{1, "Ar  ", 39.948, 0.0, 0.0, 0.0, 0.0}, {1, "Ar  ", 39.948, 0.0, 5.0, 2.5, 7.5}};
    ar.places = {{"Ar  ", 0.0, 0.0, 0.0}, {"Ar  ", 5.0, 2.5, 7.5}};
    z.types = {w, ar};
    z.atomKindTotal = 3;

    Entry intra;
    intra.kind = method;
    intra.word = entryWord;
    intra.cutoff = 1e10;
    // The two values differ so that record 39 shows which is which: 100 and 50 come out as 1.0 and
    // 0.5.
    intra.value1 = 100.0;
    intra.value2 = 50.0;
    intra.terms = {{1, 2, 1}, {3, 3, 1}}; // bond function (switch 1 = 2), angle function
    Entry ww, arar, war;
    ww.terms = {{10, 0, 1}};
    arar.terms = {{10, 0, 0}}; // switched off
    war.terms = {{10, 0, 1}};
    // The entry for the inside of the bonded type comes first, then the pairs W-W, Ar-Ar and W-Ar.
    // The place among the pairs, counted from 0, is the group id used in tree 2.
    z.entries = {intra, ww, arar, war};

    // The bond term 2-3 has flag 0 and no parameters, so two of the three terms are expected in
    // record 34. Kind 3 does not occur in kFactors, so the angle parameters pass unscaled.
    z.tree1 = {{1, "bond", 2, 2, {{0, {{{1, 2}, 1, {450.0, 1.0}}, {{1, 3}, 1, {450.0, 1.0}}, {{2, 3}, 0, {}}}}}},
               {3, "angle", 3, 2, {{0, {{{2, 1, 3}, 1, {55.0, 104.5}}}}}}};
    // The group ids stand out of order, 0, 2, 1, and group 1 belongs to the Ar-Ar entry, which is
    // switched off; its 0.3 and 3.4 must not show up in record 38.
    z.tree2 = {{10,
                "lj",
                2,
                2,
                {{0, {{{1, 1}, 1, {0.15, 3.2}}}}, {2, {{{1, 1}, 1, {0.2, 3.3}}}}, {1, {{{1, 1}, 1, {0.3, 3.4}}}}}}};
    return z;
}

// Types 1 and 10 scale their parameters; type 1 has one bonded-pair line.
constexpr const char* kFactors = "2\n"
                                 "/* bond */\n"
                                 "1 1 2 2\n"
                                 "k*(r-r0)^2\n"
                                 "k               r0\n"
                                 "2.0             0.5\n"
                                 "1 2\n"
                                 "/* lj */\n"
                                 "10 0 2 2\r\n"
                                 "4*e*((s/r)^12-(s/r)^6)\r\n"
                                 "e               s\r\n"
                                 "1.0             3.0\r\n";

// The expected output for one stored method and entry word. The group counts and records 34 and 35
// depend on the functions left after the constraints, the last four fields on the constraints
// themselves.
struct BondedCase {
    const char* what;
    std::int32_t method, word;
    std::vector<std::int32_t> groupCounts; // per table-1 record (kinds 1, 3)
    std::vector<std::int32_t> record34; // ids + 1, then terms with parameters
    std::vector<std::int32_t> atoms35; // atom numbers of record 35
    std::vector<double> params35; // then the parameters
    std::int32_t writtenMethod;
    std::vector<std::int32_t> firsts, seconds;
    std::vector<double> distances;
};

TEST(CnvExpConvert, FunctionTablesAndConstraintsFollowTheConstraintMethod)
{
    // Template positions are fractional in the 10 A cell: constraint lengths are 10 and 10 sqrt 2 A.
    const double r2 = 10.0 * std::sqrt(2.0);
    // The lists follow from BondedSystem. Without constraints the bond parameters 450 and 1.0
    // become 900 and 0.5 by the factors 2.0 and 0.5. In the Z-matrix atom 3 has atom 1 as its bond
    // partner and atom 2 as its angle partner, which adds the constraint 2-3 of length 10 sqrt 2
    // to the two along the bonds.
    std::vector<BondedCase> cases = {
        {"no constraints",
         0,
         1,
         {1, 1},
         {1, 1, 2, 1},
         {1, 2, 1, 3, 2, 1, 3},
         {900.0, 0.5, 900.0, 0.5, 55.0, 104.5},
         0,
         {},
         {},
         {}},
        {"bond constraints replace bond functions",
         1,
         1,
         {0, 1},
         {1, 1},
         {2, 1, 3},
         {55.0, 104.5},
         1,
         {1, 1},
         {2, 3},
         {10.0, 10.0}},
        {"Z-matrix constraints replace every function",
         2,
         1,
         {0, 0},
         {},
         {},
         {},
         2,
         {1, 1, 2},
         {2, 3, 3},
         {10.0, 10.0, r2}},
        {"stored 3 reads as the Z-matrix method", 3, 1, {0, 0}, {}, {}, {}, 2, {1, 1, 2}, {2, 3, 3}, {10.0, 10.0, r2}},
    };
    // Entry word 0 writes method 2 whatever is stored; the tables stay as the stored method makes them.
    const std::pair<std::size_t, const char*> wordZero[] = {{0, "entry word 0 writes method 2 only"},
                                                            {1, "entry word 0 with bond constraints"}};
    for (const auto& [from, what] : wordZero) {
        // A copy and not a reference, because push_back below can move the elements of the vector.
        BondedCase c = cases[from];
        c.what = what;
        c.word = 0;
        c.writtenMethod = 2;
        cases.push_back(c);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder and converter for each case, so that no output of the case before can be
        // read by mistake.
        ConvertRun run;
        run.Zep("w", BondedSystem(c.method, c.word).Build());
        run.Functype(kFactors);
        ASSERT_EQ(run.Convert("w"), 0) << run.cnv.GetErrorText().GetString();
        auto rec = Numbered(run.Exp("w"), false);
        ASSERT_EQ(rec.size(), 38u);
        // Two bonds take 16 bytes of atom numbers and then two types of 4 bytes, which makes 24.
        EXPECT_EQ(rec[19].length, 24);
        EXPECT_EQ(rec[19].data.substr(16, 8), "1   1   ") << "two spaces after each bond type";
        EXPECT_EQ(rec[31].I(0), 1);

        // Table 1: both kinds, in order of first appearance, whatever is taken.
        ASSERT_EQ(rec[32].I(0), 2);
        // Written by column for the two functions: kinds, 80-byte formulas and four pairs of ints,
        // 8 + 160 + 32 = 200 bytes. The last three pairs are the group, atom and parameter counts.
        ASSERT_EQ(rec[33].length, 200);
        EXPECT_EQ(rec[33].I(0), 1);
        EXPECT_EQ(rec[33].I(4), 3);
        EXPECT_EQ(rec[33].data.substr(8, 80), Field("bond", 80));
        EXPECT_EQ(rec[33].I(168), 1);
        EXPECT_EQ(rec[33].I(172), 1);
        // A function whose groups were replaced by constraints stays in the table with a count of
        // 0.
        EXPECT_EQ(rec[33].I(176), c.groupCounts[0]);
        EXPECT_EQ(rec[33].I(180), c.groupCounts[1]);
        EXPECT_EQ(rec[33].I(184), 2);
        EXPECT_EQ(rec[33].I(188), 3);
        EXPECT_EQ(rec[33].I(192), 2);
        EXPECT_EQ(rec[33].I(196), 2);
        // The ids of the groups come first and their term counts after them: 1, 1 and then 2, 1
        // without constraints. With both functions replaced the record is empty.
        ASSERT_EQ(rec[34].length, static_cast<std::int32_t>(4 * c.record34.size()));
        for (std::size_t i = 0; i < c.record34.size(); ++i)
            EXPECT_EQ(rec[34].I(4 * i), c.record34[i]) << "record 34 word " << i;
        // The atom numbers of all terms stand before the parameters, so the doubles begin at 4
        // bytes times the number of atoms. Without constraints that is 28, not a multiple of 8.
        ASSERT_EQ(rec[35].length, static_cast<std::int32_t>(4 * c.atoms35.size() + 8 * c.params35.size()));
        for (std::size_t i = 0; i < c.atoms35.size(); ++i)
            EXPECT_EQ(rec[35].I(4 * i), c.atoms35[i]) << "record 35 atom " << i;
        for (std::size_t i = 0; i < c.params35.size(); ++i)
            EXPECT_EQ(rec[35].D(4 * c.atoms35.size() + 8 * i), c.params35[i]) << "record 35 parameter " << i;

        // Table 2: the W-W and W-Ar groups; Ar-Ar is switched off.
        ASSERT_EQ(rec[36].I(0), 1);
        // One function: 4 bytes for the kind, 80 for the formula and three counts of 4.
        ASSERT_EQ(rec[37].length, 96);
        EXPECT_EQ(rec[37].I(0), 10);
        EXPECT_EQ(rec[37].data.substr(4, 80), Field("lj", 80));
        EXPECT_EQ(rec[37].I(84), 2);
        EXPECT_EQ(rec[37].I(88), 2);
        EXPECT_EQ(rec[37].I(92), 2);
        ASSERT_EQ(rec[38].length, 4 * 4 + 8 * 4);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(rec[38].I(4 * i), 1);
        // The lj factors are 1.0 and 3.0, so just the second parameter of a pair changes. The
        // comparison is exact, which is why the products are computed here and not typed as 9.6
        // and 9.9.
        const double lj[4] = {0.15, 3.2 * 3.0, 0.2, 3.3 * 3.0};
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(rec[38].D(16 + 8 * i), lj[i]) << "record 38 parameter " << i;

        ASSERT_EQ(rec[39].length, 24);
        EXPECT_EQ(rec[39].D(0), 1e10);
        EXPECT_EQ(rec[39].D(8), 1.0);
        EXPECT_EQ(rec[39].D(16), 0.5);
        // Both cases with entry word 0 expect 2 here, although their constraint lists stay those
        // of the stored methods 0 and 1.
        EXPECT_EQ(rec[40].I(0), c.writtenMethod);
        EXPECT_EQ(rec[41].I(0), static_cast<std::int32_t>(c.firsts.size()));
        const std::size_t n = c.firsts.size();
        // n first atoms, n second atoms and n lengths take 4 + 4 + 8 bytes per constraint; without
        // constraints the record is empty.
        ASSERT_EQ(rec[42].length, static_cast<std::int32_t>(16 * n));
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ(rec[42].I(4 * i), c.firsts[i]) << "constraint " << i;
            EXPECT_EQ(rec[42].I(4 * (n + i)), c.seconds[i]) << "constraint " << i;
            EXPECT_DOUBLE_EQ(rec[42].D(8 * n + 8 * i), c.distances[i]) << "constraint " << i;
        }

        // Template atoms: global kind numbers count on after the earlier types.
        ASSERT_EQ(rec[18].length, 16 * 5);
        const std::int32_t globalKinds[5] = {1, 2, 2, 3, 3};
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_EQ(rec[18].I(4 * i), globalKinds[i]);
        const double charges[5] = {-0.8, 0.4, 0.4, 0.0, 0.0};
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_EQ(rec[44].D(8 * i), charges[i]);
    }
}

TEST(CnvExpConvert, SupplyVariantWritesItsOwnRecords)
{
    ConvertRun run;
    ZepFixture z = ArgonPair();
    // This magic selects the supply layout, so Build writes the sp block and the records 20 to 28
    // appear in the output.
    z.magic = 0xcdb0b3bb;
    z.types[0].places[1].flag = 3;
    // A type of 0 molecules has no placements. As the last type it is the supply molecule, and the
    // position of its one template atom comes back in record 23.
    MolType tmpl {"Ne", 0, 1, 0, 1, 1, {{1, "Ne  ", 20.18, 0.0, 1.0, 2.0, 3.0}}, {}, {}, {}};
    z.types.push_back(tmpl);
    z.atomKindTotal = 2;
    // Two types make three pairs, and the entries added here have the default values.
    z.entries.resize(3);
    z.sp = {{298.0, 4, 5, 6, {{1, 10}, {2, 20}}, {180.0, 90.0, 0.0}}};
    // The third value stretches the cell and is not repeated in record 26, which has the other
    // four.
    z.spValues = {0.5, 0.25, 2.0, 1.0, 1.5};
    run.Zep("sp", z.Build());
    run.Functype(kOneTypeFree);
    ASSERT_EQ(run.Convert("sp"), 0) << run.cnv.GetErrorText().GetString();
    auto rec = Numbered(run.Exp("sp"), true);
    ASSERT_EQ(rec.size(), 44u);
    EXPECT_EQ(static_cast<std::uint32_t>(rec[1].I(0)), 0xcdb0b3bfu);
    EXPECT_EQ(rec[15].D(16), 20.0) << "c x nc stretched by Sp value 3";
    {
        // A supply height that is no number is refused, not run as none.
        ConvertRun nan;
        // A copy in a folder of its own, so that the checks on rec further down go on with the
        // valid run.
        ZepFixture bad = z;
        bad.spValues[2] = std::nan("");
        nan.Zep("sp", bad.Build());
        nan.Functype(kOneTypeFree);
        EXPECT_EQ(nan.Convert("sp"), 13);
        EXPECT_EQ(std::string(nan.cnv.GetErrorText().GetString()),
                  "Cannot read sp.zep: the supply height (Sp value 3) is not a finite number.");
    }
    {
        // A supply molecule of no atoms is refused as such, before the
        // engine's reader could call its counts impossible.
        ConvertRun empty;
        ZepFixture bad = z;
        // No atoms and no atom kinds, with atomKindTotal lowered to match, so that the empty
        // molecule is what the converter has to object to.
        bad.types.back() = MolType {"Ne", 0, 0, 0, 0, 1, {}, {}, {}, {}};
        bad.atomKindTotal = 1;
        empty.Zep("sp", bad.Build());
        empty.Functype(kOneTypeFree);
        EXPECT_EQ(empty.Convert("sp"), 13);
        EXPECT_EQ(std::string(empty.cnv.GetErrorText().GetString()),
                  "Cannot read sp.zep: the supply molecule 'Ne' has no atoms.");
        EXPECT_FALSE(empty.ExpExists("sp"));
    }
    EXPECT_EQ(rec[20].I(0), 1);
    EXPECT_EQ(rec[21].length, 16);
    EXPECT_EQ(rec[21].D(0), 298.0);
    EXPECT_EQ(rec[21].I(8), 4);
    EXPECT_EQ(rec[21].I(12), 5);
    EXPECT_EQ(rec[22].I(0), 1);
    ASSERT_EQ(rec[23].length, 24);
    EXPECT_EQ(rec[23].D(0), 1.0);
    EXPECT_EQ(rec[23].D(8), 2.0);
    EXPECT_EQ(rec[23].D(16), 3.0);
    EXPECT_EQ(rec[24].I(0), 6);
    EXPECT_EQ(rec[24].I(4), 2);
    // The items are written by column: both first numbers, then both second ones.
    const std::int32_t items[4] = {1, 2, 10, 20};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(rec[25].I(4 * i), items[i]);
    const double values[4] = {0.5, 0.25, 1.0, 1.5};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(rec[26].D(8 * i), values[i]);
    // The .zep has the angles in degrees: 180, 90 and 0 become pi, pi / 2 and 0.
    const double pi = 4.0 * std::atan(1.0);
    EXPECT_DOUBLE_EQ(rec[27].D(0), pi);
    EXPECT_DOUBLE_EQ(rec[27].D(8), pi / 2);
    EXPECT_EQ(rec[27].D(16), 0.0);
    EXPECT_EQ(rec[28].I(0), 0);
    // The 3 is the flag given to the second placement above.
    EXPECT_EQ(rec[28].I(4), 3);
    // The stretched cell: z of the second atom is 7.5 / 20 - 0.5.
    EXPECT_NEAR(rec[29].D(40), -0.125, 1e-12);
    // Charges of three template atoms, two of argon and one of neon, in the last record of this
    // variant.
    EXPECT_EQ(rec[44].length, 24);
    EXPECT_EQ(rec.count(45), 0u);
}

TEST(CnvExpConvert, ContinuationAppendsRestartFileByteForByte)
{
    ConvertRun run;
    ZepFixture z = ArgonPair();
    // The name of the previous run picks the .rst, while the output file and record 3 go by the
    // name of the new run.
    z.previousRun = "argon";
    z.continuation = 1;
    run.Zep("argon_rst001", z.Build());
    run.Functype(kOneTypeFree);
    velt::db::RestartData rst;
    // The bytes vary along the block, so a lost or shifted piece shows up in the comparison. i *
    // 7919 stays below 2^31 for these values of i.
    for (int i = 0; i < 70000; ++i)
        rst.engineState.push_back(static_cast<unsigned char>((i * 7919) >> 3));
    const auto bytes = velt::db::RestartFile::Write(rst, "argon");
    const std::string restart(bytes.begin(), bytes.end());
    run.env.WriteFile("runs/argon.rst", restart);
    ASSERT_EQ(run.Convert("argon_rst001"), 0) << run.cnv.GetErrorText().GetString();
    std::string tail;
    auto rec = Numbered(run.Exp("argon_rst001"), false, &tail);
    ASSERT_EQ(rec.size(), 38u);
    EXPECT_EQ(rec[9].I(0), 1);
    EXPECT_EQ(rec[3].data, Field("argon_rst001", 256));
    // Comparing inside EXPECT_TRUE keeps a failure from printing more than 70000 bytes; the
    // message gives the two sizes instead.
    EXPECT_TRUE(tail == restart) << "restart bytes appended unchanged (" << tail.size() << " of " << restart.size()
                                 << ")";
}

TEST(CnvExpConvert, ARestartFileCutAtAnyEighthIsNamedBeforeTheEngineSeesIt)
{
    velt::db::RestartData rst;
    rst.atoms = 2;
    // Three coordinates for each of the two atoms, and three velocities likewise.
    rst.x.assign(6, 1.0);
    rst.v.assign(6, 0.0);
    rst.engineState.assign(3000, 5);
    const auto whole = velt::db::RestartFile::Write(rst, "argon");
    for (int eighth = 0; eighth < 8; ++eighth) {
        SCOPED_TRACE(eighth);
        ConvertRun run;
        ZepFixture z = ArgonPair();
        z.previousRun = "argon";
        z.continuation = 1;
        run.Zep("argon_rst001", z.Build());
        run.Functype(kOneTypeFree);
        // The product is taken before the division, so eighth 0 gives an empty file and 7 keeps
        // seven eighths of it. The whole file is not among the cases.
        run.env.WriteFile("runs/argon.rst", std::string(whole.begin(), whole.begin() + whole.size() * eighth / 8));
        EXPECT_EQ(run.Convert("argon_rst001"), 8);
        const std::string text = run.cnv.GetErrorText().GetString();
        // rfind at position 0 tests for a beginning. The reason that follows may differ with the
        // place of the cut, so it is left out of the comparison.
        EXPECT_EQ(text.rfind("The restart file argon.rst cannot be used: argon.rst: ", 0), 0u) << text;
        EXPECT_FALSE(fs::exists(run.folder + "/argon_rst001.exp"));
    }
}

// prepare fills the folder of a new run, which then converts name; code and text are compared
// exactly.
struct FailureCase {
    const char* what;
    std::function<void(ConvertRun&)> prepare;
    const char* name;
    int code;
    const char* text;
};

std::string Truncated(std::size_t keep)
{
    // Build sets the length word before the cut, so it still states the full size.
    return ArgonPair().Build().substr(0, keep);
}

TEST(CnvExpFailure, EachFailureGivesItsCodeAndTextAndLeavesNoExp)
{
    // The count and the header announce a type with two parameters, but its formula, parameter
    // names and factors do not follow.
    const std::string functypeShort = "1\n/* lj */\n10 0 2 2\n";
    const std::vector<FailureCase> cases = {
        {"empty name",
         [](ConvertRun& r) {
             // Both inputs are in place, so the empty name alone brings about code 7, and it comes
             // without a text.
             r.Zep("argon", ArgonPair().Build());
             r.Functype(kOneTypeFree);
         },
         "", 7, ""},
        {"missing .zep", [](ConvertRun& r) { r.Functype(kOneTypeFree); }, "argon", 7,
         "Cannot open argon.zep: file not found (No such file or directory)."},
        {"not an MD input",
         [](ConvertRun& r) {
             r.Zep("argon", std::string(400, 'x'));
             r.Functype(kOneTypeFree);
         },
         "argon", 13, "Cannot read argon.zep: it is not an MD input document."},
        {"first part cut short",
         [](ConvertRun& r) {
             // Byte 600 lies in the first atom record: the fields up to the type counts take 534
             // bytes and the one type head 36, so the atoms begin at 570.
             r.Zep("argon", Truncated(600));
             r.Functype(kOneTypeFree);
         },
         "argon", 13, "Cannot read argon.zep."},
        {"potential part cut short",
         [](ConvertRun& r) {
             std::string b = ArgonPair().Build();
             // The last 20 bytes are the second tree's opening word and the two charges, so the
             // read fails in the potential part, with code 14 instead of 13.
             r.Zep("argon", b.substr(0, b.size() - 20));
             r.Functype(kOneTypeFree);
         },
         "argon", 14, "Cannot read argon.zep."},
        {"missing functype.dat", [](ConvertRun& r) { r.Zep("argon", ArgonPair().Build()); }, "argon", 11,
         "Cannot open functype.dat in the Potential Libraries directory: file not found (No such file or directory)."},
        {"functype.dat ends early",
         [&](ConvertRun& r) {
             r.Zep("argon", ArgonPair().Build());
             r.Functype(functypeShort);
         },
         "argon", 16, "Cannot read functype.dat in the Potential Libraries directory."},
        {"functype.dat empty",
         [](ConvertRun& r) {
             r.Zep("argon", ArgonPair().Build());
             r.Functype("");
         },
         "argon", 16, "Cannot read functype.dat in the Potential Libraries directory."},
        {"a factor field without a number",
         [](ConvertRun& r) {
             r.Zep("argon", ArgonPair().Build());
             // The header asks for two factors, but the last line has just one.
             r.Functype("1\n/* lj */\n10 0 2 2\nf\ne               s\n1.0\n");
         },
         "argon", 16, "Cannot read functype.dat in the Potential Libraries directory."},
        {"continuation without .rst",
         [](ConvertRun& r) {
             ZepFixture z = ArgonPair();
             // continuation stays 0 here: the name of a previous run is enough to make the .rst
             // necessary.
             z.previousRun = "first";
             r.Zep("argon", z.Build());
             r.Functype(kOneTypeFree);
         },
         "argon", 8, "Cannot open first.rst: file not found (No such file or directory)."},
        {"previous-run name with a folder",
         [](ConvertRun& r) {
             ZepFixture z = ArgonPair();
             // The name becomes part of the path of the .rst, and this one would lead out of the
             // run's folder.
             z.previousRun = "../first";
             r.Zep("argon", z.Build());
             r.Functype(kOneTypeFree);
         },
         "argon", 13, "Cannot read argon.zep: the previous-run name is not a plain file name."},
        {"previous-run name ..",
         [](ConvertRun& r) {
             ZepFixture z = ArgonPair();
             z.previousRun = "..";
             r.Zep("argon", z.Build());
             r.Functype(kOneTypeFree);
         },
         "argon", 13, "Cannot read argon.zep: the previous-run name is not a plain file name."},
        {"sampling interval 0",
         [](ConvertRun& r) {
             ZepFixture z = ArgonPair();
             z.tempOn = 1;
             // k1 is the sampling interval; with schedule 1 switched on and a stage to expand, 0
             // gives no way to the next point.
             z.k1 = 0;
             z.stages1 = {{100, 350.0}};
             r.Zep("argon", z.Build());
             r.Functype(kOneTypeFree);
         },
         "argon", 13, "Cannot read argon.zep: the sampling interval of schedule 1 is 0, below 1."},
        {"151 stages",
         [](ConvertRun& r) {
             ZepFixture z = ArgonPair();
             z.secondOn = 1;
             z.k2 = 1;
             z.stages2.assign(151, {10, 12.0});
             r.Zep("argon", z.Build());
             r.Functype(kOneTypeFree);
         },
         "argon", 13, "Cannot read argon.zep: schedule 2 has 151 stages, more than 150."},
        {"a stage count past the file",
         [](ConvertRun& r) {
             std::string b = ArgonPair().Build();
             // The sum passes magic and length, title, date, two comments, the 36 bytes of run
             // settings, two switches and the temperature. At byte 434 the count becomes
             // 2147483647, while the size of the file stays the same.
             b.replace(8 + 256 + 8 + 30 + 80 + 36 + 8 + 8, 4, std::string("\x7f\xff\xff\xff", 4)); // N1
             r.Zep("argon", b);
             r.Functype(kOneTypeFree);
         },
         "argon", 13, "Cannot read argon.zep."},
        {"a schedule longer than the engine input can hold",
         [](ConvertRun& r) {
             ZepFixture z = ArgonPair();
             z.tempOn = 1;
             z.k1 = 1;
             // 150 stages are still allowed, so it is the sum of the steps that fails: 150 x
             // 2000000000 is 3 x 10^11.
             z.stages1.assign(150, {2000000000, 400.0});
             r.Zep("argon", z.Build());
             r.Functype(kOneTypeFree);
         },
         "argon", 13, "Cannot read argon.zep: schedule 1 reaches beyond step 2147483647."},
        {"a molecule-type count past the file",
         [](ConvertRun& r) {
             ZepFixture z = ArgonPair();
             std::string b = z.Build();
             // molecule-type count of the cell block
             const std::size_t at = 8 + 256 + 8 + 30 + 80 + 36 + 8 + 16 + 16 + 4 + 48 + 12 + 4;
             // The count at byte 526 becomes 16777216, and type heads of 36 bytes each for that
             // many cannot fit in the file. The length 4 is given because the literal contains
             // zero bytes, which would end it early.
             b.replace(at, 4, std::string("\x01\x00\x00\x00", 4));
             r.Zep("argon", b);
             r.Functype(kOneTypeFree);
         },
         "argon", 13, "Cannot read argon.zep."},
        {"a bond to an atom outside the molecule",
         [](ConvertRun& r) {
             ZepFixture z = BondedSystem(1, 1);
             // The molecule has the atoms 1 to 3.
             z.types[0].bondRecs[1].b = 4;
             r.Zep("argon", z.Build());
             r.Functype(kOneTypeFree);
         },
         "argon", 13, "Cannot read argon.zep: a bond of molecule type 1 names an atom outside the molecule."},
        {"a Z-matrix partner outside the molecule",
         [](ConvertRun& r) {
             ZepFixture z = BondedSystem(2, 1);
             // The third atom needs an angle partner, and 0 names no atom. Method 2 is chosen
             // because it makes constraints from the Z-matrix.
             z.types[0].zmat[2].angleRef = 0;
             r.Zep("argon", z.Build());
             r.Functype(kOneTypeFree);
         },
         "argon", 14, "Cannot read argon.zep: the Z-matrix of molecule type 1 names an atom outside the molecule."},
        {"a cell without volume",
         [](ConvertRun& r) {
             ZepFixture z = ArgonPair();
             // At gamma 0 the a and b axes are parallel.
             z.gamma = 0.0;
             r.Zep("argon", z.Build());
             r.Functype(kOneTypeFree);
         },
         "argon", 13, "Cannot read argon.zep: the cell has no volume."},
        {"more function kinds than the table holds",
         [](ConvertRun& r) {
             ZepFixture z = ArgonPair();
             // The <= gives one kind more than the limit. The kinds differ from each other, as the
             // limit is on distinct kinds in a tree, and they need no parameters or groups.
             for (int k = 0; k <= CnvExp::kMaxFunctionKinds; ++k)
                 z.tree2.push_back({k, "f", 2, 0, {}});
             r.Zep("argon", z.Build());
             r.Functype(kOneTypeFree);
         },
         "argon", 14, "Cannot read argon.zep: potential tree 2 has more than 100 function kinds."},
        {"the oldest layout",
         [](ConvertRun& r) {
             std::string b = ArgonPair().Build();
             // Just the first word changes and the rest stays as Build wrote it, so the refusal
             // comes from the magic number.
             b.replace(0, 4, std::string("\xcd\xb0\xb1\xb7", 4));
             r.Zep("argon", b);
             r.Functype(kOneTypeFree);
         },
         "argon", 13, "Cannot read argon.zep: it has the oldest layout; open it and save it again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConvertRun run;
        c.prepare(run);
        EXPECT_EQ(run.Convert(c.name), c.code);
        EXPECT_EQ(std::string(run.cnv.GetErrorText()), c.text);
        EXPECT_FALSE(run.ExpExists("argon")) << "no .exp under the final name";
        // Searching the whole name, not just its ending, also catches a temporary name that merely
        // contains .exp.
        for (const auto& f : run.FolderFiles())
            EXPECT_EQ(f.find(".exp"), std::string::npos) << "left behind: " << f;
    }
}

// Each file the converter reads, when no regular file stands under its
// name, is refused at once with what stands there.
TEST(CnvExpFailure, SpecialFilesInPlaceOfItsInputsAreNamedAtOnce)
{
    struct Input {
        const char* name;
        int code;
        const char* sentence;
    };
    const Input inputs[] = {
        {"runs/argon.zep", 7, "Cannot open argon.zep: "},
        {"PotLib/functype.dat", 11, "Cannot open functype.dat in the Potential Libraries directory: "},
        {"runs/first.rst", 8, "Cannot open first.rst: "}};
    for (const Input& in : inputs) {
        // The folder of probe holds the special files until they are moved, so it has to live
        // through the inner loop. A new set is made for each input, since the rename below takes
        // the files away.
        ConvertRun probe;
        for (const auto& special : testing_support::MakeSpecialFiles(probe.env.Path("special"), "x")) {
            SCOPED_TRACE(std::string(in.name) + " as " + special.label);
            ConvertRun run;
            ZepFixture z = ArgonPair();
            // Without a previous run the .rst would not be needed, and the third input would go
            // untested.
            z.previousRun = "first";
            run.Zep("argon", z.Build());
            run.Functype(kOneTypeFree);
            run.env.WriteFile("runs/first.rst", "restart");
            const std::string path = run.env.Path(in.name);
            // The regular file is removed and the special one takes its exact path; the other two
            // inputs stay as they were, so the code shows which one was refused.
            fs::remove(path);
            fs::rename(special.path, path);
            const std::vector<testing_support::SpecialFile> moved {{special.label, path, special.cause}};
            // Opening a pipe without a writer, for example, can wait forever, so the conversion
            // has to end within 3 seconds.
            EXPECT_TRUE(testing_support::FinishesWithin([&] { run.Convert("argon"); }, 3.0, moved));
            EXPECT_EQ(run.code, in.code);
            EXPECT_EQ(std::string(run.cnv.GetErrorText()), std::string(in.sentence) + special.cause + ".");
            EXPECT_FALSE(run.ExpExists("argon"));
        }
    }
}

TEST(CnvExpFailure, FailureKeepsAnEarlierExp)
{
    ConvertRun run;
    run.Zep("argon", ArgonPair().Build());
    run.Functype(kOneTypeFree);
    ASSERT_EQ(run.Convert("argon"), 0);
    const std::string good = run.Exp("argon");
    fs::remove(run.potLib + "/functype.dat");
    // A new converter carries nothing over from the first run; with functype.dat gone it has to
    // stop with code 11.
    CnvExp again;
    EXPECT_EQ(again.Convert("argon", run.folder.c_str(), run.folder.c_str(), run.potLib.c_str(), ".zep", ".exp", ".rst",
                            "functype.dat"),
              11);
    // The earlier output has to be the same to the byte, neither removed nor partly overwritten.
    EXPECT_EQ(run.Exp("argon"), good);
}

TEST(CnvExpFailure, ExpThatCannotBePutInPlaceIsAWriteFailure)
{
    ConvertRun run;
    run.Zep("argon", ArgonPair().Build());
    run.Functype(kOneTypeFree);
    // A folder with a file in it now stands under the output name, and a finished file cannot be
    // renamed over it.
    run.env.WriteFile("runs/argon.exp/keep", "a folder in the way");
    EXPECT_EQ(run.Convert("argon"), 17);
    // The text names the cause, as a save's would.
    EXPECT_EQ(std::string(run.cnv.GetErrorText()).rfind("Cannot write argon.exp: ", 0), 0u) << run.cnv.GetErrorText();
    // A text longer than the fixed words and the full stop shows that a cause stands between them.
    EXPECT_GT(std::string(run.cnv.GetErrorText()).size(), std::string("Cannot write argon.exp: .").size());
    EXPECT_EQ(run.FolderFiles(), (std::vector<std::string> {"argon.exp", "argon.zep"})) << "no temporary file left";
}

TEST(CnvExpConvert, VersionOneFileGivesBothEntryValuesTheOne)
{
    ConvertRun run;
    ZepFixture z = BondedSystem(0, 1);
    z.magic = 0xcdb0b3b7; // 20-byte title, short placements, one entry value
    z.entries[0].value1 = 70.0;
    z.entries[0].value2 = 99.0; // not stored in this version
    z.cellVersion = 3; // an obsolete cell block, read past
    run.Zep("old", z.Build());
    run.Functype(kOneTypeFree);
    // The fixture writes no version-3 block: insert an empty one (count 0).
    std::string b = z.Build();
    // The title is 20 bytes wide in this layout. The last 76 bytes are the cell block: its version
    // 4, six doubles 48, three repeats 12 and three counts 12.
    const std::size_t cellEnd = 8 + 20 + 8 + 30 + 80 + 36 + 8 + 16 + 16 + 76;
    b.insert(cellEnd, std::string(4, '\0'));
    // The length word gives the bytes of the whole file.
    const std::uint32_t length = static_cast<std::uint32_t>(b.size());
    // Build set the length before the insertion, so it is 4 too small by now; it is written anew
    // with the highest byte first, as the file's ints are.
    for (int i = 0; i < 4; ++i)
        b[std::size_t(4 + i)] = static_cast<char>((length >> (24 - 8 * i)) & 0xff);
    run.Zep("old", b);
    ASSERT_EQ(run.Convert("old"), 0) << run.cnv.GetErrorText().GetString();
    auto rec = Numbered(run.Exp("old"), false);
    // 70 / 100 goes to both places, and the fixture's 99 has not reached the file.
    EXPECT_EQ(rec[39].D(8), 0.7);
    EXPECT_EQ(rec[39].D(16), 0.7);
    EXPECT_EQ(rec[45].I(0), 0) << "older files carry no motion flags";
}

} // namespace

namespace {

// The same argon pair made the way the program makes it: a system built
// into a new document, potentials reset, saved by the document's writer.
TEST(CnvExpConvert, DocumentSavedArgonPairConvertsLikeTheHandBuiltOne)
{
    KesDbMolCrystal sys;
    sys.a = sys.b = sys.c = 10.0;
    sys.alpha = sys.beta = sys.gamma = 90.0;
    // These are fractions of the cell, while ArgonPair gives the same sites as lengths: 0.5 here
    // is 5.0 there.
    const double sites[2][3] = {{0.0, 0.0, 0.0}, {0.5, 0.25, 0.75}};
    for (const auto& s : sites) {
        // The crystal has two molecules of one atom and the hand-built input one molecule of two;
        // the comparison of record 17 below expects both to come out the same.
        auto* m = new KesDbMolecule("Ar");
        m->AppendAtom(new KesDbAtomV("Ar  ", Vertex3D(s[0], s[1], s[2]), 39.948, 0.0, 0.5));
        m->UpdateAtomTypeList();
        sys.AppendMol(m);
    }
    sys.UpdateMolTypeList();
    CZepDoc doc;
    ASSERT_NE(doc.SetSystemFromCrystal(sys), 0);
    // ArgonPair has its cut-off fixed at 5.0, so the records can agree only if the document has
    // arrived at the same value.
    ASSERT_EQ(doc.m_interCutoff, 5.0) << "potential table reset to half the cell width";

    ConvertRun run;
    run.Zep("argon", doc.WriteZepBytes("argon"));
    run.Functype(kOneTypeFree);
    ASSERT_EQ(run.Convert("argon"), 0) << run.cnv.GetErrorText().GetString();
    auto fromDoc = Numbered(run.Exp("argon"), false);

    ConvertRun hand;
    ZepFixture z = ArgonPair();
    // The new document has no comments, and the two texts would otherwise make records 4 and 5
    // differ.
    z.comment1 = z.comment2 = "";
    hand.Zep("argon", z.Build());
    hand.Functype(kOneTypeFree);
    ASSERT_EQ(hand.Convert("argon"), 0);
    auto fromHand = Numbered(hand.Exp("argon"), false);

    // Equal sizes first, because fromDoc[no] would add an empty record for a number it lacks.
    ASSERT_EQ(fromDoc.size(), fromHand.size());
    for (const auto& [no, r] : fromHand) {
        EXPECT_EQ(fromDoc[no].offset, r.offset) << "record " << no;
        // The first 8 bytes are skipped because the document writes its own date there and the
        // fixture a fixed one; the comment after them has to agree.
        if (no == 4) // the saving date
            EXPECT_EQ(fromDoc[no].data.substr(8), r.data.substr(8));
        else if (no == 29)
            for (std::size_t i = 0; i < 6; ++i)
                EXPECT_NEAR(fromDoc[no].D(8 * i), r.D(8 * i), 1e-12) << "fractional value " << i;
        else
            EXPECT_TRUE(fromDoc[no].data == r.data) << "record " << no;
    }
}

} // namespace

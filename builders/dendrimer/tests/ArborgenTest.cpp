// The dendrimer builder: input checks as one table, the shape of grown
// dendrimers, repeatable seeds and the log.
#include "DendrimerBuilder.h"
#include "DendrimerLog.h"
#include "DendronTurn.h"
#include "MolFixtures.h"

#include "molrec/BuilderFiles.h"
#include "molrec/MolRecord.h"

#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <vector>

using namespace velt::arborgen;
using velt::molrec::Molecule;
using velt::molrec::kArborgenNameLength;

namespace {

// 2023-11-14 22:13:20 UTC.
std::time_t FixedNow()
{
    // The same value comes back on each call, so a log's start and end times are equal and its
    // whole text can be compared.
    return 1700000000;
}

// The array is taken by reference so that sizeof gives the field's full size; a plain pointer
// parameter would give the size of a pointer. Text that is too long is cut and still ends in a
// terminator, so a case that needs an unterminated field has to fill it with memset.
void Copy(char (&field)[ARBORGEN_PATH_SIZE], const std::string& text)
{
    std::snprintf(field, sizeof field, "%s", text.c_str());
}

// A workspace with a propane core (connection hydrogens 4 on C1 and 9 on
// C3), a propane dendron (head hydrogen 4 on C1, connection points 9 and 10
// on C3) and a propane surface (head hydrogen 4).
struct Workspace {
    testing_support::TempEnvironment env;
    // Bind hands out the addresses of these vectors' elements, so they have to outlive the build
    // and must not be resized between Bind and the build.
    std::vector<int32_t> coreIds {4, 9};
    std::vector<int32_t> dendronIds {9, 10};
    std::vector<int32_t> weights {1, 1};
    CDenDendron dendron {};
    CDenDendron second {};
    CDenDendron kinds[2] {};
    CDenSurface surface {};
    CDenInput input {};
    // The clock handed to BuildDendrimer. A test that needs a chosen time seed replaces it before
    // Build.
    std::time_t (*now)() = FixedNow;

    // Leaves a record that builds with code 0, so a test changes only what it is about. The time
    // zone is set for the whole process and tzset makes the C library take it up; without it the
    // expected log times would depend on the machine.
    Workspace()
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        // The head and tail folders have to exist below the base folder: a base folder without
        // them is refused with code 5.
        for (const char* folder : {"base/monomer/head", "base/monomer/tail", "out", "mol"})
            std::filesystem::create_directories(env.Path(folder));
        for (const char* name : {"core", "dendron", "surface"})
            Write(std::string("mol/") + name + ".mol", molrec_fixtures::Text(molrec_fixtures::Propane(name)));
        Copy(input.spareFolder, env.Path("spare/"));
        // The output folder ends in a backslash and the base folder in a slash, while Result reads
        // "out/dendrimer.mol": a build has to cope with either ending.
        Copy(input.outputFolder, env.Path("out") + "\\");
        Copy(input.baseFolder, env.Path("base/"));
        input.generations = 1;
        input.dendronKinds = 1;
        input.surfaceKinds = 1;
        input.nextGenerationProbability = 1.0;
        input.seedMode = 0;
        Copy(input.core.filePath, env.Path("mol/core.mol"));
        Copy(dendron.filePath, env.Path("mol/dendron.mol"));
        dendron.probability = 1.0;
        dendron.headHydrogen = 4;
        Copy(surface.filePath, env.Path("mol/surface.mol"));
        surface.headHydrogen = 4;
        surface.probability = 1.0;
        Bind();
    }

    // The stream is a temporary, so the file is flushed and closed by the end of the statement and
    // a build that follows sees all of it. Truncating lets a test replace a molecule the
    // constructor wrote while the path in the record stays valid.
    void Write(const std::string& relative, const std::string& text)
    {
        std::ofstream(env.Path(relative), std::ios::binary | std::ios::trunc) << text;
    }

    // Points the record at the current arrays.
    void Bind()
    {
        // Assigning to a vector can move its elements, so the pointers and counts are taken afresh
        // before each build. Points and weights are counted separately, which lets a test give one
        // weight for two points and get 521.
        input.core.connectionIds = coreIds.data();
        input.core.connectionCount = static_cast<int32_t>(coreIds.size());
        dendron.connectionIds = dendronIds.data();
        dendron.connectionCount = static_cast<int32_t>(dendronIds.size());
        dendron.weights = weights.data();
        dendron.weightCount = static_cast<int32_t>(weights.size());
        input.dendrons = &dendron;
        // The second kind shares the first one's points and weights; its file, head hydrogen and
        // probability are left to the test. Both are copied into one array because the builder
        // needs them side by side. A count other than 2 leaves the pointer at the single record.
        if (input.dendronKinds == 2) {
            second.connectionIds = dendron.connectionIds;
            second.connectionCount = dendron.connectionCount;
            second.weights = dendron.weights;
            second.weightCount = dendron.weightCount;
            kinds[0] = dendron;
            kinds[1] = second;
            input.dendrons = kinds;
        }
        input.surfaces = &surface;
    }

    // Changes made to the record itself once it points at the arrays.
    std::function<void(CDenInput&)> lastly;

    // Binds, applies the test's last change and builds, returning the builder's code. The order
    // matters: a null pointer or a false count set before Bind would be overwritten by it.
    int Build()
    {
        Bind();
        if (lastly)
            lastly(input);
        return BuildDendrimer(input, now);
    }

    // Reads the written file back, so the tests check what a user gets rather than the builder's
    // memory. A failed read marks the test as failed but still returns the molecule, so call it
    // after a build that returned 0.
    Molecule Result() const
    {
        std::ifstream in(env.Path("out/dendrimer.mol"));
        Molecule m(kArborgenNameLength);
        EXPECT_EQ(velt::molrec::ReadMolecule(in, m), 0);
        return m;
    }
};

// Bonds per atom, and how many of each atom's bonds are joining bonds
// (1.4 A, the length a join gives; propane's own are 1.54 and 1.09).
struct Shape {
    // Key: the number of joining bonds on a carbon; value: how many carbons have that number.
    std::map<int, int> carbonsByJoins;
    bool everyCarbonHasFourBonds = true;
    bool everyHydrogenHasOneCarbon = true;
    bool bondLengthsKept = true;
    int joins = 0;
};

// Sorts bonds by the first letter of their atoms' names and by length. It suits molecules of
// carbon and hydrogen with single bonds: any other atom is counted as a hydrogen, and a double
// bond counts once towards a carbon's four.
Shape ShapeOf(const Molecule& m)
{
    Shape s;
    const int n = m.AtomCount();
    // Atom numbers in bond records start at 1, so element 0 stays unused and an atom's record is
    // at its number minus 1.
    std::vector<int> degree(n + 1, 0), joins(n + 1, 0);
    for (const auto& b : m.bonds.records) {
        const auto& a1 = m.atoms.records[b.first - 1];
        const auto& a2 = m.atoms.records[b.second - 1];
        ++degree[b.first];
        ++degree[b.second];
        const double d = molrec_fixtures::Distance(a1, a2);
        const bool hydrogen = a1.name[0] == 'H' || a2.name[0] == 'H';
        if (hydrogen) {
            s.everyHydrogenHasOneCarbon &= a1.name[0] == 'C' || a2.name[0] == 'C';
            // The tolerance of 0.002 A leaves room for the rounding of coordinates in the file,
            // yet is far below the 0.14 A between a join and a propane C-C bond, so length alone
            // tells the two apart.
            s.bondLengthsKept &= std::fabs(d - 1.09) < 2e-3;
        } else if (std::fabs(d - 1.4) < 2e-3) {
            ++joins[b.first];
            ++joins[b.second];
            ++s.joins;
        } else {
            // A bond between carbons that is not a join has to be one of propane's own; a
            // stretched or misplaced join also ends up here and clears the flag.
            s.bondLengthsKept &= std::fabs(d - 1.54) < 2e-3;
        }
    }
    for (int i = 1; i <= n; ++i) {
        if (m.atoms.records[i - 1].name[0] == 'C') {
            // A removed hydrogen without a join in its place leaves three bonds, and a join
            // without a removed hydrogen leaves five.
            s.everyCarbonHasFourBonds &= degree[i] == 4;
            ++s.carbonsByJoins[joins[i]];
        } else {
            // Completes the test in the bond loop: there the partner has to be a carbon, here
            // there has to be exactly one bond, so a hydrogen left loose with no bond is caught
            // too.
            s.everyHydrogenHasOneCarbon &= degree[i] == 1;
        }
    }
    return s;
}

} // namespace

TEST(ArborgenTest, InputChecksRefuseWithTheirCodes)
{
    // Each case changes a workspace that would otherwise build and names the code expected. Counts
    // of a million are set through lastly while the arrays stay tiny, so they have to be refused
    // before the arrays are walked. The atom count for 10 generations comes from 2,048 ends and
    // 2,046 dendrons: 4,095 propanes with 4,094 joins give 45,045 - 8,188 = 36,857 atoms.
    const struct {
        const char* what;
        std::function<void(Workspace&)> change;
        int code;
    } cases[] = {
        {"missing core file", [](Workspace& w) { Copy(w.input.core.filePath, w.env.Path("mol/none.mol")); }, 500},
        {"unreadable core file",
         [](Workspace& w) {
             // The file exists but cannot be parsed, which separates code 501 from the 500 of a
             // missing file.
             w.Write("mol/bad.mol", "\n\n\n\n\nbad x\n");
             Copy(w.input.core.filePath, w.env.Path("mol/bad.mol"));
         },
         501},
        {"core id 2", [](Workspace& w) { w.coreIds = {4, 2}; }, 502},
        {"core id on a carbon", [](Workspace& w) { w.coreIds = {3}; }, 503},
        {"core of two carbons",
         [](Workspace& w) {
             using molrec_fixtures::Line;
             // Atom 4 is a hydrogen on the first carbon, so the point itself is acceptable and the
             // size of the core is what gets refused.
             w.Write("mol/ethane.mol",
                             molrec_fixtures::Text(molrec_fixtures::FromZmat(
                                 "ethane",
                                 {Line {"C", 0, 0, 0, 0, 0, 0}, Line {"C", 1, 1.54, 0, 0, 0, 0},
                                  Line {"H", 2, 1.09, 1, 109.47, 0, 0}, Line {"H", 1, 1.09, 2, 109.47, 3, 180}},
                                 {{1, 2}, {2, 3}, {1, 4}})));
             Copy(w.input.core.filePath, w.env.Path("mol/ethane.mol"));
             w.coreIds = {4};
         },
         504},
        {"dendron head among its points",
         [](Workspace& w) {
             // Two things are wrong at once: the head hydrogen 4 is also a point, and the file is
             // missing. Expecting 506 rather than 507 fixes the order: the ids are compared before
             // the file is opened.
             w.dendronIds = {9, 4};
             Copy(w.dendron.filePath, w.env.Path("mol/none.mol"));
         },
         506},
        {"missing dendron file", [](Workspace& w) { Copy(w.dendron.filePath, w.env.Path("mol/none.mol")); }, 507},
        {"dendron point out of range", [](Workspace& w) { w.dendronIds = {9, 12}; }, 510},
        {"dendron point on a carbon", [](Workspace& w) { w.dendronIds = {9, 3}; }, 512},
        {"dendron point beside its head", [](Workspace& w) { w.dendronIds = {9, 5}; }, 513},
        {"missing surface file", [](Workspace& w) { Copy(w.surface.filePath, w.env.Path("mol/none.mol")); }, 515},
        {"surface head out of range", [](Workspace& w) { w.surface.headHydrogen = 40; }, 517},
        {"surface whose only hydrogen is its head",
         [](Workspace& w) {
             using molrec_fixtures::Line;
             // Three carbons and one hydrogen, which is also the head hydrogen 4. The builder
             // looks for another hydrogen on a different carbon and finds none.
             w.Write("mol/lone.mol",
                             molrec_fixtures::Text(molrec_fixtures::FromZmat(
                                 "lone",
                                 {Line {"C", 0, 0, 0, 0, 0, 0}, Line {"C", 1, 1.54, 0, 0, 0, 0},
                                  Line {"C", 2, 1.54, 1, 109.47, 0, 0}, Line {"H", 1, 1.09, 2, 109.47, 3, 180}},
                                 {{1, 2}, {2, 3}, {1, 4}})));
             Copy(w.surface.filePath, w.env.Path("mol/lone.mol"));
         },
         520},
        {"no point carries on", [](Workspace& w) {
             // Generation 1 leaves 4 open points, and 0.1 of 4 is less than one point, so
             // generation 2 would have nothing to join to.
             w.input.generations = 2;
             w.input.nextGenerationProbability = 0.1;
         },
         8},
        {"no monomer folders", [](Workspace& w) { Copy(w.input.baseFolder, w.env.Path("elsewhere")); }, 5},
        {"fewer weights than points", [](Workspace& w) { w.weights = {1}; }, 521},
        {"negative generation count", [](Workspace& w) { w.input.generations = -1; }, 522},
        {"points without their array",
         [](Workspace& w) { w.lastly = [](CDenInput& in) { in.core.connectionIds = nullptr; }; }, 522},
        {"generations without a dendron kind", [](Workspace& w) { w.input.dendronKinds = 0; }, 523},
        {"no surface kind", [](Workspace& w) { w.input.surfaceKinds = 0; }, 524},
        {"output folder without its terminator",
         [](Workspace& w) { std::memset(w.input.outputFolder, 'x', ARBORGEN_PATH_SIZE); }, 525},
        {"empty output folder", [](Workspace& w) { Copy(w.input.outputFolder, ""); }, 526},
        {"empty base folder", [](Workspace& w) { Copy(w.input.baseFolder, ""); }, 526},
        {"a million dendron kinds", [](Workspace& w) { w.lastly = [](CDenInput& in) { in.dendronKinds = 1000000; }; },
         527},
        {"a million core points",
         [](Workspace& w) { w.lastly = [](CDenInput& in) { in.core.connectionCount = 1000000; }; }, 527},
        {"next generation NaN", [](Workspace& w) { w.input.nextGenerationProbability = std::nan(""); }, 528},
        {"next generation infinite", [](Workspace& w) { w.input.nextGenerationProbability = HUGE_VAL; }, 528},
        {"next generation negative", [](Workspace& w) { w.input.nextGenerationProbability = -0.5; }, 528},
        {"dendron probability NaN", [](Workspace& w) { w.dendron.probability = std::nan(""); }, 528},
        {"dendron probability above one", [](Workspace& w) { w.dendron.probability = 1.5; }, 528},
        {"surface probability negative", [](Workspace& w) { w.surface.probability = -1; }, 528},
        {"negative weight", [](Workspace& w) { w.weights = {1, -1}; }, 529},
        {"10 generations: 36,857 atoms", [](Workspace& w) { w.input.generations = 10; }, 530},
        {"30 generations", [](Workspace& w) { w.input.generations = 30; }, 530},
        {"every generation there is", [](Workspace& w) { w.input.generations = INT32_MAX; }, 530},
    };
    for (const auto& c : cases) {
        // A fresh workspace per case keeps one case's changes and files away from the next.
        Workspace w;
        c.change(w);
        // EXPECT rather than ASSERT, so that one wrong code does not hide the cases after it.
        EXPECT_EQ(w.Build(), c.code) << c.what;
    }
}

TEST(ArborgenTest, OneGenerationHoldsCoreDendronsAndSurfacesWithNoRemovedHydrogenLeft)
{
    Workspace w;
    ASSERT_EQ(w.Build(), 0);
    const Molecule m = w.Result();
    // 7 propanes, 2 hydrogens given up per join, 6 joins.
    EXPECT_EQ(m.AtomCount(), 7 * 11 - 12);
    // Each hydrogen given up takes its bond along and each join adds one: 70 - 12 + 6 = 64, one
    // less than the 65 atoms, as in a molecule that is connected and has no rings.
    EXPECT_EQ(m.bonds.records.size(), 7u * 10 - 12 + 6);
    EXPECT_EQ(m.header.name, "dendrimer");
    // Not const, because reading the map with [] may insert a missing key.
    Shape s = ShapeOf(m);
    EXPECT_TRUE(s.everyCarbonHasFourBonds);
    EXPECT_TRUE(s.everyHydrogenHasOneCarbon);
    EXPECT_TRUE(s.bondLengthsKept);
    EXPECT_EQ(s.joins, 6);
    // Each dendron carries both surfaces on its third carbon; the core's two
    // carbons, the dendrons' first and the surfaces' first carry one join.
    EXPECT_EQ(s.carbonsByJoins[2], 2);
    // Cross-check: 2 carbons with two joins and 8 with one make 12 bond ends, two for each of the
    // 6 joins. The other 11 of the 21 carbons have none.
    EXPECT_EQ(s.carbonsByJoins[1], 2 + 2 + 4);
    EXPECT_EQ(s.carbonsByJoins[0], 21 - 10);
    // The builder writes its choice back into the caller's record. Hydrogens 4 to 6 sit on the
    // head's carbon, so 7 on the middle carbon is the first that qualifies.
    EXPECT_EQ(w.surface.connectionHydrogen, 7) << "the first hydrogen not on the head hydrogen's carbon";
}

TEST(ArborgenTest, PendingPointsCarryOverAndSeedZeroRepeats)
{
    std::string first;
    for (int run = 0; run < 2; ++run) {
        Workspace w;
        // With 0.5, half of the points go on and the rest wait. The unequal weights give the
        // random choice something to act on, so a repeatable result is not trivial.
        w.input.generations = 2;
        w.input.nextGenerationProbability = 0.5;
        w.weights = {3, 1};
        ASSERT_EQ(w.Build(), 0);
        const Molecule m = w.Result();
        // Generation 1 joins 2 dendrons and passes 2 of their 4 points on;
        // generation 2 joins 2 more, and its 4 points with the 2 pending
        // ones receive 6 surfaces: 11 propanes, 10 joins.
        EXPECT_EQ(m.AtomCount(), 11 * 11 - 20);
        const Shape s = ShapeOf(m);
        EXPECT_TRUE(s.everyCarbonHasFourBonds);
        EXPECT_TRUE(s.everyHydrogenHasOneCarbon);
        EXPECT_TRUE(s.bondLengthsKept);
        EXPECT_EQ(s.joins, 10);
        // Both runs share one process, so equal text also shows that the first build leaves no
        // generator state behind that alters the second.
        const std::string text = testing_support::TempEnvironment::ReadFile(w.env.Path("out/dendrimer.mol"));
        if (run == 0)
            first = text;
        else
            EXPECT_EQ(text, first) << "seed mode 0 builds the same dendrimer";
    }
}

// A clock whose time, as seed, makes the first draw exactly 0.
std::time_t ClockOfAZeroDraw()
{
    // The state after one step must have bits 16 to 30 clear: step from 0
    // backwards through the generator's multiplier's inverse mod 2^32.
    std::uint32_t inverse = 214013u;
    // Newton's iteration for an inverse modulo a power of two. An odd number is its own inverse
    // modulo 8, so the start is right in 3 bits and each round doubles that: 6, 12, 24, 48. Four
    // rounds cover 32 bits, and the fifth changes nothing. Unsigned wrap-around does the
    // reduction.
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - 214013u * inverse;
    // Solves seed * 214013 + 2531011 = 0 modulo 2^32, so the first step makes the whole state 0
    // and with it the bits the draw is taken from. Keeping the product in 32 bits makes the
    // returned time non-negative.
    return static_cast<std::time_t>(static_cast<std::uint32_t>(0u - 2531011u) * inverse);
}

TEST(ArborgenTest, DrawsNeverChooseWhatHasNoChance)
{
    // A draw of exactly 0 reaches a running sum of 0 at once: the kind of
    // probability 0 must still not be chosen.
    Workspace w;
    w.Write("mol/dendron2.mol", molrec_fixtures::Text(molrec_fixtures::Propane("dendron2")));
    // Copied before the first kind's probability is set to 0, so the second keeps 1.0 and is the
    // one kind that may be chosen.
    w.second = w.dendron;
    std::snprintf(w.second.filePath, ARBORGEN_PATH_SIZE, "%s", w.env.Path("mol/dendron2.mol").c_str());
    w.dendron.probability = 0;
    w.input.dendronKinds = 2;
    // Mode 1 seeds from the clock, which is how the chosen time reaches the generator; mode 0
    // would ignore it.
    w.input.seedMode = 1;
    w.now = ClockOfAZeroDraw;
    ASSERT_EQ(w.Build(), 0);
    const std::string log = testing_support::TempEnvironment::ReadFile(w.env.Path("out/dendrimer.log"));
    // The log is where the choice shows, since both kinds are propane and give the same molecule.
    // The two spaces and ">>" after the name keep the first kind, "dendron", from matching.
    EXPECT_NE(log.find("== 1 st Generation Dendron : dendron2  >>"), std::string::npos) << log;

    // More than every point asked for: every point, each once.
    Workspace all;
    all.input.generations = 2;
    // Unlike a kind's probability, this one may exceed 1. After generation 1 it asks for 1.5 * 4 =
    // 6 of 4 points, and the request has to stop at 4.
    all.input.nextGenerationProbability = 1.5;
    ASSERT_EQ(all.Build(), 0);
    const Shape s = ShapeOf(all.Result());
    EXPECT_EQ(s.joins, 2 + 4 + 8);
    // The join count alone could hide a point used twice and another skipped; the carbons' bond
    // counts would show it.
    EXPECT_TRUE(s.everyCarbonHasFourBonds);
}

TEST(ArborgenTest, LogHoldsTheInputTheChoicesAndTheTimes)
{
    Workspace w;
    w.weights = {3, 1};
    ASSERT_EQ(w.Build(), 0);
    const std::string dashes(90, '-'), stars(90, '*');
    const std::string core = w.env.Path("mol/core.mol"), dendron = w.env.Path("mol/dendron.mol"),
                      surface = w.env.Path("mol/surface.mol");
    // The whole file is compared, so blank lines, trailing spaces and the ordinals st, nd, rd and
    // th all count. The numbered weights repeat the dendron's 3 and 1 for each of the two dendrons
    // joined, giving points 1 to 4, and four surface lines follow, one per point.
    const std::string expected =
        "Dendrimer Builder log File\n"
        "Start Time : 2023.11.14. 22:13\n"
        "\n***** Core *****\n"
        " Name : core\n"
        " File Path           : " + core + "\n"
        " Connection Point ID : 4 9 \n"
        "\n***** Dendron ******\n"
        " Number of Generation: 1\n"
        " Next Generation Appearance Probability: 100 (%)\n"
        "\n  == Dendron(1)  ==\n"
        "   Name : dendron\n"
        "   File Path : " + dendron + "\n"
        "   Appearance Probability  : 100 (%)\n"
        "   Head Hydrogen ID    : 4\n"
        "   Connection Point ID : 9 10 \n"
        "   Connection Point Weight : 3 1 \n"
        "\n***** Surface *****\n"
        "\n  == Surface(1)  ==\n"
        " Name : surface\n"
        " File Path           : " + surface + "\n"
        " Head Hydrogen ID    : 4\n"
        " Component Probability  : 100 (%)\n"
        "\n"
        "\n" + dashes + "\n" + std::string(33, ' ') + "Start Dendrimer Building\n" + dashes + "\n"
        "\n== 1 st Generation Dendron : dendron  >>  Apperance Probability : 100 (%) ==\n"
        "     * Total Number of Connections : 4\n"
        "     * Connection Point(Weight) : 1(3) 2(1) 3(3) 4(1) "
        "\n\n" + stars + "\n" + std::string(35, ' ') + "Start Surface Building\n" + stars + "\n"
        "\n== 1 st Surface molecule : surface  >>"
        "\n\n== 2 nd Surface molecule : surface  >>"
        "\n\n== 3 rd Surface molecule : surface  >>"
        "\n\n== 4 th Surface molecule : surface  >>"
        "\n\n" + stars + "\n" + std::string(35, ' ') + "End Surface Building\n" + stars + "\n"
        "\n\n" + dashes + "\n" + std::string(35, ' ') + "End Dendrimer Building\n" + dashes + "\n"
        "\n\nEnd Time : 2023.11.14. 22:13\n";
    EXPECT_EQ(testing_support::TempEnvironment::ReadFile(w.env.Path("out/dendrimer.log")), expected);
}

TEST(ArborgenTest, GenerationLinesCountOnWithTheirOrdinalsAndHalvesArePercent)
{
    Workspace w;
    // A dendron kind of probability 0.5 is still the only one: a draw
    // beyond it takes the first kind.
    w.input.generations = 4;
    w.input.nextGenerationProbability = 0.5;
    w.dendron.probability = 0.5;
    ASSERT_EQ(w.Build(), 0);
    // Points pass through generations partly and wait as pending ones: 24
    // joins, and still every carbon has four bonds.
    const Shape s = ShapeOf(w.Result());
    // The 24 fits half of all open points going on, pending ones included, with fractions dropped:
    // 4 open give 2, 6 give 3, 9 give 4. That is 2 + 2 + 3 + 4 = 11 dendrons, and the 13 points
    // left at the end receive surfaces: 11 + 13 = 24.
    EXPECT_EQ(s.joins, 24);
    EXPECT_TRUE(s.everyCarbonHasFourBonds);
    EXPECT_TRUE(s.everyHydrogenHasOneCarbon);
    EXPECT_TRUE(s.bondLengthsKept);
    const std::string log = testing_support::TempEnvironment::ReadFile(w.env.Path("out/dendrimer.log"));
    EXPECT_NE(log.find(" Next Generation Appearance Probability: 50 (%)\n"), std::string::npos);
    size_t at = 0;
    for (const char* line : {"\n== 1 st Generation Dendron : dendron  >>  Apperance Probability : 50 (%) ==\n",
                             "\n\n== 2 nd Generation Dendron : ", "\n\n== 3 rd Generation Dendron : ",
                             "\n\n== 4 th Generation Dendron : "}) {
        // Each search starts at the previous hit, so the lines have to come in this order. After a
        // miss the position is npos and the searches that follow miss as well.
        at = log.find(line, at);
        EXPECT_NE(at, std::string::npos) << line;
    }
    // Takes 22:13:20 back to midnight and adds 5 minutes: hours and minutes need leading zeros,
    // and midnight is 00. It relies on the UTC zone set by the workspace above.
    EXPECT_EQ(CLogOut::DateAndTime(FixedNow() - 22 * 3600 - 13 * 60 + 5 * 60), "2023.11.14. 00:05");
}

TEST(ArborgenTest, DendronsOfEveryGenerationKeepClearOfEachOther)
{
    // Generation G of a two-point core and two-point dendrons: 2^(G+1) - 2
    // dendrons and 2^(G+1) end groups, each propane giving up 2 hydrogens
    // per join.
    for (int generations = 0; generations <= 5; ++generations) {
        Workspace w;
        w.input.generations = generations;
        ASSERT_EQ(w.Build(), 0) << generations;
        const Molecule m = w.Result();
        // Generation 5 as an example: 64 ends and 62 dendrons with the core make 127 propanes and
        // 126 joins, so 11 * 127 - 2 * 126 = 1,145 atoms. Generation 0 has no dendrons: the core
        // takes 2 surfaces, giving 29 atoms.
        const int ends = 2 << generations, propanes = 1 + (ends - 2) + ends, joins = propanes - 1;
        EXPECT_EQ(m.AtomCount(), 11 * propanes - 2 * joins) << generations;
        const std::string log = testing_support::TempEnvironment::ReadFile(w.env.Path("out/dendrimer.log"));
        int surfaces = 0;
        // The log names each surface once as it is joined, so the hits count the surfaces
        // independently of the molecule file.
        for (std::size_t at = log.find(" Surface molecule : "); at != std::string::npos;
             at = log.find(" Surface molecule : ", at + 1))
            ++surfaces;
        EXPECT_EQ(surfaces, ends) << generations;
        EXPECT_EQ(ShapeOf(m).joins, joins) << generations;

        const int n = m.AtomCount();
        // A full table of pairs, filled both ways round, makes the test in the double loop a plain
        // look-up; at 1,145 atoms it takes about 1.3 MB.
        std::vector<std::vector<char>> bonded(n, std::vector<char>(n, 0));
        for (const auto& b : m.bonds.records)
            bonded[b.first - 1][b.second - 1] = bonded[b.second - 1][b.first - 1] = 1;
        double closest = 1e9;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                if (!bonded[i][j])
                    closest = std::min(closest, molrec_fixtures::Distance(m.atoms.records[i], m.atoms.records[j]));
        // Only bonded pairs are left out. Atoms sharing a neighbour are included and pass on their
        // own: two hydrogens on one carbon lie about 1.78 A apart.
        EXPECT_GE(closest, 1.0) << "generation " << generations;
    }
}

namespace {

// Å: the closest two atoms three or more bonds apart.
double ClosestBeyondTwoBonds(const Molecule& m)
{
    const int n = m.AtomCount();
    std::vector<std::vector<int>> neighbours(n);
    for (const auto& b : m.bonds.records) {
        neighbours[b.first - 1].push_back(b.second - 1);
        neighbours[b.second - 1].push_back(b.first - 1);
    }
    double closest = 1e9;
    // near[j] == i marks j as within two bonds of atom i. Storing the atom's index instead of a
    // flag saves clearing the array for each i; -1 matches no index, not even 0.
    std::vector<int> near(n, -1);
    for (int i = 0; i < n; ++i) {
        near[i] = i;
        for (int a : neighbours[i]) {
            near[a] = i;
            for (int b : neighbours[a])
                near[b] = i;
        }
        // Being near is mutual, so looking at later atoms covers each pair once.
        for (int j = i + 1; j < n; ++j)
            if (near[j] != i)
                closest = std::min(closest, molrec_fixtures::Distance(m.atoms.records[i], m.atoms.records[j]));
    }
    return closest;
}

} // namespace

TEST(ArborgenTest, BranchedDendronsWithEtherEndsKeepClearUpToGenerationFive)
{
    // A propane core, an isobutane dendron joined at one methyl and carrying
    // on at the other two, and dimethyl ether at the ends: its outer
    // generations crowd, and branches turned only at their joining bonds
    // came within 0.72 Å at generation 5.
    using molrec_fixtures::Line;
    // Carbon 1 is the centre and 2, 3 and 4 are the methyls. Hydrogens 6 to 8 sit on carbon 2, 9
    // to 11 on carbon 3 and 12 to 14 on carbon 4, which is why the head is 6 and the points are 9
    // and 12 below.
    const Molecule isobutane = molrec_fixtures::FromZmat(
        "isobutane",
        {{"C", 0, 0, 0, 0, 0, 0},
         {"C", 1, 1.54, 0, 0, 0, 0},
         {"C", 1, 1.54, 2, 109.47, 0, 0},
         {"C", 1, 1.54, 2, 109.47, 3, 120},
         {"H", 1, 1.09, 2, 109.47, 3, -120},
         {"H", 2, 1.09, 1, 109.47, 3, 180},
         {"H", 2, 1.09, 1, 109.47, 3, 60},
         {"H", 2, 1.09, 1, 109.47, 3, -60},
         {"H", 3, 1.09, 1, 109.47, 2, 180},
         {"H", 3, 1.09, 1, 109.47, 2, 60},
         {"H", 3, 1.09, 1, 109.47, 2, -60},
         {"H", 4, 1.09, 1, 109.47, 2, 180},
         {"H", 4, 1.09, 1, 109.47, 2, 60},
         {"H", 4, 1.09, 1, 109.47, 2, -60}},
        {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 6}, {2, 7}, {2, 8}, {3, 9}, {3, 10}, {3, 11}, {4, 12}, {4, 13}, {4, 14}},
        kArborgenNameLength);
    const Molecule ether = molrec_fixtures::FromZmat("ether",
                                                     {{"C", 0, 0, 0, 0, 0, 0},
                                                      {"O", 1, 1.41, 0, 0, 0, 0},
                                                      {"C", 2, 1.41, 1, 111.7, 0, 0},
                                                      {"H", 1, 1.09, 2, 109.47, 3, 180},
                                                      {"H", 1, 1.09, 2, 109.47, 3, 60},
                                                      {"H", 1, 1.09, 2, 109.47, 3, -60},
                                                      {"H", 3, 1.09, 2, 109.47, 1, 180},
                                                      {"H", 3, 1.09, 2, 109.47, 1, 60},
                                                      {"H", 3, 1.09, 2, 109.47, 1, -60}},
                                                     {{1, 2}, {2, 3}, {1, 4}, {1, 5}, {1, 6}, {3, 7}, {3, 8}, {3, 9}},
                                                     kArborgenNameLength);
    for (int generations = 0; generations <= 5; ++generations) {
        Workspace w;
        // Replaces the propane files under their own names, so the paths in the record need no
        // change.
        w.Write("mol/dendron.mol", molrec_fixtures::Text(isobutane));
        w.Write("mol/surface.mol", molrec_fixtures::Text(ether));
        w.dendron.headHydrogen = 6;
        w.dendronIds = {9, 12};
        w.surface.headHydrogen = 4;
        w.input.generations = generations;
        ASSERT_EQ(w.Build(), 0) << generations;
        const Molecule m = w.Result();
        const int ends = 2 << generations, dendrons = ends - 2;
        // A join takes one hydrogen from each side. Charging both to the molecule being added
        // leaves 12 of isobutane's 14 atoms and 7 of the ether's 9, with the core at its full 11.
        // Generation 5: 11 + 12 * 62 + 7 * 64 = 1,203.
        EXPECT_EQ(m.AtomCount(), 11 + 12 * dendrons + 7 * ends) << generations;
        EXPECT_GE(ClosestBeyondTwoBonds(m), 1.0) << "generation " << generations;
        // Turned rigidly: every bond keeps its length (C-H, join, C-O, C-C).
        for (const auto& b : m.bonds.records) {
            // ShapeOf does not fit here: it would take oxygen for a hydrogen and does not know the
            // C-O length. The tolerance still separates a join at 1.4 from C-O at 1.41.
            const double d = molrec_fixtures::Distance(m.atoms.records[b.first - 1], m.atoms.records[b.second - 1]);
            EXPECT_LT(std::min({std::fabs(d - 1.09), std::fabs(d - 1.4), std::fabs(d - 1.41), std::fabs(d - 1.54)}),
                      2e-3)
                << "generation " << generations << " bond " << b.first << "-" << b.second;
        }
    }
}

TEST(ArborgenTest, AtomsThatNoTurnPartsAreReportedNotWritten)
{
    // A core whose hydrogens on either side of its double bond lie 0.45 A
    // apart: no single bond between them to turn about.
    using molrec_fixtures::Line;
    // Hydrogens 4 and 5 lean towards each other at 60 degrees on the same side of the 1.54 A bond.
    // Each covers 1.09 * cos 60 = 0.545 A of it, leaving 1.54 - 1.09 = 0.45 A between them.
    Molecule core = molrec_fixtures::FromZmat("pinched",
                                              {{"C", 0, 0, 0, 0, 0, 0},
                                               {"C", 1, 1.54, 0, 0, 0, 0},
                                               {"C", 2, 1.54, 1, 109.47, 0, 0},
                                               {"H", 1, 1.09, 2, 60, 3, 180},
                                               {"H", 2, 1.09, 1, 60, 4, 0},
                                               {"H", 3, 1.09, 2, 109.47, 1, 180},
                                               {"H", 3, 1.09, 2, 109.47, 1, 60},
                                               {"H", 3, 1.09, 2, 109.47, 1, -60}},
                                              {{1, 2}, {2, 3}, {1, 4}, {2, 5}, {3, 6}, {3, 7}, {3, 8}},
                                              kArborgenNameLength);
    // The first record is the bond between carbons 1 and 2. As a single bond it could be turned to
    // part the two hydrogens.
    core.bonds.records[0].type = "2 ";
    Workspace w;
    w.Write("mol/core.mol", molrec_fixtures::Text(core));
    // One point on the far carbon and no generations: a single surface is joined, so the crowding
    // comes from the core itself.
    w.coreIds = {6};
    w.input.generations = 0;
    EXPECT_EQ(w.Build(), 9);
    // The code alone is not enough: a crowded molecule must not be left behind as if it were a
    // result.
    EXPECT_FALSE(std::filesystem::exists(w.env.Path("out/dendrimer.mol")));
}

// The crowding test compares squared distances with the square of the
// distance asked for: two atoms closer than it are crowded, whatever it is
// (at 1 A a square and its root agree and hide a slip), unless at most two
// bonds join them.
TEST(ArborgenTest, CrowdedPairsAreThoseCloserThanTheDistanceAskedAndMoreThanTwoBondsApart)
{
    using velt::molrec::rootatom;
    using velt::molrec::rootbond;
    // Distances other than 1 expose a missing square: 1.3 squared is 1.69, above 1.5, so that pair
    // would be missed, and 0.85 squared is 0.7225, below 0.8, so that pair would be reported
    // wrongly. The rows at 2.0 A show that two bonds excuse a close pair and three do not.
    const struct {
        double within, apart; // A
        int bondsBetween; // 0: not joined
        bool crowded;
    } cases[] = {
        {1.5, 1.3, 0, true},  {1.5, 1.6, 0, false}, {kTurnClearance, 1.45, 3, true}, {0.8, 0.85, 0, false},
        {0.8, 0.75, 0, true}, {2.0, 1.9, 2, false}, {2.0, 1.9, 3, true},              {2.0, 2.1, 3, false},
    };
    for (const auto& c : cases) {
        // A chain of atoms a little off a line, its ends c.apart apart.
        const int n = std::max(2, c.bondsBetween + 1);
        std::vector<rootatom> atoms(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            // The end atoms lie on the x axis exactly c.apart from each other; the inner ones are
            // moved 5 A aside, which leaves the distance between the ends unchanged.
            atoms[static_cast<std::size_t>(i)].x = c.apart * i / (n - 1);
            atoms[static_cast<std::size_t>(i)].y = (i > 0 && i < n - 1) ? 5.0 : 0.0;
        }
        std::vector<rootbond> bonds;
        // Bond records number atoms from 1, whereas the pairs returned count from 0 with the lower
        // index first; hence the search for (0, n - 1). With no bonds between them the two atoms
        // stay unconnected.
        for (int i = 1; i < c.bondsBetween + 1 && c.bondsBetween > 0; ++i)
            bonds.push_back({i, i + 1, "1 "});
        const auto pairs = CrowdedPairs(atoms, velt::molrec::BondGraph(n, bonds), c.within);
        const bool found = std::find(pairs.begin(), pairs.end(), std::make_pair(0, n - 1)) != pairs.end();
        EXPECT_EQ(c.crowded, found) << c.apart << " A apart, " << c.bondsBetween << " bonds, within " << c.within << " A";
    }
}

// Two atoms three bonds apart and 1.3 A from each other are turned about the
// single bond between them until they are the clearance apart, with every
// bond kept.
TEST(ArborgenTest, CrowdedPairsAreTurnedApartToTheClearance)
{
    using velt::molrec::rootatom;
    std::vector<rootatom> atoms(4);
    // A flat chain with both ends on the same side of the middle bond, where they are closest.
    // Half a turn about that bond would bring them to about 2.73 A, so there is ample room to
    // reach the clearance.
    const double at[4][3] = {{-0.2, 1.2, 0.0}, {0.0, 0.0, 0.0}, {1.5, 0.0, 0.0}, {1.1, 1.2, 0.0}};
    for (int i = 0; i < 4; ++i) {
        atoms[static_cast<std::size_t>(i)].x = at[i][0];
        atoms[static_cast<std::size_t>(i)].y = at[i][1];
        atoms[static_cast<std::size_t>(i)].z = at[i][2];
    }
    const std::vector<velt::molrec::rootbond> bonds = {{1, 2, "1 "}, {2, 3, "1 "}, {3, 4, "1 "}};
    auto apart = [&](int a, int b) {
        // The atoms are captured by reference, so the same helper measures them before and after
        // the turn.
        const rootatom &p = atoms[static_cast<std::size_t>(a)], &q = atoms[static_cast<std::size_t>(b)];
        return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
    };
    ASSERT_NEAR(apart(0, 3), 1.3, 1e-9);
    // Measured beforehand, because the call below moves the atoms in place.
    const double lengths[3] = {apart(0, 1), apart(1, 2), apart(2, 3)};
    EXPECT_TRUE(UntangleCrowdedPairs(atoms, bonds));
    EXPECT_GE(apart(0, 3), kTurnClearance);
    // Nothing passes through a file here, so the lengths have to hold to rounding error, far
    // tighter than the 0.002 A allowed for molecules read back.
    for (int b = 0; b < 3; ++b)
        EXPECT_NEAR(apart(b, b + 1), lengths[b], 1e-9) << "bond " << b + 1;
}

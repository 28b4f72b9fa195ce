// The polymer chain builder: parameter sets as one table, unit order by
// tacticity, blocks and random draws, the rotatable-bond list, refusals of
// the entry point and chains built on two threads at once.
#include "ChainGrowth.h"
#include "ChainforgeSet.h"
#include "MolFixtures.h"
#include "PolymerBuilder.h"

#include "molrec/BuilderFiles.h"
#include "molrec/MolRecord.h"

#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

using namespace velt::chainforge;
using molrec_fixtures::Line;
using velt::molrec::Molecule;

namespace {

// BuildPolymer takes its clock as a function. With a constant one, the three builds of the thread
// test get the same time, so their files can be compared as whole texts.
std::time_t FixedNow()
{
    return 1700000000;
}

std::string ReadText(const std::string& path)
{
    return testing_support::TempEnvironment::ReadFile(path);
}

// An end unit carries one atom more than a middle one: the atom counts below rest on 10 atoms for
// a head or tail and 9 for a middle unit.
Molecule Unit(const std::string& name, bool headEnd, bool tailEnd)
{
    return molrec_fixtures::ChainUnit(name, headEnd, tailEnd);
}

// A temporary base folder holding all that a build reads except the parameter set, which Set()
// adds. The order is construct, Set(), optional changes to files or input, Build(), then a look at
// the output files. The folder belongs to env, so paths from Base() are of use only while the
// Workspace lives.
struct Workspace {
    testing_support::TempEnvironment env;
    CInputChainforgeengine input {};

    explicit Workspace(const std::vector<std::string>& middles = {"M", "A", "B"})
    {
        // The builder does not make its output folders: without polymer or rblist a build ends in
        // kChainCannotWrite or kListCannotWrite, so both are created here with the input folders.
        for (const char* folder : {"chainforgeset", "connectionlist", "monomer/head", "monomer/middle", "monomer/tail",
                                   "rbset", "polymer", "rblist"})
            std::filesystem::create_directories(env.Path(std::string("base/") + folder));
        std::vector<std::string> heads = {"head_M1.mol", "head_H1.mol"}, units, tails = {"tail_T1.mol"};
        Put("monomer/head/head_M1.mol", Unit("headM", true, false));
        Put("monomer/head/head_H1.mol", Unit("headH", true, false));
        Put("monomer/tail/tail_T1.mol", Unit("tailT", false, true));
        // Each middle name gets four variants, digits 1 to 4, because tacticity and connection
        // style pick the digit. M gives middle_M1 to middle_M4 and the matching tails, since a
        // homopolymer ends in a tail of its own monomer. The rotatable-bond entries count atoms
        // within the unit; the builder shifts them by the atoms already in the chain.
        for (const std::string& m : middles) {
            for (char d = '1'; d <= '4'; ++d) {
                const std::string name = m + d;
                Put("monomer/middle/middle_" + name + ".mol", Unit(name, false, false));
                Put("monomer/tail/tail_" + name + ".mol", Unit(name, false, true));
                Write("rbset/middle_" + name + ".rbs", "2\n 1 2 S\n 2 3 S\n");
                units.push_back("middle_" + name + ".mol");
                tails.push_back("tail_" + name + ".mol");
            }
        }
        std::string list;
        // After the two file names come the atom of the earlier unit that takes the new bond (3),
        // and further on the bond length, then angle and dihedral of the new unit's first atom,
        // angle and dihedral of its second, and dihedral of its third. 1.54, 109.47 and 180 give a
        // stretched carbon chain, which keeps atoms from overlapping.
        auto link = [&](const std::string& a, const std::string& b) {
            list += a + " " + b + " 3 1 1 1.54 109.47 180 109.47 180 180 3 2 1 3 2 3\n";
        };
        // Records are directional, earlier unit first, so both orders of two different middle
        // units are written. No head is linked to a tail, because a chain has at least three
        // units. With the single name M this makes 2*4 + 4*4 + 4*5 = 44 records.
        for (const std::string& h : heads)
            for (const std::string& u : units)
                link(h, u);
        for (const std::string& a : units) {
            for (const std::string& b : units)
                link(a, b);
            for (const std::string& t : tails)
                link(a, t);
        }
        Write("connectionlist/links.txt", list);
        input.mode = '1';
        std::snprintf(input.connectionListFile, CHAINFORGE_PATH_SIZE, "links.txt");
        // The base folder is handed over with a closing backslash, while the tests themselves use
        // forward slashes below it. snprintf cuts a path that does not fit the field, so the
        // temporary path has to stay shorter than CHAINFORGE_PATH_SIZE less two.
        std::snprintf(input.baseFolder, CHAINFORGE_PATH_SIZE, "%s\\", env.Path("base").c_str());
        // The log is switched on by default because Units() reads the order of units from it; a
        // test that turns it off can't call Units().
        input.writeLog = 1;
        input.seedMode = 0;
        input.rateDefinition = 1;
    }

    void Put(const std::string& relative, const Molecule& m) { Write(relative, molrec_fixtures::Text(m)); }

    // Replaces the whole file, which lets a test overwrite the defaults after construction. Binary
    // mode keeps the line ends as given, and the temporary stream closes at the end of the
    // statement, so a following Build() sees the full text. The folder must exist already, as
    // ofstream creates only the file.
    void Write(const std::string& relative, const std::string& text)
    {
        std::ofstream(env.Path("base/" + relative), std::ios::binary | std::ios::trunc) << text;
    }

    // Mode and file extension must agree, so they are set together: '1' writes .hom, '2' .blk and
    // any other mode .rdm. A second call with another mode leaves the earlier set in place, but
    // the input now points to the new mode.
    void Set(char mode, const std::string& text)
    {
        input.mode = mode;
        const char* ext = mode == '1' ? "hom" : mode == '2' ? "blk" : "rdm";
        Write(std::string("chainforgeset/chainforgeset.") + ext, text);
    }

    // Returns the builder's code, 0 for success. The input is read at the time of the call, so
    // changes made after Set() count.
    int Build() { return BuildPolymer(input, FixedNow); }

    std::string Base(const std::string& relative) const { return env.Path("base/" + relative); }

    // The unit keys of the log's file list, in order.
    std::vector<std::string> Units(const std::string& polymer) const
    {
        std::istringstream log(ReadText(Base("polymer/" + polymer + ".log")));
        std::vector<std::string> keys;
        for (std::string line; std::getline(log, line);) {
            // The text up to and including \"Monomer File Name : \" is 20 characters, hence the 20
            // below. The title line of the list reads \"Monomer File Name List\" and has no colon,
            // so it is passed over.
            const std::size_t colon = line.find("Monomer File Name : ");
            if (colon == std::string::npos)
                continue;
            std::istringstream rest(line.substr(colon + 20));
            std::string key;
            // Extraction skips the padding before the name and stops at the blank before the
            // closing asterisks, which leaves the bare file name.
            rest >> key;
            keys.push_back(key);
        }
        return keys;
    }
};

// Builds the list that Units() should return: Keys(\"H1\", {\"A1\"}, \"T1\") gives head_H1.mol,
// middle_A1.mol, tail_T1.mol.
std::vector<std::string> Keys(const std::string& head, const std::vector<std::string>& middles, const std::string& tail)
{
    std::vector<std::string> keys = {"head_" + head + ".mol"};
    for (const std::string& m : middles)
        keys.push_back("middle_" + m + ".mol");
    keys.push_back("tail_" + tail + ".mol");
    return keys;
}

// Every carbon with four bonds, every bond of its length: units were
// placed where their connection records say.
void ExpectSoundChain(const Molecule& m, const char* what)
{
    // Bonds number atoms from 1 while the records are stored from 0, so degree has one extra slot
    // and index 0 stays unused.
    std::vector<int> degree(m.AtomCount() + 1, 0);
    for (const auto& b : m.bonds.records) {
        ++degree[b.first];
        ++degree[b.second];
        const auto& a1 = m.atoms.records[b.first - 1];
        const auto& a2 = m.atoms.records[b.second - 1];
        // A bond with a hydrogen at either end is taken as 1.09, any other as 1.54. The check
        // therefore fits only chains joined with the default records, not those with lengths of
        // their own such as 1.50.
        const double expected = a1.name[0] == 'H' || a2.name[0] == 'H' ? 1.09 : 1.54;
        EXPECT_NEAR(molrec_fixtures::Distance(a1, a2), expected, 2e-3) << what << ": bond " << b.first << "-" << b.second;
    }
    for (int i = 1; i <= m.AtomCount(); ++i)
        EXPECT_EQ(degree[i], m.atoms.records[i - 1].name[0] == 'C' ? 4 : 1) << what << ": atom " << i;
    // Bonded pairs are tested too, so the limit of 0.9 has to stay below the shortest bond, 1.09.
    // The work grows with the square of the atom count, which is fine for the short chains used
    // here.
    for (int i = 1; i <= m.AtomCount(); ++i)
        for (int j = i + 1; j <= m.AtomCount(); ++j)
            EXPECT_GT(molrec_fixtures::Distance(m.atoms.records[i - 1], m.atoms.records[j - 1]), 0.9)
                << what << ": atoms " << i << " and " << j << " overlap";
}

// EXPECT is used because a gtest ASSERT can't stand in a function that returns a value. A failed
// read is reported but the molecule is still returned, so callers should assert the atom count
// before they index atoms.
Molecule ReadChain(const std::string& path)
{
    std::ifstream in(path);
    Molecule m(velt::molrec::kChainforgeNameLength);
    EXPECT_EQ(velt::molrec::ReadMolecule(in, m), 0) << path;
    return m;
}

} // namespace

TEST(ChainforgeTest, ParameterSetsAreCheckedWithTheirCodes)
{
    // A set reads name, unit count, tacticity, racemo rate, connection style, then monomers. The
    // unit count includes head and tail: blocks of 3 and 4 need 3 + 4 + 2 = 9 units, so 8 is
    // refused and 9 passes. The racemo rate matters only for tacticity 3: a rate of 5 passes with
    // tacticity 1. An empty list of records is accepted for blocks but not for rates, whose sum
    // would be 0.
    const struct {
        char mode;
        const char* text;
        int code;
    } cases[] = {
        {'1', "P 2 1 0 1 M", kTooFewUnits},
        {'1', "P 3 1 0 1 M", 0},
        {'1', "P 5 4 0 1 M", kBadTacticity},
        {'1', "P 5 3 1 1 M", kBadRacemoRate},
        {'1', "P 5 3 0.5 1 M", 0},
        {'1', "P 5 1 5 1 M", 0},
        {'1', "P 5 1 0 3 M", kBadConnectionStyle},
        {'2', "P 8 1 0 1 H T 2 A 3 B 4", kBlocksTooLong},
        {'2', "P 9 1 0 1 H T 2 A 3 B 4", 0},
        {'2', "P 9 1 0 1 H T 2 A 0 B 4", kBadBlockLength},
        {'2', "P 9 1 0 1 H T 2 A x B 4", kUnreadableRecord},
        {'2', "P 9 1 0 1 H T 0", 0},
        {'3', "P 9 1 0 1 H T 2 A 0.5 B 0.4", kRatesNotOne},
        {'3', "P 9 1 0 1 H T 2 A 1.2 B 0.4", kBadRate},
        {'3', "P 9 1 0 1 H T 2 A -0.1 B 0.4", kBadRate},
        {'3', "P 9 1 0 1 H T 3 A 0.333333 B 0.333333 C 0.333334", 0},
        {'3', "P 9 1 0 1 H T 0", kRatesNotOne},
        {'3', "P 9 1 0 1 H T 2 A 0.5", kUnreadableRecord},
        // Names become file names and the count an array.
        {'1', "../x 5 1 0 1 M", kBadPolymerName},
        {'1', "abcdefghijklmnopq 5 1 0 1 M", kBadPolymerName},
        {'1', "abcdefghijklmnop 5 1 0 1 M", 0},
        {'1', "P 5 1 0 1 abcdefghijklmnop", kBadMonomerName},
        {'2', "P 9 1 0 1 H ..\\T 1 A 3", kBadMonomerName},
        {'3', "P 9 1 0 1 H T 1 A\x01 1", kBadMonomerName},
        {'2', "P 90 1 0 1 H T 25 A 1", kTooManyRecords},
        // Every number of the head is read whole or refused with the code
        // of its own field, and the chain's length has a bound.
        {'1', "P x 1 0 1 M", kUnreadableUnitCount},
        {'1', "P 3.5 1 0 1 M", kUnreadableUnitCount},
        {'1', "P 1e3 1 0 1 M", kUnreadableUnitCount},
        {'1', "P 99999999999 1 0 1 M", kUnreadableUnitCount},
        {'1', "P 2000000000 1 0 1 M", kTooManyUnits},
        {'1', "P 10001 1 0 1 M", kTooManyUnits},
        {'1', "P 10000 1 0 1 M", 0},
        {'1', "P 5 1.5 0 1 M", kBadTacticity},
        {'1', "P 5 1 x 1 M", kBadRacemoRate},
        {'1', "P 5 1 0 1x M", kBadConnectionStyle},
        {'1', "P", kTooFewUnits},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        // Each case parses into a new set, so nothing read before a refusal reaches the next case.
        // A code of 0 means that no BuildFailure was thrown; another kind of exception is not
        // caught here and fails the test.
        chainforgeset set;
        int code = 0;
        try {
            if (c.mode == '1')
                set.readHomoSet(in);
            else if (c.mode == '2')
                set.readBlockSet(in);
            else
                set.readRandomSet(in);
        } catch (const velt::molrec::BuildFailure& f) {
            code = f.code;
        }
        EXPECT_EQ(code, c.code) << c.text;
    }

    // Rates are turned into whole numbers of middle units, head and tail left out. 12 units leave
    // 10 places, so 0.3 and 0.7 give 3 and 7. 11 units leave 9, and 3.15 and 5.85 become 3 and 6:
    // rounding down would give 5 for the second and leave a place unfilled.
    const struct {
        const char* text;
        int first, second;
    } counts[] = {{"P 12 1 0 1 H T 2 A 0.3 B 0.7", 3, 7}, {"P 11 1 0 1 H T 2 A 0.35 B 0.65", 3, 6}};
    for (const auto& c : counts) {
        std::istringstream in(c.text);
        chainforgeset set;
        set.readRandomSet(in);
        EXPECT_EQ(set.records[0].remaining, c.first) << c.text;
        EXPECT_EQ(set.records[1].remaining, c.second) << c.text;
    }
}

TEST(ChainforgeTest, UnitsFollowTheTacticity)
{
    // Tacticity 1 with style 1 repeats variant 1, and style 2 alternates 2 and 1. Tacticity 2
    // alternates 3 and 1, or 4 and 1 with style 2, and the tail continues the pattern. Tacticity 3
    // draws at random, so its rates are put next to 0 and 1, where the result is practically
    // certain and equals tacticity 1 or 2. A rate of exactly 1 would be refused.
    const struct {
        const char* set;
        std::vector<std::string> keys;
    } cases[] = {
        {"P 5 1 0 1 M", Keys("M1", {"M1", "M1", "M1"}, "M1")},
        {"P 5 1 0 2 M", Keys("M1", {"M2", "M1", "M2"}, "M1")},
        {"P 6 2 0 1 M", Keys("M1", {"M3", "M1", "M3", "M1"}, "M3")},
        {"P 6 2 0 2 M", Keys("M1", {"M4", "M1", "M4", "M1"}, "M4")},
        {"P 6 3 0.000001 1 M", Keys("M1", {"M1", "M1", "M1", "M1"}, "M1")},
        {"P 6 3 0.999999 1 M", Keys("M1", {"M3", "M1", "M3", "M1"}, "M3")},
    };
    for (const auto& c : cases) {
        Workspace w({"M"});
        w.Set('1', c.set);
        ASSERT_EQ(w.Build(), 0) << c.set;
        EXPECT_EQ(w.Units("P"), c.keys) << c.set;
        const Molecule chain = ReadChain(w.Base("polymer/P.mol"));
        EXPECT_EQ(chain.header.name, "P");
        // Two ends of 10 atoms and 9 for each middle unit: five units give 10 + 27 + 10 = 47, six
        // give 56.
        EXPECT_EQ(chain.AtomCount(), 10 + 9 * static_cast<int>(c.keys.size() - 2) + 10);
        ExpectSoundChain(chain, c.set);
    }
}

// Each join places the new unit's first three atoms by the connection
// record: the bond length, the angle and dihedral of its first atom, the
// angle and dihedral of its second, the dihedral of its third (IUPAC sign,
// computed here from the written positions).
TEST(ChainforgeTest, JoinsTakeTheirGeometryFromTheConnectionRecord)
{
    Workspace w({"M"});
    // Replaces the default list. The values differ between the fields and between the two joins,
    // so a builder that swapped two of them, lost a sign or used the wrong record would fail.
    w.Write("connectionlist/links.txt",
            "head_M1.mol middle_M1.mol 3 1 1 1.50 112 75 106 -65 170 3 2 1 3 2 3\n"
            "middle_M1.mol tail_M1.mol 3 1 1 1.47 118 -100 101 40 -150 3 2 1 3 2 3\n");
    // Three units make the shortest chain allowed, with one join of each kind: head to middle and
    // middle to tail. Its atoms are 1 to 10 for the head, 11 to 19 for the middle and 20 to 29 for
    // the tail.
    w.Set('1', "P 3 1 0 1 M");
    ASSERT_EQ(w.Build(), 0);
    const Molecule m = ReadChain(w.Base("polymer/P.mol"));
    ASSERT_EQ(m.AtomCount(), 29);
    using V = std::array<double, 3>;
    // Takes atom numbers from 1, as the files do, and shifts them to the record index.
    auto at = [&](int i) {
        const auto& a = m.atoms.records[i - 1];
        return V {a.x, a.y, a.z};
    };
    auto sub = [](V a, V b) { return V {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
    auto dot = [](V a, V b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    auto cross = [](V a, V b) {
        return V {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    const double deg = 180.0 / std::acos(-1.0);
    auto angle = [&](int i, int j, int k) {
        const V u = sub(at(i), at(j)), v = sub(at(k), at(j));
        return std::acos(dot(u, v) / std::sqrt(dot(u, u) * dot(v, v))) * deg;
    };
    // atan2 keeps the sign that an arccosine would lose, so 75 and -75 stay apart. Both arguments
    // carry the same factor, the lengths of n1 and n2, so the normals need no scaling. Results
    // jump between 180 and -180, which is why the expected dihedrals keep well away from that
    // value.
    auto dihedral = [&](int i, int j, int k, int l) {
        const V b1 = sub(at(j), at(i)), b2 = sub(at(k), at(j)), b3 = sub(at(l), at(k));
        const V n1 = cross(b1, b2), n2 = cross(b2, b3);
        const double y = dot(cross(n1, n2), b2) / std::sqrt(dot(b2, b2));
        return std::atan2(y, dot(n1, n2)) * deg;
    };
    auto length = [&](int i, int j) {
        const V d = sub(at(i), at(j));
        return std::sqrt(dot(d, d));
    };
    // previous and offset are the numbers of atoms that come before the earlier and the new unit.
    // For the second join they are 10 and 19, so the bond tested runs from atom 10 + 3 = 13 to
    // atom 19 + 1 = 20.
    const struct {
        int previous, offset;
        double value[6];
    } joins[] = {{0, 10, {1.50, 112, 75, 106, -65, 170}}, {10, 19, {1.47, 118, -100, 101, 40, -150}}};
    for (const auto& j : joins) {
        const int p = j.previous, l = j.offset;
        SCOPED_TRACE(l);
        EXPECT_NEAR(length(l + 1, p + 3), j.value[0], 1e-3);
        EXPECT_NEAR(angle(l + 1, p + 3, p + 2), j.value[1], 0.05);
        EXPECT_NEAR(dihedral(l + 1, p + 3, p + 2, p + 1), j.value[2], 0.05);
        EXPECT_NEAR(angle(l + 2, l + 1, p + 3), j.value[3], 0.05);
        EXPECT_NEAR(dihedral(l + 2, l + 1, p + 3, p + 2), j.value[4], 0.05);
        EXPECT_NEAR(dihedral(l + 3, l + 2, l + 1, p + 3), j.value[5], 0.05);
        // The unit's own shape stays: C-C 1.54 Å, C-C-C 109.47 degrees.
        EXPECT_NEAR(length(l + 2, l + 1), 1.54, 1e-3);
        EXPECT_NEAR(angle(l + 3, l + 2, l + 1), 109.47, 0.05);
    }
}

TEST(ChainforgeTest, BlocksRepeatInOrderAndExistenceRatesPlaceEveryUnit)
{
    Workspace w;
    // Seven units leave five middle places. The sequence A A B is repeated from its start and cut
    // off when the places are full: A A B, then A A.
    w.Set('2', "P 7 1 0 1 H T 2 A 2 B 1");
    ASSERT_EQ(w.Build(), 0);
    EXPECT_EQ(w.Units("P"), Keys("H1", {"A1", "A1", "B1", "A1", "A1"}, "T1"));

    // Here the rates are shares of the finished chain: of five middle places 0.6 gives 3 A and 0.4
    // gives 2 B. The order is drawn, so only the counts are checked. The polymer name R keeps the
    // output apart from that of P.
    w.Set('3', "R 7 1 0 1 H T 2 A 0.6 B 0.4");
    w.input.rateDefinition = 2;
    ASSERT_EQ(w.Build(), 0);
    const std::vector<std::string> keys = w.Units("R");
    ASSERT_EQ(keys.size(), 7u);
    int a = 0, b = 0;
    // The first and last keys are head and tail and are left out; the assertion on the size above
    // makes the bounds hold.
    for (std::size_t k = 1; k + 1 < keys.size(); ++k) {
        a += keys[k] == "middle_A1.mol";
        b += keys[k] == "middle_B1.mol";
    }
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 2);
    ExpectSoundChain(ReadChain(w.Base("polymer/R.mol")), "random copolymer");
}

TEST(ChainforgeTest, RotatableBondListHoldsEachJoinAndEachSetEntry)
{
    Workspace w({"M"});
    // Four units give 3 joins and 2 middle units with 2 set entries each, hence the 7 on the first
    // line. A B line holds the two joined atoms, then the atom and bond totals once the new unit
    // is on: 10 + 9 = 19 atoms and 9 + 1 + 8 = 18 bonds. S lines are the set entries moved by the
    // atoms before the unit: 1-2 becomes 11-12, then 20-21.
    w.Set('1', "P 4 1 0 1 M");
    w.input.writeLog = 0;
    ASSERT_EQ(w.Build(), 0);
    // Head 10 atoms and 9 bonds, middle units 9 and 8, tail 10 and 9.
    EXPECT_EQ(ReadText(w.Base("rblist/rblist_P.dat")), "   7\n"
                                                      "    3   11 B   19   18\n"
                                                      "   11   12 S    0    0\n"
                                                      "   12   13 S    0    0\n"
                                                      "   13   20 B   28   27\n"
                                                      "   20   21 S    0    0\n"
                                                      "   21   22 S    0    0\n"
                                                      "   22   29 B   38   37\n");
    EXPECT_EQ(ReadText(w.Base("polymer/P.log")), "") << "no log without the switch, but the file";
    const Molecule chain = ReadChain(w.Base("polymer/P.mol"));
    EXPECT_EQ(chain.AtomCount(), 38);
    // The units bring 9 + 8 + 8 + 9 = 34 bonds and the three joins one each, which makes 37.
    EXPECT_EQ(chain.bonds.records.size(), 37u);
    EXPECT_EQ(chain.header.kindCount, 2);
}

TEST(ChainforgeTest, LogListsTheSetAndTheUnitFiles)
{
    Workspace w;
    // Tacticity 3 and style 2 are chosen to see their words in the log, atactic and head-head, in
    // place of the numbers.
    w.Set('2', "Poly 5 3 0.5 2 H T 2 A 2 B 1");
    ASSERT_EQ(w.Build(), 0);
    const std::string rule(58, '=');
    const std::string log = ReadText(w.Base("polymer/Poly.log"));
    const std::string list = " !! INPUT PARAMETER LIST !!\n"
                             "=== Polymer Name :                      Poly ===\n"
                             "=== Number of Monomer :                    5 ===\n"
                             "=== Tacticity :                      atactic ===\n"
                             "=== Racemo rate:                         0.5 ===\n"
                             "=== Connection style :             head-head ===\n"
                             "\n=== Head Monomer Name :                    H ===\n"
                             "=== Tail Monomer Name :                    T ===\n" +
                             rule + "\n          Middle Name               Block Number          \n" + rule + "\n" +
                             "                   A                    2\n"
                             "                   B                    1\n" +
                             rule + "\n\n";
    // This has to be an ASSERT: if the log were shorter than the list, the substr after it would
    // throw.
    ASSERT_EQ(log.substr(0, list.size()), list);
    const std::string files = log.substr(list.size());
    EXPECT_EQ(files.substr(0, files.find('\n')), "------------------- Monomer File Name List ----------------------");
    EXPECT_NE(files.find("\n**    1st Monomer File Name :                      head_H1.mol **\n"), std::string::npos);
    // For the middle units only the label with its ordinal is checked, because an atactic chain
    // draws their variants. Head and tail have fixed names and are compared in full.
    EXPECT_NE(files.find("\n**    2nd Monomer File Name : "), std::string::npos);
    EXPECT_NE(files.find("\n**    3rd Monomer File Name : "), std::string::npos);
    EXPECT_NE(files.find("\n**    4th Monomer File Name : "), std::string::npos);
    EXPECT_NE(files.find("\n**    5th Monomer File Name :                      tail_T1.mol **\n"), std::string::npos);

    std::ostringstream random;
    chainforgeset set;
    std::istringstream in("R 5 1 0 1 H T 1 A 1");
    set.readRandomSet(in);
    // Seed mode and rate definition are not part of the set's text, so they are assigned by hand
    // before printing. 1 is written as Variable and 2 as Existence Rate.
    set.seedMode = 1;
    set.rateDefinition = 2;
    set.writeRandomList(random);
    EXPECT_NE(random.str().find("\n=== Random Number seed :            Variable ===\n"
                                "=== Definition of [Rate] :    Existence Rate ===\n"
                                "\n=== Head Monomer Name : "),
              std::string::npos)
        << random.str();
    EXPECT_NE(random.str().find("          Middle Name               Posibility            "), std::string::npos);
}

TEST(ChainforgeTest, EntryPointRefusesWithItsCodes)
{
    using Change = std::function<void(Workspace&)>;
    // Each case starts from a workspace that builds a five-unit homopolymer and spoils it in one
    // respect, so the code returned can be put down to that change.
    const struct {
        const char* what;
        Change change;
        int code;
    } cases[] = {
        {"mode x", [](Workspace& w) { w.input.mode = 'x'; }, kBadMode},
        {"no parameter set", [](Workspace& w) { std::filesystem::remove(w.Base("chainforgeset/chainforgeset.hom")); },
         kSetCannotOpen},
        {"base folder without its terminator",
         [](Workspace& w) { std::memset(w.input.baseFolder, 'x', CHAINFORGE_PATH_SIZE); }, kBadTextField},
        {"polymer named ../x", [](Workspace& w) { w.Set('1', "../x 5 1 0 1 M"); }, kBadPolymerName},
        {"no connection list", [](Workspace& w) { std::snprintf(w.input.connectionListFile, 16, "none.txt"); },
         kConnectionListCannotOpen},
        {"no head file", [](Workspace& w) { std::filesystem::remove(w.Base("monomer/head/head_M1.mol")); },
         kHeadCannotOpen},
        {"no middle file", [](Workspace& w) { std::filesystem::remove(w.Base("monomer/middle/middle_M1.mol")); },
         kMiddleCannotOpen},
        {"no rotatable-bond set", [](Workspace& w) { std::filesystem::remove(w.Base("rbset/middle_M1.rbs")); },
         kRotatableSetCannotOpen},
        {"no tail file", [](Workspace& w) { std::filesystem::remove(w.Base("monomer/tail/tail_M1.mol")); },
         kTailCannotOpen},
        {"no polymer folder", [](Workspace& w) { std::filesystem::remove_all(w.Base("polymer")); }, kChainCannotWrite},
        {"no rblist folder", [](Workspace& w) { std::filesystem::remove_all(w.Base("rblist")); }, kListCannotWrite},
        {"no record for a middle unit",
         [](Workspace& w) { w.Write("connectionlist/links.txt", ""); }, kNoMiddleRecord},
        {"no record for the tail",
         [](Workspace& w) {
             // The chain uses only variant 1, so head to middle and middle to middle cover all
             // joins but the last. The build gets as far as the tail and fails there.
             w.Write("connectionlist/links.txt",
                             "head_M1.mol middle_M1.mol 3 1 1 1.54 109.47 180 109.47 180 180 3 2 1 3 2 3\n"
                             "middle_M1.mol middle_M1.mol 3 1 1 1.54 109.47 180 109.47 180 180 3 2 1 3 2 3\n");
         },
         kNoTailRecord},
        {"record naming atom 20 of the head",
         [](Workspace& w) {
             // The head has 10 atoms, so atom 20 lies outside it. The record is found by its
             // names, and the refusal comes from checking its numbers.
             w.Write("connectionlist/links.txt",
                             "head_M1.mol middle_M1.mol 20 1 1 1.54 109.47 180 109.47 180 180 3 2 1 3 2 3\n");
         },
         kMiddleRecordOutside},
        {"record with an unset reference",
         [](Workspace& w) {
             // The 0 stands in the last fields, among the reference atoms, which count from 1. The
             // code comes from molrec and not from this builder's own list.
             w.Write("connectionlist/links.txt",
                             "head_M1.mol middle_M1.mol 3 1 1 1.54 109.47 180 109.47 180 180 3 2 0 3 2 3\n"
                             "middle_M1.mol middle_M1.mol 3 1 1 1.54 109.47 180 109.47 180 180 3 2 1 3 2 3\n"
                             "middle_M1.mol tail_M1.mol 3 1 1 1.54 109.47 180 109.47 180 180 3 2 1 3 2 3\n");
         },
         velt::molrec::kNoReferenceTriple},
        {"truncated middle unit",
         [](Workspace& w) {
             const std::string text = ReadText(w.Base("monomer/middle/middle_M1.mol"));
             w.Write("monomer/middle/middle_M1.mol", text.substr(0, text.size() / 2));
         },
         kMiddleUnreadable},
        {"middle unit of two atoms",
         [](Workspace& w) {
             // A join places the first three atoms of the new unit, so a unit with two atoms can't
             // be joined even though its file reads well.
             w.Put("monomer/middle/middle_M1.mol",
                   molrec_fixtures::FromZmat("two", {{"C", 0, 0, 0, 0, 0, 0}, {"C", 1, 1.54, 0, 0, 0, 0}}, {{1, 2}}));
         },
         kMiddleTooSmall},
        {"rotatable-bond set of -1 entries", [](Workspace& w) { w.Write("rbset/middle_M1.rbs", "-1\n"); },
         kRotatableSetUnreadable},
        {"connection list out of its folder",
         [](Workspace& w) { std::snprintf(w.input.connectionListFile, 32, "../connectionlist/links.txt"); },
         kBadConnectionListName},
        {"connection list in a subfolder",
         [](Workspace& w) { std::snprintf(w.input.connectionListFile, 32, "sub\\links.txt"); }, kBadConnectionListName},
        {"no connection-list name", [](Workspace& w) { w.input.connectionListFile[0] = 0; }, kBadConnectionListName},
        {"connection list that is a folder",
         [](Workspace& w) {
             std::filesystem::create_directories(w.Base("connectionlist/folder"));
             std::snprintf(w.input.connectionListFile, 32, "folder");
         },
         kConnectionListCannotOpen},
        {"empty base folder", [](Workspace& w) { w.input.baseFolder[0] = 0; }, kEmptyBaseFolder},
        {"rate definition 9",
         [](Workspace& w) {
             // The rates add up to 1 so that the set itself passes, which leaves the rate
             // definition as the reason for the refusal.
             w.Set('3', "P 9 1 0 1 H T 2 M 0.5 M 0.5");
             w.input.rateDefinition = 9;
         },
         kBadRateDefinition},
        {"two billion units", [](Workspace& w) { w.Set('1', "P 2000000000 1 0 1 M"); }, kTooManyUnits},
    };
    for (const auto& c : cases) {
        Workspace w({"M"});
        // The set is written before the change runs, so a case may overwrite it, delete it or
        // switch the mode.
        w.Set('1', "P 5 1 0 1 M");
        c.change(w);
        EXPECT_EQ(w.Build(), c.code) << c.what;
        // Both refusals must come before any output: a bad mode or polymer name may leave no file
        // in the polymer folder.
        if (c.code == kBadMode || c.code == kBadPolymerName) {
            EXPECT_TRUE(std::filesystem::is_empty(w.Base("polymer"))) << c.what;
            EXPECT_FALSE(std::filesystem::exists(w.env.Path("x.log"))) << c.what;
        }
        // The log is created before the connection list is opened, so it remains after this
        // failure. A list name that is refused as a name has another code and is not covered here.
        if (c.code == kConnectionListCannotOpen) {
            EXPECT_TRUE(std::filesystem::exists(w.Base("polymer/P.log"))) << c.what;
        }
    }
}

TEST(ChainforgeTest, ChainsBuiltOnTwoThreadsAtOnceMatchChainsBuiltAlone)
{
    // Atactic chains draw a random number per unit: each thread must draw
    // from its own generator and keep its own stereo state.
    Workspace alone({"M"}), first({"M"}), second({"M"});
    // All three use the same set, so the seeds and draws should match. With 28 middle units drawn
    // at a rate of 0.5, threads that shared a generator would almost surely get another order.
    for (Workspace* w : {&alone, &first, &second})
        w->Set('1', "P 30 3 0.5 1 M");
    ASSERT_EQ(alone.Build(), 0);
    // -1 differs from success, so a build that never stored its code would show. Each thread
    // writes its own element, and the array is read only after both joins; that way the assertions
    // also run on the main thread.
    int codes[2] = {-1, -1};
    std::thread a([&] { codes[0] = first.Build(); });
    std::thread b([&] { codes[1] = second.Build(); });
    a.join();
    b.join();
    ASSERT_EQ(codes[0], 0);
    ASSERT_EQ(codes[1], 0);
    // The unit order is compared first because it points to the random draws when it differs; the
    // text of the chain files then covers the coordinates too.
    const std::vector<std::string> expected = alone.Units("P");
    EXPECT_EQ(first.Units("P"), expected);
    EXPECT_EQ(second.Units("P"), expected);
    EXPECT_EQ(ReadText(first.Base("polymer/P.mol")), ReadText(alone.Base("polymer/P.mol")));
}

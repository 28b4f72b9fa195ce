/*
 * Checks how a document's molecule types become a table of potential entries, how library files
 * fill those entries with terms, and how the result is reported, exported and saved. Tests build
 * molecule types with AddType, let Reset lay out an empty table, write small function files with
 * Library, then choose a library directly or through priority rules. The chosen library appears as
 * a tree of functions, groups and terms, and the tests read parameters there or count found terms
 * through WriteAssignmentReport. The order matters: types and cell lengths must be set before
 * Reset, and a library can be chosen only for an entry Reset has made.
 */
#include "VeltDocument/FunctypeDoc.h"
#include "VeltForcefield/PotLibFile.h"
#include "VeltForcefield/PotPriorEnv.h"
#include "VeltForcefield/ZepDocPotentials.h"

#include "FfTestSupport.h"
#include "VeltBS/FileStream.h"
#include "VeltDocument/ZepSettings.h"

#include <cstdio>
#include <filesystem>

using namespace velt::base;
using namespace velt::doc;
using namespace velt::ff;
using namespace ff_test;

using testing_support::ScriptedMessageBoxes;
using testing_support::TempEnvironment;

namespace {

// An atom of a molecule type: atoms that share a kind number count as one kind. Numbers start at 1
// within each type, while the table numbers kinds through the whole document.
struct AtomSpec {
    int kind;
    const char* name;
};

// Adds a molecule type of one molecule per copy with its atoms and bonds.
void AddType(CZepDoc& doc, const char* name, int molecules, std::vector<AtomSpec> atoms,
             std::vector<std::pair<int, int>> bonds, int kinds)
{
    // Taken before the type is added, so it is the index the new type will get; the atoms, bonds,
    // Z-matrix rows and placements below are all filed under it.
    const int t = doc.m_molTypes.Length();
    doc.AddMolType(name, molecules, static_cast<int>(atoms.size()), static_cast<int>(bonds.size()), kinds, 1);
    for (const AtomSpec& a : atoms)
        doc.AddMolTypeAtom(a.kind, a.name, 1.0, 0.0, 0.0, 0.0, 0.0, t);
    // Bonds name atoms by their position in the list, counted from 1, so {1, 2} joins the first
    // two atoms.
    for (auto [a, b] : bonds)
        doc.AddMolTypeBond(a, b, "1", t);
    // The records a saved document must hold: a Z-matrix row per atom of a
    // bonded type and a placement per atom of every molecule.
    for (size_t i = 0; !bonds.empty() && i < atoms.size(); ++i)
        doc.AddZmatEntry(atoms[i].name, 1.0, 0, 0.0, 0, 0.0, 0, t);
    // Ten ethanes of eight atoms give 80 placements, numbered by molecule from 0. All sit at the
    // origin, since these tests match names and bonds and use no distances.
    for (int m = 0; m < molecules; ++m)
        for (const AtomSpec& a : atoms)
            doc.AddAtomPlacement(a.name, m, 0.0, 0.0, 0, 0, 0, 0, 0, 0, 0, t);
    doc.m_molTypeCount = doc.m_molTypes.Length();
}

// Atoms 1 and 2 are the carbons, 3 to 5 the hydrogens on the first and 6 to 8 those on the second.
// The counts used in the tests follow from this: 7 bonds, 12 angles (6 around each carbon, 3 H-C-C
// and 3 H-C-H) and 9 torsions (3 x 3 over the C-C bond).
void AddEthane(CZepDoc& doc)
{
    AddType(doc, "ethane", 10, {{1, "C"}, {1, "C"}, {2, "H"}, {2, "H"}, {2, "H"}, {2, "H"}, {2, "H"}, {2, "H"}},
            {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 6}, {2, 7}, {2, 8}}, 2);
}

// Leaves every entry on "Don't Use" with a fresh table, so any library chosen earlier is lost.
// Call it after adding types or changing the cell, because the entries and the cutoff are worked
// out here.
void Reset(CZepDoc& doc)
{
    doc.ResetPotentialTable();
    AssignAllPotentials(doc);
}

// The header gives the function type, then the numbers of atoms, bonds, parameters and records,
// and a last count. After the formula and the parameter names come the bonded atom pairs, then
// records of atom names, bond types and values. The 9.0 is chosen to split evenly over ethane's
// nine torsions.
const char* kTorsion = "1401 4 3 3 1 0\n"
                       "E = V1*(1+cos(phi))\n"
                       "V1              phase           n               \n"
                       "1 2\n2 3\n3 4\n"
                       "H    C    C    H    1  1  1  9.0 0.0 3.0 \n";

// Its single record covers only H-C-C, so the six H-C-H angles of ethane find no parameters; tests
// that need an incomplete assignment rely on that.
const char* kAngle = "2 3 2 2 1 0\n"
                     "E = K*(theta-theta0)^2\n"
                     "K               theta0          \n"
                     "1 2\n2 3\n"
                     "H    C    C    1  1  37.5 110.7 \n";

// A pair function has no bonds, so the third header number is 0 and no atom pairs follow the
// names. The records run from exact names to wildcards: H-H takes 0.03, any other pair with a C
// takes 0.05, and the rest, such as H-O, take 0.01.
const char* kPair = "5 2 0 2 3 0\n"
                    "E = 4*eps*((sigma/r)^12-(sigma/r)^6)\n"
                    "eps             sigma           \n"
                    "H    H    0.03 2.5 \n"
                    "*    C    0.05 3.0 \n"
                    "*    *    0.01 1.0 \n";

// Gives each test its own document with a 30 x 30 x 30 cell and the three-body switch off.
class AssignTest : public PotLibRootsTest {
protected:
    void SetUp() override
    {
        PotLibRootsTest::SetUp();
        g_bPot3 = FALSE;
        doc.SetCellLengths(30.0, 30.0, 30.0);
    }
    void TearDown() override
    {
        // The switch is a global that outlives the fixture, so a test that turned it on must not
        // pass it to the next one.
        g_bPot3 = FALSE;
        PotLibRootsTest::TearDown();
    }
    // Writes the files into the library's folder and returns the folder above it, because the
    // library setters take name and parent folder separately. A second call with the same name
    // replaces files of the same name and leaves the others, which some tests use to grow or
    // change a library.
    std::string Library(const std::string& name, std::vector<std::pair<std::string, std::string>> files)
    {
        for (auto& [file, text] : files)
            env.WriteFile("common/PotLib/Organic/" + name + "/" + file, text);
        return common + "/Organic";
    }

    CZepDoc doc;
};

} // namespace

// Water has bonds and gets one intramolecular entry, the single argon atom gets none, and two
// types make three pairs: 1 + 3 = 4 entries.
TEST_F(AssignTest, TableShapeCutoffAndDontUseEntries)
{
    AddType(doc, "water", 5, {{1, "O"}, {2, "H"}, {2, "H"}}, {{1, 2}, {1, 3}}, 2);
    AddType(doc, "argon", 5, {{1, "Ar"}}, {}, 1);
    Reset(doc);
    EXPECT_EQ(4, doc.m_entryCount);
    EXPECT_EQ(1, doc.m_intraCount);
    EXPECT_EQ(3, doc.m_interCount);
    EXPECT_DOUBLE_EQ(10.0, doc.m_interCutoff);
    MolTypeRec* water = doc.GetMolType(0);
    MolTypeRec* argon = doc.GetMolType(1);
    MolTypeRec *a = nullptr, *b = nullptr;
    // Each type with itself comes first, in type order, and the mixed pair follows; other tests
    // pick entries by these positions.
    const std::pair<MolTypeRec*, MolTypeRec*> pairs[] = {{water, water}, {argon, argon}, {water, argon}};
    for (int j = 0; j < 3; ++j) {
        ASSERT_TRUE(GetInterMolTypes(doc, j, a, b));
        EXPECT_EQ(pairs[j].first, a) << j;
        EXPECT_EQ(pairs[j].second, b) << j;
        EXPECT_EQ(CString(kDontUse), GetInterLibName(doc, j));
    }
    EXPECT_EQ(water, GetIntraMolType(doc, 0));
    EXPECT_EQ(CString(kDontUse), GetIntraLibName(doc, 0));
    EXPECT_EQ(1, GetSwitchFlag(doc, 0));
    EXPECT_DOUBLE_EQ(100.0, GetScalePercent1(doc, 0));
    EXPECT_TRUE(doc.HasNoPotentials());
    EXPECT_TRUE(doc.IsModified());
    // One placeholder library in each tree.
    ASSERT_EQ(1, doc.m_tree1Count);
    ASSERT_EQ(1, doc.m_tree2Count);
    EXPECT_EQ(-1, doc.m_tree1.head->id);
    EXPECT_EQ(0, doc.m_tree2.head->funcCount);
    // Valid pair indexes are 0 to 2 and the only intramolecular index is 0, so both lookups go one
    // past the end and must fail without a result.
    EXPECT_FALSE(GetInterMolTypes(doc, 3, a, b));
    EXPECT_EQ(nullptr, GetIntraMolType(doc, 1));
    CString name;
    // Entry 2 is water with argon, so its second type has one atom name, padded to four
    // characters, and index 1 is already out of range.
    EXPECT_TRUE(GetInterAtomName2(doc, 2, 0, name));
    EXPECT_EQ(CString("Ar  "), name);
    EXPECT_FALSE(GetInterAtomName2(doc, 2, 1, name));
    // Kinds are counted from 1 through all types: O is 1, H is 2, Ar is 3, and 4 does not exist.
    EXPECT_EQ(CString("Ar  "), CString(GetKindAtom(doc, 3)->name));
    EXPECT_EQ(nullptr, GetKindAtom(doc, 4));

    // The cutoff follows the cell when the table is rebuilt: a length of 12 gives 6, half the
    // cell, while 30 gave 10 and not 15.
    doc.SetCellLengths(12.0, 12.0, 12.0);
    Reset(doc);
    EXPECT_DOUBLE_EQ(6.0, doc.m_interCutoff);
}

// Three types give A-A-A, B-B-B, C-C-C and then A-B-C, four entries in all. With two types left no
// mixed triple is possible, and the table falls back to A-A, B-B and A-B although the switch is
// still on.
TEST_F(AssignTest, ThreeBodyTableHasSelfTriplesAndOneMixedTriple)
{
    g_bPot3 = TRUE;
    for (const char* n : {"A", "B", "C"})
        AddType(doc, n, 1, {{1, "X"}}, {}, 1);
    Reset(doc);
    ASSERT_EQ(4, doc.m_interCount);
    MolTypeRec *a = nullptr, *b = nullptr, *c = nullptr;
    ASSERT_TRUE(GetInterMolTypes3(doc, 3, a, b, c));
    EXPECT_EQ(doc.GetMolType(0), a);
    EXPECT_EQ(doc.GetMolType(2), c);
    ASSERT_TRUE(GetInterMolTypes3(doc, 1, a, b, c));
    EXPECT_EQ(doc.GetMolType(1), c);

    doc.ClearMolTypes();
    for (const char* n : {"A", "B"})
        AddType(doc, n, 1, {{1, "X"}}, {}, 1);
    Reset(doc);
    EXPECT_EQ(3, doc.m_interCount); // fewer than three types: pairs
}

TEST_F(AssignTest, EthaneTorsionsAreAllFoundAndShareTheirCentralBond)
{
    AddEthane(doc);
    Reset(doc);
    const std::string folder = Library("Ethane", {{"torsion", kTorsion}, {"angle", kAngle}});
    ASSERT_TRUE(SetIntraLibrary(doc, 0, "Ethane", folder.c_str()));
    EXPECT_FALSE(doc.HasNoPotentials());
    ASSERT_EQ(2, doc.m_potTable.head->termCount);

    // The placeholder stays at the head with id -1, so the library just read is the tail and has
    // the first real number, 0.
    const PotAssignLib* lib = doc.m_tree1.tail;
    ASSERT_NE(nullptr, lib);
    EXPECT_EQ(0, lib->id);
    const PotAssignFunc* tors = nullptr;
    // Searches by function type, so the test does not depend on the order in which the folder's
    // files were read.
    for (const PotAssignFunc* f = lib->funcs.head; f; f = f->next)
        if (f->kind == 1401)
            tors = f;
    ASSERT_NE(nullptr, tors);
    EXPECT_EQ(CString("E = V1*(1+cos(phi))\n"), CString(tors->formula));
    ASSERT_EQ(1, tors->groupCount);
    const PotAssignGroup* g = tors->groups.head;
    EXPECT_EQ(0, g->id);
    ASSERT_EQ(9, g->termCount);
    // Only the first parameter is divided among the torsions about one central bond: 9.0 / 9 =
    // 1.0, while n stays 3. The smaller central atom number is 1 for each term because the bond is
    // C1-C2.
    for (const PotAssignTerm* t = g->terms.head; t; t = t->next) {
        ASSERT_EQ(1, t->ownParams);
        EXPECT_DOUBLE_EQ(1.0, t->params[0]); // 9.0 shared by the 9 torsions
        EXPECT_DOUBLE_EQ(3.0, t->params[2]);
        EXPECT_EQ(1, std::min(t->atoms[1], t->atoms[2]));
    }

    PotAssignStats stats;
    const std::string reportPath = env.Path("report.txt");
    FILE* f = std::fopen(reportPath.c_str(), "w");
    ASSERT_NE(nullptr, f);
    {
        // The inner scope ends the stream's life before fclose, so the stream never outlives the
        // file it writes to.
        FileStream w(f, 4096);
        EXPECT_FALSE(WriteAssignmentReport(doc, 0, TRUE, &w, stats));
    }
    std::fclose(f);
    // 9 torsions and 6 angles found make 15 of 9 + 12 = 21.
    EXPECT_EQ(CString("71% (15/21)"), FormatAssignmentProgress(stats)); // and 12 angles, 6 of them found
    const std::string report = TempEnvironment::ReadFile(reportPath);
    EXPECT_NE(std::string::npos, report.find(" \n Library : Ethane\n"));
    EXPECT_NE(std::string::npos, report.find("  Function : torsion\n  E = V1*(1+cos(phi))\n\n"));
    EXPECT_NE(std::string::npos, report.find("   H   (3) -- C   (1) -- C   (2) -- H   (6)    1.000000e+00   "));

    // With only the torsions in the library every term is found.
    std::filesystem::remove(folder + "/Ethane/angle");
    // Choosing the same library again reads its folder afresh, so the 12 angle terms go with the
    // deleted file and 9 remain.
    ASSERT_TRUE(SetIntraLibrary(doc, 0, "Ethane", folder.c_str()));
    EXPECT_TRUE(WriteAssignmentReport(doc, 0, TRUE, nullptr, stats));
    EXPECT_EQ(CString("100% (9/9)"), FormatAssignmentProgress(stats));
}

TEST_F(AssignTest, AngleRecordsMatchReversedTermsAndMissingTermsAreReported)
{
    AddEthane(doc);
    Reset(doc);
    const std::string folder = Library("Angles", {{"angle", kAngle}});
    ASSERT_TRUE(SetIntraLibrary(doc, 0, "Angles", folder.c_str()));
    const PotAssignFunc* func = doc.m_tree1.tail->funcs.head;
    ASSERT_NE(nullptr, func);
    int found = 0, missing = 0;
    for (const PotAssignTerm* t = func->groups.head->terms.head; t; t = t->next) {
        // Angles come with the smaller end first: C1-C2-H6 reads forward
        // as C C H, which only the reversed record H C C matches.
        if (t->ownParams) {
            ++found;
            EXPECT_DOUBLE_EQ(110.7, t->params[1]);
        } else {
            ++missing;
        }
    }
    EXPECT_EQ(6, found); // H-C-C
    EXPECT_EQ(6, missing); // H-C-H
    PotAssignStats stats;
    EXPECT_FALSE(WriteAssignmentReport(doc, 0, TRUE, nullptr, stats));
    EXPECT_EQ(CString("50% (6/12)"), FormatAssignmentProgress(stats));
    EXPECT_EQ(CString("angle"), stats.firstMissingFunction);
    // The first gap is reported in term order: H3-C1-H4 is the first H-C-H angle, so the user sees
    // where to look.
    EXPECT_EQ(CString("H   (3) -- C   (1) -- H   (4)"), stats.firstMissingAtoms);

    // Kind 2 (a rigid model) switches the bonded functions off: none is
    // needed, so nothing is missing. A library with no bonded function at
    // all still leaves the entry without potentials.
    SetIntraSettings(doc, 0, 2, 100.0, 100.0, 1);
    ASSERT_TRUE(SetIntraLibrary(doc, 0, "Angles", folder.c_str()));
    EXPECT_TRUE(WriteAssignmentReport(doc, 0, TRUE, nullptr, stats));
    EXPECT_EQ(CString("100% (0/0)"), FormatAssignmentProgress(stats));
    const std::string pairsOnly = Library("PairsOnly", {{"lj", kPair}});
    ASSERT_TRUE(SetIntraLibrary(doc, 0, "PairsOnly", pairsOnly.c_str()));
    EXPECT_FALSE(WriteAssignmentReport(doc, 0, TRUE, nullptr, stats));
    // The same 0/0 reads 100% for the rigid entry and 0% here, so the percentage cannot be worked
    // out from the two counts alone.
    EXPECT_EQ(CString("0% (0/0)"), FormatAssignmentProgress(stats));
}

// Type A has kinds 1 and 2, type B kinds 3 to 5. B with itself gives 3 x 4 / 2 = 6 distinct pairs,
// A with B gives 2 x 3 = 6.
TEST_F(AssignTest, PairTermsEnumerateKindsAndPreferExactNames)
{
    AddType(doc, "A", 2, {{1, "C"}, {2, "H"}}, {}, 2);
    AddType(doc, "B", 2, {{1, "C"}, {2, "H"}, {3, "O"}}, {}, 3);
    Reset(doc);
    ASSERT_EQ(3, doc.m_interCount);
    const std::string folder = Library("Pairs", {{"lj", kPair}});
    ASSERT_TRUE(SetInterLibrary(doc, 1, "Pairs", folder.c_str())); // B with B
    ASSERT_TRUE(SetInterLibrary(doc, 2, "Pairs", folder.c_str())); // A with B
    ASSERT_EQ(1, doc.m_tree2Count - 1); // the placeholder and one shared library
    const PotAssignFunc* func = doc.m_tree2.tail->funcs.head;
    ASSERT_NE(nullptr, func);
    ASSERT_EQ(2, func->groupCount);

    struct Expect {
        int a, b;
        double eps;
    };
    // Kinds 3, 4 and 5 are C, H and O. The pair 3-4 is C then H, yet it takes the "* C" record, so
    // pair records match in either order; 4-4 takes the exact H-H record before any wildcard.
    const Expect self[] = {{3, 3, 0.05}, {3, 4, 0.05}, {3, 5, 0.05}, {4, 4, 0.03}, {4, 5, 0.01}, {5, 5, 0.01}};
    const Expect mixed[] = {{1, 3, 0.05}, {1, 4, 0.05}, {1, 5, 0.05}, {2, 3, 0.05}, {2, 4, 0.03}, {2, 5, 0.01}};
    const PotAssignGroup* g = func->groups.head;
    // One shared library holds a group for each entry that uses it, here in the order the entries
    // were chosen.
    for (const Expect* want : {self, mixed}) {
        ASSERT_EQ(6, g->termCount);
        int i = 0;
        for (const PotAssignTerm* t = g->terms.head; t; t = t->next, ++i) {
            EXPECT_EQ(want[i].a, t->atoms[0]) << i;
            EXPECT_EQ(want[i].b, t->atoms[1]) << i;
            ASSERT_EQ(1, t->ownParams);
            EXPECT_DOUBLE_EQ(want[i].eps, t->params[0]) << i;
        }
        g = g->next;
    }
    PotAssignStats stats;
    EXPECT_TRUE(WriteAssignmentReport(doc, 2, FALSE, nullptr, stats));
    EXPECT_EQ(CString("100% (6/6)"), FormatAssignmentProgress(stats));

    // "Don't Use" takes the entry's groups out again.
    ASSERT_TRUE(SetInterLibrary(doc, 1, kDontUse, ""));
    EXPECT_EQ(1, doc.m_tree2.tail->funcs.head->groupCount);
    // A group's id is the index of its entry, so the group left is that of A with B.
    EXPECT_EQ(2, doc.m_tree2.tail->funcs.head->groups.head->id);
}

TEST_F(AssignTest, RefusedChoicesKeepTheOldLibrary)
{
    // Stands in for the message boxes and records their ids; it must exist before the first
    // refused choice.
    ScriptedMessageBoxes boxes;
    AddEthane(doc);
    Reset(doc);
    const std::string folder = Library("Ethane", {{"torsion", kTorsion}});
    ASSERT_TRUE(SetIntraLibrary(doc, 0, "Ethane", folder.c_str()));
    EXPECT_FALSE(SetIntraLibrary(doc, 0, "AnameLongerThanTwentyChars", folder.c_str()));
    EXPECT_EQ(std::vector<UINT> {kMsgLibNameTooLong}, boxes.ShownIds());
    EXPECT_FALSE(SetIntraLibrary(doc, 0, "Missing", folder.c_str()));
    // This path leads back to an existing folder, so it is refused for its form and not because
    // nothing is there.
    EXPECT_FALSE(SetIntraLibrary(doc, 0, "../Organic", folder.c_str()));
    EXPECT_FALSE(SetIntraLibrary(doc, 0, "", folder.c_str()));
    EXPECT_EQ(CString("Ethane"), GetIntraLibName(doc, 0));
    EXPECT_EQ(1, doc.m_tree1Count - 1);
    EXPECT_EQ(9, doc.m_tree1.tail->funcs.head->groups.head->termCount);
}

TEST_F(AssignTest, LongFunctionFileNamesAreReadThroughTheirFullName)
{
    AddEthane(doc);
    Reset(doc);
    const std::string longName = "torsion-of-the-ethane-molecule-v2"; // 33 characters
    const std::string folder = Library("Long", {{longName, kTorsion}});
    std::vector<CString> unreadable;
    ASSERT_TRUE(SetIntraLibrary(doc, 0, "Long", folder.c_str(), &unreadable));
    EXPECT_TRUE(unreadable.empty());
    // The table keeps 30 characters of the file name, which drops the "-v2"; the file must
    // therefore be opened by its full name.
    EXPECT_EQ(CString(longName.substr(0, 30)), CString(doc.m_potTable.head->terms.head->name));
    PotAssignStats stats;
    EXPECT_TRUE(WriteAssignmentReport(doc, 0, TRUE, nullptr, stats));
    EXPECT_EQ(9, stats.found);

    // Two names that agree in their first 30 characters cannot be told
    // apart once cut: both are reported.
    Library("Long", {{longName.substr(0, 30) + "-v3", kTorsion}, {"broken", "x\n"}});
    // The first file is still in the folder, so the library now holds three: two whose cut names
    // are equal and the broken one.
    ASSERT_TRUE(SetIntraLibrary(doc, 0, "Long", folder.c_str(), &unreadable));
    // Sorting frees the checks from the folder's reading order and puts "broken" before the two
    // torsion names.
    std::sort(unreadable.begin(), unreadable.end());
    ASSERT_EQ(3u, unreadable.size());
    // Each with its cause.
    EXPECT_EQ(CString("broken: its first line holds no whole header (a function type and five counts)"), unreadable[0]);
    // The last 55 characters are exactly the length of the expected cause, which leaves the
    // differing file names out of the comparison.
    for (std::size_t i : {1u, 2u})
        EXPECT_EQ(std::string(unreadable[i].GetString()).substr(unreadable[i].GetLength() - 55),
                  ": its name, cut to 30 characters, is another file's too")
            << unreadable[i].GetString();
    EXPECT_EQ(2, doc.m_potTable.head->termCount); // "broken" stands in no table
    EXPECT_EQ(nullptr, doc.m_tree2.head->funcs.head);
}

// A record name "C#4" takes a C with four bonded neighbours only; a name
// without a single digit after the mark is a plain name.
TEST_F(AssignTest, RecordNamesCanAskForTheNumberOfBondedNeighbours)
{
    AddEthane(doc);
    Reset(doc);
    struct Case {
        const char* record;
        int found; // of ethane's seven bonds
    };
    // Each ethane carbon has four neighbours and each hydrogen one, so C#4-C#4 fits the single C-C
    // bond and C#4-H#1 the six C-H bonds. C#3 fits no atom; "C#" and "C#44" are taken as plain
    // names, which no atom bears.
    const Case cases[] = {
        {"C#4  C#4  *  268 1.529 \n", 1}, {"C#3  C#4  *  268 1.529 \n", 0}, {"C#4  H#1  *  340 1.09 \n", 6},
        {"H    C#4  *  340 1.09 \n", 6},   {"C#   C    *  268 1.529 \n", 0}, {"C#44 C    *  268 1.529 \n", 0},
    };
    for (const Case& c : cases) {
        const std::string folder = Library("Bonds", {{"bond", std::string("1 2 1 2 1 0\nE = K*(r-r0)^2\nK               r0              \n1 2\n") + c.record}});
        ASSERT_TRUE(SetIntraLibrary(doc, 0, "Bonds", folder.c_str()));
        PotAssignStats stats;
        // The return value is not checked because a record leaves some of the seven bonds unfound;
        // only the count matters.
        WriteAssignmentReport(doc, 0, TRUE, nullptr, stats);
        EXPECT_EQ(c.found, stats.found) << c.record;
    }
}

TEST_F(AssignTest, PriorityRulesPickTheFirstRuleThatAcceptsEveryAtom)
{
    AddEthane(doc);
    AddType(doc, "argon", 5, {{1, "Ar"}}, {}, 1);
    Reset(doc);
    const std::string folder = Library("Ethane", {{"torsion", kTorsion}, {"lj", kPair}});
    // A rule reads as scope, accepted atoms, library root, folder and library name, and ORDER sets
    // the sequence in which rules are tried. "*" as scope covers both intramolecular and
    // intermolecular entries.
    env.WriteFile("common/PotLib/priority.ini",
                  "[PRIORITY]\nORDER=001 002 003 \n"
                  "PRIORITY001=INTER:O:Common:Organic:Ethane\n" // no atom O
                  "PRIORITY002=*:C,H:Common:Organic:Ethane\n"
                  "PRIORITY003=INTER:*:Common:Organic:Other\n");
    // The result lists the entries that received a library, by their index within the
    // intramolecular or the intermolecular part.
    std::vector<int> set = ApplyPriorityRules(doc, {0}, TRUE);
    EXPECT_EQ(std::vector<int> {0}, set);
    EXPECT_EQ(CString("Ethane"), GetIntraLibName(doc, 0));
    EXPECT_EQ(CString(folder), GetIntraLibFolder(doc, 0));
    // Ethane with itself takes rule 2; argon pairs reach rule 3, whose
    // library does not exist: they keep "Don't Use".
    set = ApplyPriorityRules(doc, {0, 1, 2}, FALSE);
    EXPECT_EQ(std::vector<int> {0}, set);
    EXPECT_EQ(CString("Ethane"), GetInterLibName(doc, 0));
    EXPECT_EQ(CString(kDontUse), GetInterLibName(doc, 2));
    // GetPotEntry counts through the whole table, intramolecular entries first, so 0 is ethane's
    // own entry and 1 is ethane with ethane.
    EXPECT_EQ(GetPotEntry(doc, 0)->libIndex, GetPotEntry(doc, 1)->libIndex); // one library, one number
}

// A rigid model says so beside its library; the rules then give the
// molecule type that constraint kind, and the bonded functions follow it.
TEST_F(AssignTest, PriorityRulesGiveTheConstraintKindTheLibraryStates)
{
    AddEthane(doc);
    Reset(doc);
    Library("Ethane", {{"torsion", kTorsion}, {"angle", kAngle}});
    env.WriteFile("common/PotLib/priority.ini", "[PRIORITY]\nORDER=001 \nPRIORITY001=*:C,H:Common:Organic:Ethane\n");
    struct Case {
        const char* description; // nullptr: no description file
        int kind; // the entry's kind afterwards; it had 1 before
    };
    // The statement must start a line, in upper or lower case, and may be followed by other text.
    // Only a single digit from 0 to 3 counts: 7 is out of range, and 22 is not read as 2. Anything
    // else leaves the kind at 1.
    const Case cases[] = {
        {nullptr, 1},
        {"Ethane, rigid.\r\nConstraint kind: 2\r\n", 2},
        {"constraint kind:\t0 (flexible)\n", 0},
        {"Constraint kind: 3", 3},
        {"Constraint kind: 7\n", 1},
        {"Constraint kind: 22\n", 1},
        {"Constraint kind:\n", 1},
        {"The constraint kind: 2 would suit it.\n", 1},
    };
    for (const Case& c : cases) {
        const std::string text = c.description ? c.description : "";
        // Removed on each pass so that a case without a description does not see the file of the
        // case before.
        std::filesystem::remove(common + "/Organic/Ethane.txt");
        if (c.description)
            env.WriteFile("common/PotLib/Organic/Ethane.txt", text);
        // Puts the kind back to 1, otherwise a case that should change nothing would show the kind
        // left by the previous one.
        SetIntraSettings(doc, 0, 1, 100.0, 100.0, 1);
        EXPECT_EQ(std::vector<int> {0}, ApplyPriorityRules(doc, {0}, TRUE)) << text;
        EXPECT_EQ(c.kind, GetPotKind(doc, 0)) << text;
        // Kind 0 uses every bonded function, 1 all but bond stretches, 2
        // and 3 none: the angle and the torsion here.
        for (const PotEntryTerm* t = GetPotEntry(doc, 0)->terms.head; t; t = t->next)
            EXPECT_EQ(c.kind <= 1, t->switch2 != 0) << text << t->name;
    }
    // Intermolecular entries keep their kind whatever the library states.
    env.WriteFile("common/PotLib/Organic/Ethane.txt", "Constraint kind: 2\n");
    ApplyPriorityRules(doc, {0}, FALSE);
    // The entry just after the intramolecular ones is ethane with ethane.
    EXPECT_EQ(0, GetPotEntry(doc, doc.m_intraCount)->kind);
}

// A model that weighs its 1-4 pairs says so beside its library; the rules
// give the intramolecular entry those percentages (Lennard-Jones first,
// Coulomb second) and leave them where the library states none or
// something else.
TEST_F(AssignTest, PriorityRulesGiveThe14PercentagesTheLibraryStates)
{
    AddEthane(doc);
    Reset(doc);
    Library("Ethane", {{"torsion", kTorsion}});
    env.WriteFile("common/PotLib/priority.ini", "[PRIORITY]\nORDER=001 \nPRIORITY001=*:C,H:Common:Organic:Ethane\n");
    struct Case {
        const char* description; // nullptr: no description file
        double lennardJones, coulomb; // afterwards; 70 and 80 before
    };
    // Both numbers must be present and lie between 0 and 100, and the statement must begin the
    // line without leading blanks; a comma or tab may separate the parts. One bad value rejects
    // both, so "50 -1" keeps 70 and 80 and does not set the first to 50.
    const Case cases[] = {
        {nullptr, 70, 80},
        {"Ethane, OPLS-AA.\r\n1-4 percentages: 50 50\r\n", 50, 50},
        {"1-4 Percentages:\t50, 83.3333 (Lennard-Jones, Coulomb)\n", 50, 83.3333},
        {"1-4 percentages: 0 100", 0, 100},
        {"1-4 percentages: 50\n", 70, 80},
        {"1-4 percentages: 150 50\n", 70, 80},
        {"1-4 percentages: 50 -1\n", 70, 80},
        {"1-4 percentages: half half\n", 70, 80},
        {"  1-4 percentages: 50 50\n", 70, 80},
    };
    for (const Case& c : cases) {
        const std::string text = c.description ? c.description : "";
        std::filesystem::remove(common + "/Organic/Ethane.txt");
        if (c.description)
            env.WriteFile("common/PotLib/Organic/Ethane.txt", text);
        SetIntraSettings(doc, 0, 0, 70.0, 80.0, 1);
        EXPECT_EQ(std::vector<int> {0}, ApplyPriorityRules(doc, {0}, TRUE)) << text;
        EXPECT_EQ(c.lennardJones, GetScalePercent1(doc, 0)) << text;
        EXPECT_EQ(c.coulomb, GetScalePercent2(doc, 0)) << text;
    }
    // A library the entry cannot take (its name is too long) leaves the
    // entry's percentages.
    Library("EthaneOfTwentyFourChars", {{"torsion", kTorsion}});
    // The description is valid on its own, so unchanged percentages show that they are applied
    // only once the library has been accepted.
    env.WriteFile("common/PotLib/Organic/EthaneOfTwentyFourChars.txt", "1-4 percentages: 50 50\n");
    env.WriteFile("common/PotLib/priority.ini",
                  "[PRIORITY]\nORDER=001 \nPRIORITY001=*:C,H:Common:Organic:EthaneOfTwentyFourChars\n");
    SetIntraSettings(doc, 0, 0, 70.0, 80.0, 1);
    testing_support::ScriptedMessageBoxes boxes;
    EXPECT_TRUE(ApplyPriorityRules(doc, {0}, TRUE).empty());
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {kMsgLibNameTooLong});
    EXPECT_EQ(70.0, GetScalePercent1(doc, 0));
    EXPECT_EQ(80.0, GetScalePercent2(doc, 0));
}

TEST_F(AssignTest, ExportWritesUndividedValuesAndListsSkippedFunctions)
{
    AddEthane(doc);
    Reset(doc);
    const std::string folder = Library("Ethane", {{"torsion", kTorsion}, {"angle", kAngle}});
    ASSERT_TRUE(SetIntraLibrary(doc, 0, "Ethane", folder.c_str()));
    EXPECT_EQ(kExportFailed, ExportAssignedLibraries(doc, env.Path("export").c_str())); // no functype.dat
    // This table knows only type 1401. The angle function has type 2, so it cannot be exported and
    // makes the result incomplete instead of failed.
    env.WriteFile("common/PotLib/functype.dat",
                  "1\n/* torsion */\n1401 3 4 3\nE = V1*(1+cos(phi))\nV1 phase n\n1.0 1.0 1.0\n1 2\n2 3\n3 4\n");
    std::vector<CString> skipped;
    EXPECT_EQ(kExportIncomplete, ExportAssignedLibraries(doc, env.Path("export").c_str(), &skipped));
    ASSERT_EQ(1u, skipped.size());
    EXPECT_NE(-1, skipped[0].Find("angle"));

    PotLibFile back;
    ASSERT_TRUE(back.Read(env.Path("export/Ethane-0/torsion").c_str()));
    EXPECT_EQ(1401, back.funcType);
    EXPECT_EQ(200, back.headerExtra);
    // The library had one record for all torsions; the export writes one for each term.
    ASSERT_EQ(9, back.recordCount);
    EXPECT_EQ(9u, back.records.size());
    EXPECT_EQ(CString("E = V1*(1+cos(phi))"), back.title);
    EXPECT_EQ(CString("V1             "), back.paramNames[0]);
    // The term holds 1.0, its share of nine, and the export multiplies it back to 9.0.
    EXPECT_DOUBLE_EQ(9.0, back.records[4].params[0]); // the library's value again
    EXPECT_EQ(CString("1 "), back.records[4].bondTypes[1]);
    EXPECT_EQ(CString("H   "), back.records[4].atomNames[0]);

    // The export reads as a library of its own.
    CZepDoc again;
    again.SetCellLengths(30, 30, 30);
    AddEthane(again);
    Reset(again);
    ASSERT_TRUE(SetIntraLibrary(again, 0, "Ethane-0", env.Path("export").c_str()));
    PotAssignStats stats;
    EXPECT_TRUE(WriteAssignmentReport(again, 0, TRUE, nullptr, stats));
    EXPECT_EQ(CString("100% (9/9)"), FormatAssignmentProgress(stats));
    // Reading the export divides 9.0 by nine again. Had the divided value been written, this would
    // be about 0.11.
    EXPECT_DOUBLE_EQ(1.0, again.m_tree1.tail->funcs.head->groups.head->terms.head->params[0]);

    // The function table exists by now, so this failure comes from a document that has no
    // potentials at all.
    CZepDoc none;
    EXPECT_EQ(kExportFailed, ExportAssignedLibraries(none, env.Path("export2").c_str()));
}

TEST_F(AssignTest, DocumentFileKeepsTableAndTrees)
{
    AddEthane(doc);
    AddType(doc, "argon", 5, {{1, "Ar"}}, {}, 1);
    Reset(doc);
    const std::string folder = Library("Ethane", {{"torsion", kTorsion}, {"lj", kPair}});
    ASSERT_TRUE(SetIntraLibrary(doc, 0, "Ethane", folder.c_str()));
    // Entry 2 is ethane with argon; entries 0 and 1 stay on "Don't Use", so the file must keep
    // both chosen and unchosen entries.
    ASSERT_TRUE(SetInterLibrary(doc, 2, "Ethane", folder.c_str()));
    const std::string path = env.Path("work/ethane.zep");
    std::filesystem::create_directories(env.Path("work"));
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));

    CZepDoc read;
    ASSERT_TRUE(read.OnOpenDocument(path.c_str()));
    ASSERT_EQ(doc.m_entryCount, read.m_entryCount);
    for (int i = 0; i < doc.m_entryCount; ++i) {
        EXPECT_EQ(CString(GetPotEntry(doc, i)->libName), CString(GetPotEntry(read, i)->libName)) << i;
        EXPECT_EQ(GetPotEntry(doc, i)->libIndex, GetPotEntry(read, i)->libIndex) << i;
        EXPECT_EQ(GetPotEntry(doc, i)->termCount, GetPotEntry(read, i)->termCount) << i;
    }
    EXPECT_EQ(doc.m_tree1Count, read.m_tree1Count);
    EXPECT_EQ(doc.m_tree2Count, read.m_tree2Count);
    PotAssignStats a, b;
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(WriteAssignmentReport(doc, j, FALSE, nullptr, a), WriteAssignmentReport(read, j, FALSE, nullptr, b));
        EXPECT_EQ(FormatAssignmentProgress(a), FormatAssignmentProgress(b)) << j;
    }
    // Overwrites b with the intramolecular counts, while a still holds those of the last pass
    // above, ethane with argon.
    EXPECT_TRUE(WriteAssignmentReport(read, 0, TRUE, nullptr, b));
    EXPECT_EQ(CString("100% (9/9)"), FormatAssignmentProgress(b));
    EXPECT_EQ(CString("100% (2/2)"), FormatAssignmentProgress(a)); // C-Ar and H-Ar
    // The saved share comes back as it was; dividing it again on opening would give about 0.11.
    EXPECT_DOUBLE_EQ(1.0, read.m_tree1.tail->funcs.head->groups.head->terms.head->params[0]);
}

// Unlike the angle records, these are not tried backwards. Terms 1 and 2 read O H C H, which the
// first record gives only in reverse, so they stay without parameters; term 3 reads H H C O and
// takes 5.0 from the second record.
TEST_F(AssignTest, OutOfPlaneTermsAreMatchedInTheirGivenOrderOnly)
{
    AddType(doc, "CH2O", 1, {{1, "C"}, {2, "O"}, {3, "H"}, {3, "H"}}, {{1, 2}, {1, 3}, {1, 4}}, 3);
    Reset(doc);
    const char* oop = "1402 4 3 1 2 0\n"
                      "E = K*chi^2\n"
                      "K               \n"
                      "1 3\n2 3\n3 4\n"
                      "H    C    H    O    *  *  *  7.0 \n" // fits the first term only when reversed
                      "H    H    C    O    *  *  *  5.0 \n";
    const std::string folder = Library("Planar", {{"oop", oop}});
    ASSERT_TRUE(SetIntraLibrary(doc, 0, "Planar", folder.c_str()));
    const PotAssignGroup* g = doc.m_tree1.tail->funcs.head->groups.head;
    ASSERT_EQ(3, g->termCount); // the centre C with its three bonds, centre third
    // The two outer atoms before the centre and the one after it run through the three ways to
    // choose a pair from atoms 2, 3 and 4.
    const int want[3][4] = {{2, 3, 1, 4}, {2, 4, 1, 3}, {3, 4, 1, 2}};
    int i = 0;
    for (const PotAssignTerm* t = g->terms.head; t; t = t->next, ++i) {
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(want[i][k], t->atoms[k]) << i;
        EXPECT_EQ(i == 2 ? 1 : 0, t->ownParams) << i;
    }
    EXPECT_DOUBLE_EQ(5.0, g->terms.tail->params[0]);
}

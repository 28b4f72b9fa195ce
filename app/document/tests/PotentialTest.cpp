// The potential table and assignment trees, and the tuple helpers.
#include "DocFixtures.h"
#include "VeltDocument/SpeciesTuples.h"
#include "VeltDocument/ZepSettings.h"

#include <gtest/gtest.h>

using namespace velt::doc;

namespace {

PotAssignGroup* Group(int id)
{
    auto* g = new PotAssignGroup;
    g->id = id;
    return g;
}

PotAssignFunc* Func(std::initializer_list<int> groups)
{
    auto* f = new PotAssignFunc;
    for (int id : groups) {
        f->groups.Append(Group(id));
        ++f->groupCount;
    }
    return f;
}

PotAssignLib* Lib(int id, std::initializer_list<PotAssignFunc*> funcs)
{
    auto* lib = new PotAssignLib;
    lib->id = id;
    for (PotAssignFunc* f : funcs) {
        lib->funcs.Append(f);
        ++lib->funcCount;
    }
    return lib;
}

std::vector<int> GroupIds(const PotAssignFunc* f)
{
    std::vector<int> ids;
    for (const PotAssignGroup* g = f->groups.head; g; g = g->next)
        ids.push_back(g->id);
    return ids;
}

TEST(AssignTrees, RemovingAnEntryDropsItsGroupsAndWhatBecomesEmpty)
{
    CZepDoc doc;
    // lib 5: f(1, 2), g(2); lib 6: h(2); lib -1: k(2); lib 7: empty function
    doc.m_tree1.Append(Lib(5, {Func({1, 2}), Func({2})}));
    doc.m_tree1.Append(Lib(6, {Func({2})}));
    doc.m_tree1.Append(Lib(-1, {Func({2})}));
    doc.m_tree1.Append(Lib(7, {Func({}), Func({3})}));
    doc.m_tree1Count = 4;
    doc.m_tree2.Append(Lib(8, {Func({2})}));
    doc.m_tree2Count = 1;

    PotTableEntry entry;
    entry.index = 2;
    doc.RemoveAssignTerms(&entry, TRUE);

    ASSERT_EQ(doc.m_tree1Count, 3);
    EXPECT_EQ(doc.m_tree1.Length(), 3);
    PotAssignLib* lib = doc.m_tree1.head;
    EXPECT_EQ(lib->id, 5);
    ASSERT_EQ(lib->funcCount, 1);
    EXPECT_EQ(lib->funcs.Length(), 1);
    EXPECT_EQ(GroupIds(lib->funcs.head), std::vector<int> {1});
    EXPECT_EQ(lib->funcs.head->groupCount, 1);
    EXPECT_EQ(lib->funcs.tail, lib->funcs.head);
    lib = lib->next;
    EXPECT_EQ(lib->id, -1); // stays without functions
    EXPECT_EQ(lib->funcCount, 0);
    EXPECT_EQ(lib->funcs.head, nullptr);
    lib = lib->next;
    EXPECT_EQ(lib->id, 7); // the function without groups went anyway
    EXPECT_EQ(lib->funcCount, 1);
    EXPECT_EQ(GroupIds(lib->funcs.head), std::vector<int> {3});
    EXPECT_EQ(doc.m_tree1.tail, lib);
    // The other tree is untouched.
    EXPECT_EQ(doc.m_tree2Count, 1);
    EXPECT_EQ(doc.m_tree2.head->funcCount, 1);

    doc.RemoveAssignTerms(&entry, FALSE);
    EXPECT_EQ(doc.m_tree2Count, 0);
    EXPECT_EQ(doc.m_tree2.head, nullptr);
    EXPECT_EQ(doc.m_tree2.tail, nullptr);
    EXPECT_EQ(CZepDoc::FreeAssignTree(nullptr), nullptr);
}

// The check before a run is the document's own: it needs nothing but the
// table and the run settings, so no missing part can let it pass unmade.
TEST(PotentialTable, KindCheckRefusesMixedConstraintKinds)
{
    testing_support::ScriptedMessageBoxes boxes;
    CZepDoc doc;
    doc.SetCellLengths(20.0, 20.0, 20.0);
    doc.AddMolType("ETH", 10, 8, 7, 2, 10);
    doc.AddMolType("WAT", 5, 3, 2, 2, 5);
    doc.m_molTypeCount = 2;
    ASSERT_EQ(doc.ResetPotentialTable(), 1);
    ASSERT_EQ(doc.m_intraCount, 2);
    struct Case {
        int k1, k2, item;
        BOOL ok;
        BOOL kind3;
        UINT message;
    };
    const Case cases[] = {
        {0, 0, 1, TRUE, FALSE, 0}, {3, 1, 0, FALSE, -1, kMsgPotKindMix},  {3, 2, 0, FALSE, -1, kMsgPotKindMix},
        {3, 0, 0, TRUE, TRUE, 0},  {2, 0, 1, FALSE, -1, kMsgPotKindItem}, {1, 2, 0, TRUE, FALSE, 0},
    };
    for (const Case& c : cases) {
        boxes.Clear();
        doc.m_potTable.At(0)->kind = c.k1;
        doc.m_potTable.At(1)->kind = c.k2;
        int item = c.item;
        doc.ExchangeItem(7260, &item, nullptr, nullptr, FALSE);
        BOOL kind3 = -1;
        EXPECT_EQ(c.ok, doc.CheckPotentialKinds(&kind3)) << c.k1 << c.k2;
        EXPECT_EQ(c.kind3, kind3) << c.k1 << c.k2;
        EXPECT_EQ(c.message ? std::vector<UINT> {c.message} : std::vector<UINT> {}, boxes.ShownIds());
    }
    CZepDoc empty;
    EXPECT_TRUE(empty.CheckPotentialKinds());
}

TEST(PotentialTable, ResetMakesIntramolecularThenPairEntries)
{
    CZepDoc doc;
    doc.SetCellLengths(20.0, 30.0, 40.0);
    doc.AddMolType("WAT", 10, 3, 2, 2, 10);
    doc.AddMolType("Ar  ", 1, 5, 0, 1, 1);
    doc.AddMolType("MET", 4, 5, 4, 2, 4);
    doc.m_molTypeCount = 3;
    g_bPot3 = FALSE;
    ASSERT_EQ(doc.ResetPotentialTable(), 1);
    EXPECT_EQ(doc.m_threeBody, 0);
    EXPECT_DOUBLE_EQ(doc.m_interCutoff, 10.0);
    EXPECT_EQ(doc.m_intraCount, 2);
    EXPECT_EQ(doc.m_interCount, 6);
    EXPECT_EQ(doc.m_entryCount, 8);
    std::vector<std::pair<int, int>> species;
    int i = 0;
    for (PotTableEntry* e = doc.m_potTable.head; e; e = e->next, ++i) {
        auto index = [&](MolTypeRec* r) {
            for (int t = 0; t < 3; ++t)
                if (doc.GetMolType(t) == r)
                    return t;
            return -1;
        };
        species.push_back({index(e->species1), index(e->species2)});
        EXPECT_DOUBLE_EQ(e->value1, 100.0);
        EXPECT_EQ(e->libIndex, -1);
        EXPECT_STREQ(e->libName, kDontUse);
        EXPECT_EQ(e->word, 1);
        EXPECT_DOUBLE_EQ(e->cutoff, i < 2 ? 1e10 : 10.0);
    }
    std::vector<std::pair<int, int>> expected = {{0, -1}, {2, -1}, {0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
    EXPECT_EQ(species, expected);
    EXPECT_TRUE(doc.HasNoPotentials());
    doc.m_potTable.tail->libIndex = 0;
    EXPECT_FALSE(doc.HasNoPotentials());

    doc.SetInterCutoff(7.5);
    i = 0;
    for (PotTableEntry* e = doc.m_potTable.head; e; e = e->next, ++i)
        EXPECT_DOUBLE_EQ(e->cutoff, i < 2 ? 1e10 : 7.5);

    // A small cell limits the default cut-off; a typed one stays.
    doc.SetCellLengths(12.0, 30.0, 40.0);
    doc.ResetPotentialTable();
    EXPECT_DOUBLE_EQ(doc.m_interCutoff, 7.5);
    CZepDoc small;
    small.SetCellLengths(12.0, 30.0, 40.0);
    small.AddMolType("Ar  ", 1, 5, 0, 1, 1);
    small.m_molTypeCount = 1;
    small.ResetPotentialTable();
    EXPECT_DOUBLE_EQ(small.m_interCutoff, 6.0);

    g_bPot3 = TRUE;
    doc.ResetPotentialTable();
    EXPECT_EQ(doc.m_threeBody, 1);
    EXPECT_EQ(doc.m_interCount, 4); // three singles and one triple
    EXPECT_EQ(doc.m_potTable.tail->species3, doc.GetMolType(2));
    g_bPot3 = FALSE;

    doc.ClearPotentialTable();
    EXPECT_EQ(doc.m_entryCount, 0);
    EXPECT_EQ(doc.m_potTable.head, nullptr);
    EXPECT_TRUE(doc.HasNoPotentials());
}

TEST(SpeciesTuples, CountsAndListsInLexicographicOrder)
{
    EXPECT_EQ(CountMultisets(3, 2), 6);
    EXPECT_EQ(CountMultisets(1, 3), 1);
    EXPECT_EQ(CountMultisets(0, 2), 0);
    EXPECT_EQ(CountMultisets(4, 3), 20);
    const int ids[] = {7, 8, 9};
    int* out = nullptr;
    ASSERT_EQ(ListMultisets(3, 2, ids, &out), 6);
    std::vector<int> pairs(out, out + 12);
    delete[] out;
    EXPECT_EQ(pairs, (std::vector<int> {7, 7, 7, 8, 7, 9, 8, 8, 8, 9, 9, 9}));
    ASSERT_EQ(ListTuples(2, 2, ids, &out), 4);
    std::vector<int> tuples(out, out + 8);
    delete[] out;
    EXPECT_EQ(tuples, (std::vector<int> {7, 7, 7, 8, 8, 7, 8, 8}));
    EXPECT_EQ(ListTuples(3, 3, ids, &out), 27);
    EXPECT_EQ(out[26 * 3 + 2], 9);
    delete[] out;
}

TEST(SpeciesTuples, CellHalfWidthAndSuffixes)
{
    const double ortho[9] = {20, 0, 0, 0, 30, 0, 0, 0, 40};
    EXPECT_DOUBLE_EQ(CellHalfWidth(ortho), 10.0);
    // A sheared cell is narrower than its edge lengths: b leans over a.
    const double sheared[9] = {20, 10, 0, 0, 10, 0, 0, 0, 40};
    EXPECT_NEAR(CellHalfWidth(sheared), 5.0, 1e-12);
    EXPECT_EQ(StripSuffixNoCase("Run1.ZEP", ".zep"), "Run1");
    EXPECT_EQ(StripSuffixNoCase("Run1", ".zep"), "Run1");
    EXPECT_EQ(StripSuffixNoCase(".zep", ".zep"), "");
}

} // namespace

namespace {

TEST(PotentialTable, TableBindingAgreesWithTheSpeciesRules)
{
    for (BOOL pot3 : {FALSE, TRUE}) {
        g_bPot3 = pot3;
        CZepDoc doc;
        for (const char* name : {"A", "B", "C", "D", "E"})
            doc.AddMolType(name, 1, 1, 0, 1, 1);
        doc.ResetPotentialTable();
        EXPECT_EQ(doc.m_interCount, pot3 ? 5 + 10 : 5 + 10) << pot3;
        int i = 0;
        for (PotTableEntry* e = doc.m_potTable.head; e; e = e->next, ++i) {
            PotTableEntry rule;
            if (pot3)
                doc.BindTripletSpecies(i, &rule);
            else
                doc.BindPairSpecies(i, &rule);
            EXPECT_EQ(e->index, i);
            EXPECT_EQ(e->species1, rule.species1) << i;
            EXPECT_EQ(e->species2, rule.species2) << i;
            EXPECT_EQ(e->species3, rule.species3) << i;
            EXPECT_NE(e->species1, nullptr) << i;
        }
    }
    g_bPot3 = FALSE;
}

} // namespace

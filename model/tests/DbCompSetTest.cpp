#include <gtest/gtest.h>

#include "ModelFixtures.h"
#include "VeltDB/DbAtomSet.h"
#include "VeltDB/DbAtomVSet.h"
#include "VeltDB/DbException.h"

using namespace velt::base;
using namespace velt::db;
using namespace model_test;

namespace {

DbAtomVSet MakeSet(std::initializer_list<const char*> names)
{
    DbAtomVSet set;
    for (const char* n : names)
        set.AppendAtom(NewAtom(n, 0, 0, 0));
    return set;
}

CString NamesOf(const DbAtomVSet& set)
{
    CString s;
    for (int i = 0; i < set.GetAtomCount(); ++i)
        s += set.GetAtomAt(i)->name + "|";
    return s;
}

TEST(DbComp, RenameAsCopyFormsTheCopyNames)
{
    struct Case {
        const char* name;
        int maxLen;
        const char* expected;
        int result;
    } cases[] = {
        {"X", 16, "X~1", 1},
        {"~5", 16, "~6", 1},
        {"Benzene~8", 16, "Benzene~9", 1},
        {"A~9", 16, "A~9~1", 1},
        {"ABCDEFGHIJKLMN~9", 16, "ABCDEFGHIJKLMN~9", 0},
        {"ABCDEFGHIJKLMNOP", 16, "ABCDEFGHIJKLMN~1", 1},
        {"ABCDEFGHIJKLMNO", 16, "ABCDEFGHIJKLMN~1", 1},
        {"ABCDEFGHIJKLMN", 16, "ABCDEFGHIJKLMN~1", 1},
        {"W~0", 16, "W~0~1", 1},
        {"", 16, "~1", 1},
    };
    for (const Case& c : cases) {
        DbComp comp(c.name);
        EXPECT_EQ(comp.RenameAsCopy(c.maxLen), c.result) << c.name;
        EXPECT_STREQ(comp.name, c.expected) << c.name;
    }
}

TEST(DbComp, SetNameWithLengthCutsButNeverPads)
{
    DbComp c("Carbon", 4);
    EXPECT_STREQ(c.GetName(), "Carb");
    c.SetName("H", 4);
    EXPECT_STREQ(c.GetName(), "H");
}

TEST(DbCompSet, AppendAtIndexInsertsBeforeOrAtTail)
{
    DbAtomVSet set = MakeSet({"A", "B", "C"});
    set.AppendAtom(5, NewAtom("D", 0, 0, 0));
    set.AppendAtom(0, NewAtom("Z", 0, 0, 0));
    set.AppendAtom(2, NewAtom("Y", 0, 0, 0));
    EXPECT_STREQ(NamesOf(set), "Z|A|Y|B|C|D|");
    EXPECT_EQ(set.GetAtomCount(), 6);
}

TEST(DbCompSet, TypeListCountsAndTypedWalk)
{
    DbAtomVSet set = MakeSet({"C ", "H ", "C ", "O "});
    set.UpdateAtomTypeList();
    ASSERT_EQ(set.GetAtomTypeCount(), 3);
    EXPECT_STREQ(*set.GetAtomTypeAt(0), "C ");
    EXPECT_STREQ(*set.GetAtomTypeAt(1), "H ");
    EXPECT_STREQ(*set.GetAtomTypeAt(2), "O ");
    EXPECT_EQ(set.GetAtomTypeIndex("O "), 2);
    EXPECT_EQ(set.GetAtomTypeIndex("N "), -1);
    EXPECT_EQ(set.GetAtomTypeIndex("C"), -1) << "trailing blanks are significant";
    EXPECT_EQ(set.IsAtomType("H "), 1);
    EXPECT_EQ(set.GetAtomCountOfType("C "), 2);
    EXPECT_EQ(set.GetAtomHeadPosition("N "), nullptr);

    POSITION pos = set.GetAtomHeadPosition("C ");
    EXPECT_EQ(set.GetAtomNext("C ", pos), set.GetAtomAt(0));
    EXPECT_EQ(pos, set.GetAtomPosition(2));
    EXPECT_EQ(set.GetAtomNext("C ", pos), set.GetAtomAt(2));
    EXPECT_EQ(pos, nullptr);
}

TEST(DbCompSet, PositionsStayValidWhileOthersAreRemoved)
{
    DbAtomVSet set = MakeSet({"A", "B", "C", "D"});
    POSITION c = set.GetAtomPosition(2);
    set.DeleteAtom(1);
    set.DeleteAtom(set.GetAtomHeadPosition());
    EXPECT_STREQ(NamesOf(set), "C|D|");
    EXPECT_EQ(set.GetAtomNext(c)->name, CString("C"));
    EXPECT_EQ(set.GetAtomNext(c)->name, CString("D"));
    EXPECT_EQ(c, nullptr);

    DbAtomV* removed = set.RemoveAtom(0);
    EXPECT_STREQ(removed->name, "C");
    delete removed;
    EXPECT_EQ(set.GetAtomCount(), 1);
    EXPECT_STREQ(set.GetAtomAt(0)->name, "D");
    EXPECT_EQ(set.GetAtomAt(1), nullptr);
}

TEST(DbCompSet, ArrayIsMadeOnRequestOnly)
{
    DbAtomVSet empty;
    empty.CreateArray();
    EXPECT_EQ(empty.GetArray(), nullptr);

    DbAtomVSet set = MakeSet({"A", "B"});
    EXPECT_EQ(set.GetArray(), nullptr);
    set.CreateArray();
    ASSERT_NE(set.GetArray(), nullptr);
    EXPECT_EQ(set.GetArray()[1], set.GetAtomAt(1));
    set.ClearAtom();
    EXPECT_EQ(set.GetArray(), nullptr);
    EXPECT_EQ(set.GetAtomTypeCount(), 0);
}

TEST(DbCompSet, AssignmentAndAppendCopyThroughTheVirtualCopy)
{
    DbAtomVSet source;
    source.AppendAtom(new TestAtom("Na", Vertex3D(1, 2, 3), 22.99, 1.0, 2.0));
    source.AppendAtom(NewAtom("Cl", 0, 0, 0));

    DbAtomVSet target = MakeSet({"X"});
    target = source;
    ASSERT_EQ(target.GetAtomCount(), 2);
    EXPECT_NE(dynamic_cast<TestAtom*>(target.GetAtomAt(0)), nullptr);
    EXPECT_NE(target.GetAtomAt(0), source.GetAtomAt(0));
    EXPECT_EQ(target.GetAtomTypeCount(), 2) << "assignment rebuilds the type list";

    target += target; // appending itself doubles, without chasing its own tail
    EXPECT_EQ(target.GetAtomCount(), 4);
    target = target;
    EXPECT_EQ(target.GetAtomCount(), 4);
}

TEST(DbCompSet, IndexedAccessFollowsEveryChange)
{
    DbAtomVSet set;
    for (int i = 0; i < 50; ++i) {
        CString n;
        n.Format("%d", i);
        set.AppendAtom(NewAtom(n, 0, 0, 0));
    }
    EXPECT_STREQ(set.GetAtomAt(49)->name, "49");
    set.DeleteAtom(10);
    set.AppendAtom(0, NewAtom("first", 0, 0, 0));
    set.DeleteAtom(set.GetAtomCount() - 1);
    set.AppendAtom(NewAtom("last", 0, 0, 0));
    EXPECT_STREQ(set.GetAtomAt(0)->name, "firs");
    EXPECT_STREQ(set.GetAtomAt(11)->name, "11");
    EXPECT_STREQ(set.GetAtomAt(48)->name, "48");
    EXPECT_STREQ(set.GetAtomAt(49)->name, "last");
    POSITION pos = set.GetAtomHeadPosition();
    int n = 0;
    while (pos) {
        EXPECT_EQ(set.GetAtomNext(pos), set.GetAtomAt(n));
        ++n;
    }
    EXPECT_EQ(n, set.GetAtomCount());
}

TEST(DbException, CarriesItsCauseThroughTheBaseHandler)
{
    try {
        throw DbException(4);
    } catch (KesException& e) {
        DbException* d = dynamic_cast<DbException*>(&e);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->cause, 4);
    }
}

} // namespace

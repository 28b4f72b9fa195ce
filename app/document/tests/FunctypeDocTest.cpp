#include "VeltDocument/FunctypeDoc.h"

#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace velt::doc;

using testing_support::TempEnvironment;

namespace {

const char* kTable = "3\n"
                     "/* Harmonic bond */\n"
                     "1 1 2 2\n"
                     "E = K*(r-r0)^2\n"
                     "K               r0              \n"
                     "1.0             1.0             \n"
                     "1 2\n"
                     "/* Lennard-Jones 12-6 */\n"
                     "5 0 2 2\n"
                     "E = 4*eps*((sigma/r)^12-(sigma/r)^6)\n"
                     "eps             sigma           \n"
                     "1.0E+00         2.5e-1          \n"
                     "  Harmonic angle  \n"
                     "2 2 3 2\n"
                     "E = K*(theta-theta0)^2\n"
                     "K\n"
                     "\n"
                     "1 2\n"
                     "2 3\n";

} // namespace

TEST(FunctypeDoc, ReadsEveryTypeAndFindsTheFirstOfANumber)
{
    TempEnvironment env;
    FunctypeDoc doc;
    ASSERT_TRUE(doc.Read(env.WriteFile("functype.dat", kTable).c_str()));
    ASSERT_EQ(3, doc.GetCount());

    const FunctypeDoc::Func* bond = doc.Find(1);
    ASSERT_NE(nullptr, bond);
    EXPECT_EQ(CString("Harmonic bond"), bond->funcName);
    EXPECT_EQ(1, bond->bondCount); // bond count stands before the atom count
    EXPECT_EQ(2, bond->atomCount);
    EXPECT_EQ(CString("E = K*(r-r0)^2"), bond->formula);
    EXPECT_EQ(CString("r0"), bond->paramNames[1]);
    ASSERT_EQ(1u, bond->bondPairs.size());
    EXPECT_EQ(std::make_pair(1, 2), bond->bondPairs[0]);

    const FunctypeDoc::Func* lj = doc.Find(5);
    ASSERT_NE(nullptr, lj);
    EXPECT_DOUBLE_EQ(1.0, lj->defaultValues[0]); // kept as read: factors
    EXPECT_DOUBLE_EQ(0.25, lj->defaultValues[1]);

    const FunctypeDoc::Func* angle = doc.Find(2);
    ASSERT_NE(nullptr, angle);
    EXPECT_EQ(CString("Harmonic angle"), angle->funcName);
    EXPECT_EQ(CString(""), angle->paramNames[1]); // missing items: empty and 0
    EXPECT_DOUBLE_EQ(0.0, angle->defaultValues[0]);
    EXPECT_EQ(std::make_pair(2, 3), angle->bondPairs[1]);
    EXPECT_EQ(nullptr, doc.Find(1401));
}

TEST(FunctypeDoc, TruncatedTableKeepsItsCompleteTypesAndFails)
{
    TempEnvironment env;
    std::string text = kTable;
    text = text.substr(0, text.find("2 3\n")); // the last pair line is gone
    FunctypeDoc doc;
    EXPECT_FALSE(doc.Read(env.WriteFile("functype.dat", text).c_str()));
    EXPECT_EQ(2, doc.GetCount());
    EXPECT_NE(nullptr, doc.Find(5));

    EXPECT_FALSE(doc.Read(env.Path("missing.dat").c_str()));
    EXPECT_EQ(2, doc.GetCount()); // unchanged
    EXPECT_FALSE(doc.Read(env.WriteFile("empty.dat", "").c_str()));
    EXPECT_TRUE(doc.Read(env.WriteFile("zero.dat", "0\n").c_str()));
    EXPECT_EQ(0, doc.GetCount());

    // Two types of one number: the first wins.
    ASSERT_TRUE(doc.Read(env.WriteFile("dup.dat", "2\n/* A */\n9 0 2 0\nf\n\n\n/* B */\n9 0 2 0\nf\n\n\n").c_str()));
    EXPECT_EQ(CString("A"), doc.Find(9)->funcName);
}

TEST(FunctypeDoc, ATypeIsCompleteOnlyWithItsFourNumbersAndEveryFactor)
{
    TempEnvironment env;
    struct Case {
        const char* text;
        bool complete;
    };
    const Case cases[] = {
        {"1\n/* a */\n5 0 2 2\nf\ne s\n1.0             2.0\n", true},
        {"1\n/* a */\n5 0 2 2\nf\ne s\n1.0 2.0\n", false}, // the second field (column 17 on) is empty
        {"1\n/* a */\n5 0 2 2\nf\ne s\n1.0             x\n", false}, // not a number
        {"1\n/* a */\n5 0 2\nf\ne s\n1.0             2.0\n", false}, // three numbers
        {"1\n/* a */\n5 -1 2 0\nf\n\n\n", false}, // a negative bond count
    };
    for (const auto& c : cases) {
        FunctypeDoc doc;
        ASSERT_TRUE(doc.Read(env.WriteFile("functype.dat", c.text).c_str())) << c.text;
        EXPECT_EQ(doc.GetAt(0).complete, c.complete) << c.text;
    }
    FunctypeDoc doc;
    EXPECT_EQ(doc.ReadTable(env.WriteFile("bad.dat", "many\n").c_str()), FunctypeDoc::ReadStatus::incomplete);
    EXPECT_EQ(doc.ReadTable(env.Path("missing.dat").c_str()), FunctypeDoc::ReadStatus::cannotOpen);
}

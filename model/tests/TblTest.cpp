#include <gtest/gtest.h>

#include "VeltDB/TblAtom.h"
#include "VeltDB/TblBond.h"

using namespace velt::base;
using namespace velt::db;

namespace {

struct AtomRow {
    const char* name;
    int r, g, b;
    double radius, mass;
};

// The element table as published, row by row.
// clang-format off
const AtomRow kAtoms[115] = {
    {"H ", 255, 210, 255, 1.2, 1.008},
    {"He", 51, 102, 0, 1.4, 4.0026},
    {"Li", 0, 0, 0, 1.82, 6.939},
    {"Be", 76, 0, 0, 1.11, 9.0122},
    {"B ", 102, 0, 0, 1.0, 10.811},
    {"C ", 204, 149, 114, 0.5, 12.011},
    {"N ", 71, 221, 255, 0.45, 14.007},
    {"O ", 255, 0, 255, 0.6, 15.999},
    {"F ", 0, 153, 127, 1.47, 18.998},
    {"Ne", 102, 25, 0, 1.54, 20.179},
    {"Na", 204, 25, 0, 2.27, 22.99},
    {"Mg", 0, 204, 76, 1.73, 24.305},
    {"Al", 0, 102, 127, 1.43, 26.982},
    {"Si", 204, 102, 0, 2.1, 28.086},
    {"P ", 153, 25, 0, 1.8, 30.974},
    {"S ", 102, 0, 102, 1.8, 32.064},
    {"Cl", 0, 255, 25, 1.75, 35.453},
    {"Ar", 188, 169, 51, 1.88, 39.948},
    {"K ", 127, 0, 204, 2.75, 39.098},
    {"Ca", 0, 0, 102, 1.97, 40.08},
    {"Sc", 102, 76, 0, 1.63, 44.956},
    {"Ti", 102, 102, 0, 1.45, 47.867},
    {"V ", 102, 127, 0, 1.31, 50.942},
    {"Cr", 153, 0, 0, 1.25, 51.996},
    {"Mn", 0, 51, 102, 1.12, 54.938},
    {"Fe", 0, 51, 127, 1.24, 55.847},
    {"Co", 0, 102, 0, 1.25, 58.933},
    {"Ni", 51, 0, 51, 1.63, 58.69},
    {"Cu", 153, 51, 0, 1.4, 63.546},
    {"Zn", 153, 76, 0, 1.39, 65.38},
    {"Ga", 153, 102, 0, 1.87, 69.72},
    {"Ge", 153, 127, 0, 2.1, 72.59},
    {"As", 204, 0, 0, 1.85, 74.922},
    {"Se", 51, 0, 102, 1.9, 78.96},
    {"Br", 76, 0, 102, 1.85, 79.904},
    {"Kr", 0, 0, 0, 2.02, 83.8},
    {"Rb", 127, 0, 102, 2.47, 85.47},
    {"Sr", 0, 0, 127, 2.15, 87.62},
    {"Y ", 0, 51, 0, 1.78, 88.906},
    {"Zr", 0, 51, 25, 1.59, 91.22},
    {"Nb", 51, 0, 153, 1.43, 92.906},
    {"Mo", 76, 0, 153, 1.36, 95.94},
    {"Tc", 25, 0, 102, 1.35, 98.0},
    {"Ru", 0, 102, 25, 1.33, 101.07},
    {"Rh", 0, 102, 51, 1.35, 102.91},
    {"Pd", 0, 51, 51, 1.63, 106.4},
    {"Ag", 0, 51, 76, 1.72, 107.87},
    {"Cd", 153, 0, 102, 1.58, 112.41},
    {"In", 0, 0, 153, 1.93, 114.82},
    {"Sn", 25, 0, 153, 2.17, 118.69},
    {"Sb", 0, 51, 0, 2.2, 121.75},
    {"Te", 0, 76, 0, 2.06, 127.6},
    {"I ", 204, 51, 0, 1.98, 126.9},
    {"Xe", 0, 204, 102, 2.16, 131.3},
    {"Cs", 0, 204, 127, 1.66, 132.91},
    {"Ba", 153, 0, 153, 2.17, 137.33},
    {"La", 0, 0, 204, 1.87, 138.91},
    {"Ce", 25, 0, 204, 1.83, 140.12},
    {"Pr", 51, 0, 204, 1.82, 140.91},
    {"Nd", 76, 0, 204, 1.81, 144.24},
    {"Pm", 0, 204, 25, 1.8, 145.0},
    {"Sm", 0, 204, 51, 1.79, 150.35},
    {"Eu", 0, 102, 0, 1.98, 151.96},
    {"Gd", 0, 127, 0, 1.79, 157.25},
    {"Tb", 51, 0, 0, 1.76, 158.93},
    {"Dy", 255, 255, 0, 1.75, 162.5},
    {"Ho", 51, 25, 0, 1.74, 164.93},
    {"Er", 102, 51, 0, 1.73, 167.26},
    {"Tm", 51, 51, 0, 1.72, 168.93},
    {"Yb", 51, 76, 0, 1.94, 173.04},
    {"Lu", 0, 102, 76, 1.72, 174.97},
    {"Hf", 0, 102, 102, 1.56, 178.49},
    {"Ta", 204, 76, 0, 1.43, 180.95},
    {"W ", 0, 153, 0, 1.37, 183.85},
    {"Re", 0, 153, 25, 1.37, 186.2},
    {"Os", 227, 153, 51, 1.34, 190.2},
    {"Ir", 0, 153, 76, 1.36, 192.2},
    {"Pt", 0, 153, 102, 1.75, 195.09},
    {"Au", 0, 25, 0, 1.66, 196.97},
    {"Hg", 0, 204, 0, 1.55, 200.59},
    {"Tl", 212, 0, 0, 1.96, 204.38},
    {"Pb", 25, 0, 0, 2.02, 207.19},
    {"Bi", 51, 0, 0, 1.56, 208.98},
    {"Po", 51, 127, 0, 1.0, 209.0},
    {"At", 102, 0, 0, 1.0, 210.0},
    {"Rn", 127, 0, 0, 1.0, 222.0},
    {"Fr", 153, 0, 0, 1.0, 223.0},
    {"Ra", 102, 0, 153, 1.0, 226.0},
    {"Ac", 215, 105, 153, 1.88, 227.03},
    {"Th", 0, 0, 51, 1.8, 232.04},
    {"Pa", 220, 0, 51, 1.61, 231.04},
    {"U ", 204, 127, 0, 1.86, 238.03},
    {"Np", 76, 0, 51, 1.3, 237.05},
    {"Pu", 221, 0, 51, 1.6, 244.0},
    {"Am", 127, 0, 51, 1.81, 243.0},
    {"Cm", 238, 0, 51, 1.0, 247.0},
    {"Bk", 0, 0, 102, 1.0, 247.0},
    {"Cf", 102, 0, 204, 1.0, 251.0},
    {"Es", 0, 0, 76, 1.0, 252.0},
    {"Fm", 153, 0, 204, 1.0, 257.0},
    {"Md", 0, 0, 0, 1.0, 258.0},
    {"No", 0, 0, 0, 1.0, 259.0},
    {"Lr", 0, 255, 255, 1.0, 260.0},
    {"D ", 255, 210, 255, 2.4, 2.0141},
    {"T ", 255, 210, 255, 3.6, 3.016},
    {"**", 255, 210, 255, 1.0, 1.0},
    {"**", 255, 210, 255, 1.0, 1.0},
    {"**", 255, 210, 255, 1.0, 1.0},
    {"**", 255, 210, 255, 1.0, 1.0},
    {"**", 255, 210, 255, 1.0, 1.0},
    {"**", 255, 210, 255, 1.0, 1.0},
    {"**", 255, 210, 255, 1.0, 1.0},
    {"**", 255, 210, 255, 1.0, 1.0},
    {"**", 255, 210, 255, 1.0, 1.0},
    {"**", 255, 210, 255, 1.0, 1.0},
};
// clang-format on

struct BondRow {
    const char* name;
    int r, g, b;
};

const BondRow kBonds[7] = {
    {"1 ", 0, 255, 0},     {"2 ", 0, 255, 255}, {"3 ", 255, 0, 255}, {"AR", 255, 0, 0},
    {"C ", 255, 255, 255}, {"PL", 255, 255, 0}, {"R ", 0, 0, 255},
};

class Tables : public testing::Test {
protected:
    void SetUp() override
    {
        TblAtom::Reset();
        TblBond::Reset();
    }
    void TearDown() override
    {
        TblAtom::Reset();
        TblBond::Reset();
    }
};

void ExpectColour(const Color4V& c, int r, int g, int b)
{
    EXPECT_TRUE(c == Color4V(r, g, b, 255)) << c.r << " " << c.g << " " << c.b << " " << c.a;
}

TEST_F(Tables, EveryElementRowAsPublished)
{
    for (int i = 0; i < 115; ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i);
        const AtomRow& row = kAtoms[i];
        EXPECT_STREQ(TblAtom::GetName(i), row.name);
        ExpectColour(TblAtom::GetColor(i), row.r, row.g, row.b);
        EXPECT_EQ(TblAtom::GetRadius(i), row.radius);
        EXPECT_EQ(TblAtom::GetMass(i), row.mass);
        if (i < 105) {
            EXPECT_EQ(TblAtom::GetAtomicNumber(row.name), i + 1);
        }
        EXPECT_EQ(TblAtom::IsNameWildcard(i), i >= 105 ? 1 : 0);
    }
    EXPECT_EQ(TblAtom::GetRadiusScale(), 0.8);
}

TEST_F(Tables, EveryBondRowAsPublished)
{
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i);
        EXPECT_STREQ(TblBond::GetName(i), kBonds[i].name);
        ExpectColour(TblBond::GetColor(i), kBonds[i].r, kBonds[i].g, kBonds[i].b);
        EXPECT_EQ(TblBond::GetWidth(i), 2.0);
        EXPECT_EQ(TblBond::FindIndex(kBonds[i].name), i);
    }
}

TEST_F(Tables, NamesAreNormalisedBeforeLookup)
{
    struct Case {
        const char* name;
        int index;
    } cases[] = {
        {"C   ", 5},    {"C ", 5},  {"C", 5}, {"H", 0},   {"Cl  ", 16}, {"cl", -1},
        {"Carbon", 19}, {"Xx", -1}, {"", -1}, {"D", 103}, {"T ", 104},  {"Lr", 102},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TblAtom::FindIndex(c.name), c.index) << '"' << c.name << '"';
    EXPECT_EQ(TblAtom::GetMass("Carbon"), 40.08) << "cut to Ca";
    EXPECT_EQ(TblAtom::GetAtomicNumber("Lr"), 103);
    EXPECT_EQ(TblAtom::GetAtomicNumber("T "), 105);
    EXPECT_EQ(TblAtom::GetAtomicNumber("Qq"), 0);
    EXPECT_EQ(TblAtom::IsAtom("Qq"), 0);
    EXPECT_EQ(TblAtom::FindIndex("Qq"), -1) << "asking registers nothing";

    EXPECT_EQ(TblBond::FindIndex("A"), -1);
    EXPECT_EQ(TblBond::FindIndex("ARO"), 3);
    EXPECT_EQ(TblBond::FindIndex("1"), 0);
    EXPECT_EQ(TblBond::IsBond("PL"), 1);
    EXPECT_EQ(TblBond::IsBond("pl"), 0);
    EXPECT_EQ(TblBond::GetWidth(7), 0.0);
    EXPECT_EQ(TblBond::GetWidth("XX"), 0.0);
}

TEST_F(Tables, UnknownNamesAreRegisteredUntilTheSlotsAreFull)
{
    EXPECT_EQ(TblAtom::FindRegIndex("Xx"), 105);
    EXPECT_EQ(TblAtom::FindIndex("Xx"), 105);
    EXPECT_EQ(TblAtom::IsNameWildcard(105), 0);
    EXPECT_EQ(TblAtom::IsAtom("Xx"), 1);
    EXPECT_STREQ(TblAtom::GetVarName(0), "Xx");
    EXPECT_EQ(TblAtom::GetMass("Q"), 1.0) << "a new name takes the slot's values";
    EXPECT_EQ(TblAtom::FindIndex("Q "), 106);
    for (int k = 2; k < 10; ++k) {
        char name[3] = {'Z', static_cast<char>('a' + k), 0};
        EXPECT_EQ(TblAtom::FindRegIndex(name), 105 + k);
    }
    EXPECT_EQ(TblAtom::FindRegIndex("Zz"), -1);
    EXPECT_EQ(TblAtom::GetMass("Zz"), 0.0);
    EXPECT_EQ(TblAtom::GetRadius("Zz"), 0.0);
    TblAtom::SetMass("Zz", 5.0);
    EXPECT_EQ(TblAtom::FindIndex("Zz"), -1);

    // The colour handed out for a name that finds no row is hydrogen's, and
    // writing to it leaves hydrogen alone.
    Color4V& c = TblAtom::GetColor("Zz");
    ExpectColour(c, 255, 210, 255);
    c = Color4V(1.0f, 0.0f, 0.0f, 1.0f);
    ExpectColour(TblAtom::GetColor(0), 255, 210, 255);
    ExpectColour(TblAtom::GetColor("Zz"), 255, 210, 255);
    TblAtom::GetColor(-1) = Color4V(0.0f, 0.0f, 1.0f, 1.0f);
    ExpectColour(TblAtom::GetColor(0), 255, 210, 255);
    TblAtom::GetName(500) = "Xy";
    EXPECT_STREQ(TblAtom::GetName(0), "H ");
    TblBond::GetColor(9) = Color4V(0.5f, 0.5f, 0.5f, 1.0f);
    ExpectColour(TblBond::GetColor(0), 0, 255, 0);
}

TEST_F(Tables, SettersChangeInRangeRowsOnly)
{
    TblAtom::SetMass(5, 13.0);
    TblAtom::SetRadius("C", 0.7);
    TblAtom::SetColor("C ", Color4V(1, 2, 3, 255));
    TblAtom::SetMass(115, 1.0);
    TblAtom::SetRadius(-1, 9.0);
    EXPECT_EQ(TblAtom::GetMass(5), 13.0);
    EXPECT_EQ(TblAtom::GetRadius(5), 0.7);
    ExpectColour(TblAtom::GetColor("C"), 1, 2, 3);
    EXPECT_EQ(TblAtom::GetMass(115), 0.0);
    EXPECT_EQ(TblAtom::GetRadius(-1), 0.0);

    TblAtom::SetVarName(3, "Du");
    TblAtom::SetVarName(10, "Nn");
    EXPECT_EQ(TblAtom::FindIndex("Du"), 108);
    EXPECT_EQ(TblAtom::FindIndex("Nn"), -1);
    TblAtom::SetRadiusScale(1.1);
    EXPECT_EQ(TblAtom::GetRadiusScale(), 1.1);

    TblBond::SetWidth("AR", 3.0);
    TblBond::SetColor(6, Color4V(9, 9, 9, 255));
    TblBond::SetWidth(-1, 5.0);
    EXPECT_EQ(TblBond::GetWidth(3), 3.0);
    ExpectColour(TblBond::GetColor("R"), 9, 9, 9);
}

} // namespace

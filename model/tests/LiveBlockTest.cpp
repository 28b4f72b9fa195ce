#include "VeltDB/LiveBlock.h"

#include "VeltBS/ByteCodec.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace {

using namespace velt::db;

// One kind of two three-atom molecules with two bonds, at step 5 of 10.
LiveSnapshot SmallSnapshot()
{
    LiveSnapshot s;
    s.wrap = {1, 0, 1};
    s.stepCount = 10;
    s.currentStep = 5;
    s.timeStep = 0.5f;
    LiveKind k;
    k.name = "water";
    k.molecules = 2;
    k.atomNames = {"O", "H1", "H2"};
    k.masses = {15.999f, 1.008f, 1.008f};
    k.bond1 = {0, 0};
    k.bond2 = {1, 2};
    k.bondTypes = {"OH", "OH"};
    s.kinds = {k};
    s.cell = {10, 0, 0, 0, 11, 0, 0, 0, 12};
    s.x = {-0.5f, -0.25f, 0, 0.1f, 0.2f, 0.49f};
    s.y = {0.1f, 0.2f, 0.3f, 0.4f, -0.1f, -0.2f};
    s.z = {0, 0, 0, 0.25f, 0.25f, 0.25f};
    for (int q = 0; q < kSeriesCount; ++q)
        for (int i = 0; i < 5; ++i)
            s.series[q].push_back(float(100 * q + i));
    for (int i = 0; i < 45; ++i)
        s.cells.push_back(float(i));
    return s;
}

std::int32_t IntAt(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::int32_t>(velt::base::LoadLittle32(b.data() + at));
}

void PutInt(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v)
{
    velt::base::StoreLittle32(b.data() + at, static_cast<std::uint32_t>(v));
}

void ExpectSame(const LiveSnapshot& a, const LiveSnapshot& b)
{
    EXPECT_EQ(a.wrap, b.wrap);
    EXPECT_EQ(a.stepCount, b.stepCount);
    EXPECT_EQ(a.currentStep, b.currentStep);
    EXPECT_EQ(a.timeStep, b.timeStep);
    ASSERT_EQ(a.kinds.size(), b.kinds.size());
    for (std::size_t k = 0; k < a.kinds.size(); ++k) {
        EXPECT_EQ(a.kinds[k].name, b.kinds[k].name);
        EXPECT_EQ(a.kinds[k].molecules, b.kinds[k].molecules);
        EXPECT_EQ(a.kinds[k].atomNames, b.kinds[k].atomNames);
        EXPECT_EQ(a.kinds[k].masses, b.kinds[k].masses);
        EXPECT_EQ(a.kinds[k].bond1, b.kinds[k].bond1);
        EXPECT_EQ(a.kinds[k].bond2, b.kinds[k].bond2);
        EXPECT_EQ(a.kinds[k].bondTypes, b.kinds[k].bondTypes);
    }
    EXPECT_EQ(a.cell, b.cell);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
    EXPECT_EQ(a.series, b.series);
    EXPECT_EQ(a.cells, b.cells);
}

TEST(LiveBlock, PartsLieAtTheirOffsetsAndReadBackEqual)
{
    const LiveSnapshot s = SmallSnapshot();
    const auto bytes = WriteLiveBlock(s);
    ASSERT_EQ(bytes.size(), 516u);
    const LiveLayout l = CheckLiveBlock(bytes);
    EXPECT_EQ(l.atomNames, 60);
    EXPECT_EQ(l.masses, 72);
    EXPECT_EQ(l.bonds, 84);
    EXPECT_EQ(l.cell, 108);
    EXPECT_EQ(l.x, 144);
    EXPECT_EQ(l.tail, 216);
    EXPECT_EQ(l.length, 516);
    // Spot checks of the bytes themselves: little-endian, names blank-padded.
    EXPECT_EQ(IntAt(bytes, 4), 0);
    EXPECT_EQ(IntAt(bytes, 16), 5);
    EXPECT_EQ(IntAt(bytes, 24), 6);
    EXPECT_EQ(std::string(bytes.begin() + 32, bytes.begin() + 48), "water           ");
    EXPECT_EQ(std::string(bytes.begin() + 64, bytes.begin() + 68), "H1  ");
    EXPECT_EQ(IntAt(bytes, 84 + 8 + 4), 2); // second atom of the second bond
    EXPECT_EQ(std::bit_cast<float>(std::uint32_t(IntAt(bytes, 108 + 16))), 11.0f);
    EXPECT_EQ(std::bit_cast<float>(std::uint32_t(IntAt(bytes, 216 + 20 * 3))), 300.0f); // first V sample
    ExpectSame(ReadLiveBlock(bytes), s);
}

TEST(LiveBlock, EdgeShapesRoundTrip)
{
    struct Case {
        const char* what;
        LiveSnapshot s;
    };
    LiveSnapshot empty; // K = 0, N = 0, no tail
    LiveSnapshot noBonds = SmallSnapshot();
    for (auto& k : noBonds.kinds) {
        k.bond1.clear();
        k.bond2.clear();
        k.bondTypes.clear();
    }
    LiveSnapshot pastEnd = SmallSnapshot();
    pastEnd.stepCount = 3; // a current step past the step count is still a block
    LiveSnapshot longRun = SmallSnapshot();
    longRun.currentStep = 25000;
    for (auto& series : longRun.series)
        series.assign(kTailLimit, 1.5f);
    longRun.cells.assign(9 * kTailLimit, 2.5f);
    const Case cases[] = {{"K = 0 and N = 0", empty},
                          {"no bonds", noBonds},
                          {"step past the count", pastEnd},
                          {"tail capped at 10000", longRun}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bytes = WriteLiveBlock(c.s);
        ExpectSame(ReadLiveBlock(bytes), c.s);
    }
    EXPECT_EQ(WriteLiveBlock(noBonds).size(), 516u - 24);
    EXPECT_EQ(CheckLiveBlock(WriteLiveBlock(longRun)).tailSamples, kTailLimit);
}

TEST(LiveBlock, ReaderRefusesBlocksThatBreakTheirCounts)
{
    const auto good = WriteLiveBlock(SmallSnapshot());
    struct Case {
        const char* what;
        std::size_t at; // int to replace, or cut the block to this size when value is absent
        std::int32_t value;
        bool cut;
    };
    const Case cases[] = {
        {"cut by one byte", 515, 0, true},
        {"cut inside the header", 20, 0, true},
        {"negative current step", 16, -1, false},
        {"negative step count", 12, -3, false},
        {"negative atom count", 24, -6, false},
        {"negative kind count", 28, -1, false},
        {"negative molecules", 48, -2, false},
        {"negative atoms per molecule", 52, -3, false},
        {"N = 7", 24, 7, false},
        {"bond index 3", 84 + 4, 3, false},
        {"bond index -1", 84 + 8, -1, false},
        {"kind count far beyond the bytes", 28, 0x7fffffff, false},
        {"molecule count that overflows 32 bits", 48, 0x40000000, false},
        {"current step asks for a longer tail", 16, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = good;
        if (c.cut)
            bytes.resize(c.at);
        else
            PutInt(bytes, c.at, c.value);
        EXPECT_THROW(CheckLiveBlock(bytes), LiveBlockError);
        EXPECT_THROW(ReadLiveBlock(bytes), LiveBlockError);
    }
}

TEST(LiveBlock, WriterRefusesTablesThatDisagree)
{
    LiveSnapshot shortTail = SmallSnapshot();
    shortTail.series[2].pop_back();
    LiveSnapshot badBond = SmallSnapshot();
    badBond.kinds[0].bond2[0] = 3;
    LiveSnapshot extraAtom = SmallSnapshot();
    extraAtom.x.push_back(0);
    extraAtom.y.push_back(0);
    extraAtom.z.push_back(0);
    for (const LiveSnapshot* s : {&shortTail, &badBond, &extraAtom})
        EXPECT_THROW(WriteLiveBlock(*s), std::invalid_argument);
}

} // namespace

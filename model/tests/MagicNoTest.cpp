#include "VeltDB/MagicNo.h"

#include <gtest/gtest.h>

using namespace velt::db;

namespace {
constexpr int M(unsigned bits)
{
    return static_cast<int>(bits);
}
}

TEST(MagicNo, PredicatesAndTitleLengthsOverEveryKnownValue)
{
    struct Row {
        unsigned magic;
        int zep, zepOld, zepV2, zepSp, expSp, simV4, simSp, title;
    };
    const Row rows[] = {
        // magic       zep old v2 sp expSp simV4 simSp title
        {0xcdb0b0b2, 0, 0, 0, 0, 0, 0, 0, 20},  {0xcdb0b1b7, 1, 1, 0, 0, 0, 0, 0, 20},
        {0xcdb0b2b1, 0, 0, 0, 0, 1, 0, 0, 20},  {0xcdb0b2b2, 0, 0, 0, 0, 0, 0, 1, 20},
        {0xcdb0b3b6, 0, 0, 0, 0, 0, 0, 0, 20},  {0xcdb0b3b7, 1, 0, 0, 0, 0, 0, 0, 20},
        {0xcdb0b3b8, 1, 0, 1, 0, 0, 0, 0, 20},  {0xcdb0b3b9, 1, 0, 1, 1, 0, 0, 0, 20},
        {0xcdb0b3ba, 1, 0, 1, 0, 0, 0, 0, 256}, {0xcdb0b3bb, 1, 0, 1, 1, 0, 0, 0, 256},
        {0xcdb0b3bc, 0, 0, 0, 0, 0, 1, 0, 256}, {0xcdb0b3bd, 0, 0, 0, 0, 0, 1, 1, 256},
        {0xcdb0b3be, 0, 0, 0, 0, 0, 0, 0, 256}, {0xcdb0b3bf, 0, 0, 0, 0, 1, 0, 0, 256},
        {0, 0, 0, 0, 0, 0, 0, 0, 20},           {1, 0, 0, 0, 0, 0, 0, 0, 256},
        {0x7fffffff, 0, 0, 0, 0, 0, 0, 0, 256}, // signed ranges: a positive value is in none
    };
    for (const Row& r : rows) {
        const int m = M(r.magic);
        SCOPED_TRACE(::testing::Message() << std::hex << r.magic);
        EXPECT_EQ(MagicNo::IsZepFormat(m), r.zep);
        EXPECT_EQ(MagicNo::IsZepOldFormat(m), r.zepOld);
        EXPECT_EQ(MagicNo::IsZepV2OrAfter(m), r.zepV2);
        EXPECT_EQ(MagicNo::IsZepSp(m), r.zepSp);
        EXPECT_EQ(MagicNo::IsExpSp(m), r.expSp);
        EXPECT_EQ(MagicNo::IsSimV4OrAfter(m), r.simV4);
        EXPECT_EQ(MagicNo::IsSimSp(m), r.simSp);
        EXPECT_EQ(MagicNo::GetFileTitleLength(m), r.title);
    }
    EXPECT_EQ(MagicNo::GetZepMagicNo4Bk(), M(0xcdb0b3ba));
    EXPECT_EQ(MagicNo::GetZepMagicNo4Sp(), M(0xcdb0b3bb));
    EXPECT_EQ(MagicNo::GetExpMagicNo4Bk(), M(0xcdb0b3be));
    EXPECT_EQ(MagicNo::GetExpMagicNo4Sp(), M(0xcdb0b3bf));
    EXPECT_EQ(MagicNo::GetSimMagicNo4Bk(), M(0xcdb0b3bc));
    EXPECT_EQ(MagicNo::GetSimMagicNo4Sp(), M(0xcdb0b3bd));
}

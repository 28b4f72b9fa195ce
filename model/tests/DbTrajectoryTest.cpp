#include <gtest/gtest.h>

#include "VeltDB/DbTrajectory.h"

using namespace velt::base;
using namespace velt::db;

namespace {

TEST(DbTrajLine, CreateMakesFreshPointsOrNone)
{
    DbTrajLine none(0);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.points, nullptr);
    DbTrajLine line("Water", 3);
    ASSERT_EQ(line.count, 3);
    EXPECT_EQ(line.points[2].imageX, -9999);
    EXPECT_EQ(line.points[2].imageZ, -9999);
    EXPECT_EQ(line.points[2].lineFlag, 0);
    line.Create(-3);
    EXPECT_EQ(line.count, 0);
    EXPECT_EQ(line.points, nullptr);
    EXPECT_STREQ(line.name, "Water");
}

TEST(DbTrajLine, LineFlagDropsSegmentsAcrossWrappedImages)
{
    struct Case {
        int point;
        int wrap[3];
        int flag;
    } cases[] = {
        {0, {1, 1, 1}, 0}, // images differ along a, which wraps
        {0, {0, 1, 1}, 1}, // a does not wrap
        {1, {1, 1, 1}, 1}, // same image
        {2, {1, 1, 1}, 7}, // the last point: unchanged
        {-1, {1, 1, 1}, 7},
    };
    for (const Case& c : cases) {
        DbTrajLine line(3);
        const int images[3][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}};
        for (int i = 0; i < 3; ++i) {
            line.points[i].imageX = images[i][0];
            line.points[i].imageY = images[i][1];
            line.points[i].imageZ = images[i][2];
            line.points[i].lineFlag = 7;
        }
        line.SetLineFlag(c.point, c.wrap[0], c.wrap[1], c.wrap[2]);
        const int at = c.point < 0 ? 0 : c.point;
        EXPECT_EQ(line.points[at].lineFlag, c.flag) << "point " << c.point;
    }
}

TEST(DbTrajLine, AssignmentCopiesEveryPoint)
{
    DbTrajLine a("Ar(Gas)", 2);
    a.points[1].position = Vertex3D(0.1, 0.2, 0.3);
    a.points[1].imageY = 4;
    a.points[1].lineFlag = 1;
    DbTrajLine b(5);
    b = a;
    ASSERT_EQ(b.count, 2);
    EXPECT_NE(b.points, a.points);
    EXPECT_TRUE(b.points[1].position == Vertex3D(0.1, 0.2, 0.3));
    EXPECT_EQ(b.points[1].imageY, 4);
    EXPECT_EQ(b.points[1].lineFlag, 1);
    std::unique_ptr<DbComp> c(a.Copy());
    EXPECT_EQ(static_cast<DbTrajLine*>(c.get())->points[1].imageY, 4);
}

TEST(DbTrajectory, MatricesAndEndCells)
{
    DbTrajectory t;
    EXPECT_EQ(t.stepCount, 0);
    EXPECT_EQ(t.matrices, nullptr);
    t.CreateHmatrix(3);
    ASSERT_EQ(t.stepCount, 3);
    EXPECT_EQ(t.matrices[2][1][1], 1.0);
    EXPECT_EQ(t.matrices[2][0][1], 0.0);

    const double last[3][3] = {{3, 0, 0}, {0, 3, 0}, {0, 0, 3}};
    const double first[3][3] = {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
    const double middle[3][3] = {{5, 0, 0}, {0, 5, 0}, {0, 0, 5}};
    t.SetHmatrix(2, last);
    t.SetHmatrix(0, first);
    t.SetHmatrix(1, middle);
    double h[3][3];
    t.lastCell.GetHmatrix(h);
    EXPECT_EQ(h[0][0], 3.0);
    t.firstCell.GetHmatrix(h);
    EXPECT_EQ(h[0][0], 2.0);
    EXPECT_EQ(t.matrices[1][2][2], 5.0);

    DbTrajectory single;
    single.CreateHmatrix(1);
    single.SetHmatrix(0, first);
    single.lastCell.GetHmatrix(h);
    EXPECT_EQ(h[0][0], 1.0) << "one step sets the first cell only";

    single.CreateHmatrix(0);
    EXPECT_EQ(single.matrices, nullptr);
    EXPECT_EQ(single.stepCount, 1);
}

TEST(DbTrajectory, AssignmentAndCopyTakeLinesStepsMatricesAndEndCells)
{
    DbTrajectory five;
    five.CreateHmatrix(5);
    const double h0[3][3] = {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
    const double h4[3][3] = {{4, 0, 0}, {0, 4, 0}, {0, 0, 4}};
    five.SetHmatrix(0, h0);
    five.SetHmatrix(4, h4);
    five.AppendTraj(new DbTrajLine("W", 5));
    five.AppendTraj(new DbTrajLine("W", 5));

    DbTrajectory two;
    two.CreateHmatrix(2);
    two = five;
    EXPECT_EQ(two.stepCount, 5);
    ASSERT_NE(two.matrices, five.matrices);
    EXPECT_EQ(two.matrices[4][0][0], 4.0);
    EXPECT_EQ(two.GetTrajCount(), 2);
    EXPECT_EQ(two.GetTrajTypeCount(), 1);
    double h[3][3];
    two.lastCell.GetHmatrix(h);
    EXPECT_EQ(h[0][0], 4.0);
    two.firstCell.GetHmatrix(h);
    EXPECT_EQ(h[1][1], 2.0);

    std::unique_ptr<DbComp> copy(five.Copy());
    auto* t = dynamic_cast<DbTrajectory*>(copy.get());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->matrices[4][2][2], 4.0);
    EXPECT_EQ(t->GetTrajAt(1)->count, 5);
    t->lastCell.GetHmatrix(h);
    EXPECT_EQ(h[2][2], 4.0);
    t->firstCell.GetHmatrix(h);
    EXPECT_EQ(h[0][0], 2.0);
}

} // namespace

// The lattice page's density and its fit, on cells of the wizards.
#include "VeltBuilding/CellDensity.h"

#include "platform/NumericLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

using velt::building::CellDensity;
using velt::building::FitCellToDensity;
using velt::db::DbCell;

TEST(CellDensity, ShownDensityAndFitToADensity)
{
    // 10 g/mol in a 20 Å cube.
    DbCell cube(20.0, 20.0, 20.0, 90.0, 90.0, 90.0);
    EXPECT_EQ(platform::FormatC("%.8f", CellDensity(10.0, cube)), "0.00207572");

    // Fitted to 1 g/cm³: every length by (16.60578 / 8000)^(1/3), angles kept.
    ASSERT_TRUE(FitCellToDensity(cube, 10.0, 1.0));
    for (double length : {cube.a, cube.b, cube.c})
        EXPECT_EQ(platform::FormatC("%.6f", length), "2.551250");
    EXPECT_EQ(cube.alpha, 90.0);
    EXPECT_NEAR(CellDensity(10.0, cube), 1.0, 1e-9);

    // A skewed cell keeps its shape and meets the density as well.
    DbCell skewed(10.0, 12.0, 14.0, 80.0, 95.0, 110.0);
    ASSERT_TRUE(FitCellToDensity(skewed, 500.0, 0.8));
    EXPECT_NEAR(CellDensity(500.0, skewed), 0.8, 1e-9);
    EXPECT_NEAR(skewed.b / skewed.a, 1.2, 1e-12);
    EXPECT_EQ(skewed.gamma, 110.0);
}

TEST(CellDensity, CellsWithoutVolumeAndBadTargetsChangeNothing)
{
    // A flat cell (gamma 180) has no volume: no density, no fit.
    DbCell flat(20.0, 20.0, 20.0, 90.0, 90.0, 180.0);
    EXPECT_EQ(CellDensity(10.0, flat), 0.0);
    EXPECT_FALSE(FitCellToDensity(flat, 10.0, 1.0));
    EXPECT_EQ(flat.a, 20.0);

    DbCell cube(20.0, 20.0, 20.0, 90.0, 90.0, 90.0);
    for (const auto& [mass, density] : {std::pair {10.0, 0.0}, {10.0, -1.0}, {0.0, 1.0}, {10.0, NAN}}) {
        EXPECT_FALSE(FitCellToDensity(cube, mass, density)) << mass << " " << density;
        EXPECT_EQ(cube.a, 20.0);
    }
}

#include "VeltDB/DbItem.h"
#include "platform/NumericLocale.h"
#include "testing/TestEnvironment.h"

#include <clocale>
#include <gtest/gtest.h>

using namespace velt::db;

using testing_support::TempEnvironment;

TEST(DbItem, DescriptionsGiveKindTypeChoicesAndPrinting)
{
    DbItem edit;
    edit.Create(7101, "MD|TimeStep|Time step|fs|EDIT|DOUBLE");
    EXPECT_EQ(edit.GetItemType(), DbItem::EDIT);
    EXPECT_EQ(edit.GetValueType(), DbItem::DOUBLE);
    edit.SetDouble(0.5);
    EXPECT_EQ(edit.Describe(), "Time step : 0.5 [fs]");
    EXPECT_EQ(edit.PrintUnit(), "[fs]");

    DbItem series;
    series.Create(7120, "MD|TempSchedule|Temperature schedule|K|EDIT|TIMESERIES");
    EXPECT_EQ(series.GetValueType(), DbItem::TIMESERIES);

    DbItem select;
    select.Create(7102, "MD|Ensemble|Ensemble||SELECT|NVE|NVT|NPT");
    ASSERT_NE(select.GetChoices(), nullptr);
    EXPECT_EQ(select.GetChoices()->size(), 3u);
    select.SetInt(2);
    EXPECT_EQ(select.PrintValue(), "NPT");
    EXPECT_EQ(select.Describe(), "Ensemble : NPT");
    select.SetInt(7);
    EXPECT_EQ(select.PrintValue(), ""); // out of the list: nothing

    DbItem onoff;
    onoff.Create(7103, "MD|Charge|Charges||ONOFF");
    EXPECT_EQ(onoff.GetChoices(), nullptr);
    onoff.SetInt(5);
    EXPECT_EQ(onoff.PrintValue(), "ON");
    onoff.SetInt(0);
    EXPECT_EQ(onoff.PrintValue(), "OFF");
    onoff.Create(7103, "MD|Charge|Charges||ONOFF|yes|no||ignored");
    EXPECT_EQ(onoff.GetChoices()->size(), 2u); // up to the first empty field
    onoff.SetInt(5);
    EXPECT_EQ(onoff.PrintValue(), "yes");
    onoff.SetInt(0);
    EXPECT_EQ(onoff.PrintValue(), "no");
}

TEST(DbItem, CopiesOwnTheirChoices)
{
    DbItem a;
    a.Create(1, "S|K|T||SELECT|x|y");
    DbItem b = a;
    a.Create(1, "S|K|T||SELECT|z");
    ASSERT_NE(b.GetChoices(), nullptr);
    EXPECT_EQ(b.GetChoices()->front(), "x");
    EXPECT_EQ(b.GetChoices()->size(), 2u);
}

TEST(DbItem, ProfileRoundTripsInTheCLocale)
{
    TempEnvironment env;
    std::string file = env.Path("cond.ini");
    DbItem d;
    d.Create(1, "MD|Dt|Dt|fs|EDIT|DOUBLE");
    d.SetDouble(0.1);
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_TRUE(d.WriteProfile(file.c_str()));
    DbItem back;
    back.Create(1, "MD|Dt|Dt|fs|EDIT|DOUBLE");
    EXPECT_EQ(back.ReadProfile(file.c_str()), 1);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(TempEnvironment::ReadFile(file), "[MD]\nDt=0.1\n");
    EXPECT_DOUBLE_EQ(back.GetDouble(), 0.1);

    DbItem i;
    i.Create(2, "MD|Steps|Steps||EDIT|INT");
    env.WriteFile("int.ini", "[MD]\nSteps=12abc\n");
    EXPECT_EQ(i.ReadProfile(env.Path("int.ini").c_str()), 1);
    EXPECT_EQ(i.GetInt(), 12);
    i.SetInt(3);
    EXPECT_EQ(i.ReadProfile(env.Path("none.ini").c_str()), 0); // missing: value kept
    EXPECT_EQ(i.GetInt(), 3);
}

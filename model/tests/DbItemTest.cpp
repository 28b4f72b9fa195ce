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

// A text that is no value of the item is never taken as another value: the
// value stays, the text is kept with the reason and printed as it stands.
TEST(DbItem, ProfileTextsThatAreNoValueAreKeptNotWrapped)
{
    TempEnvironment env;
    const struct Case {
        const char* type;
        const char* text;
        const char* cause; // empty: read
        double value;
    } cases[] = {
        {"INT", "99999999999", "lies beyond the whole numbers a condition holds (-2147483648 to 2147483647)", 0},
        {"INT", "-2147483649", "lies beyond the whole numbers a condition holds (-2147483648 to 2147483647)", 0},
        {"INT", "inf", "is not a finite number", 0},
        {"INT", "-inf", "is not a finite number", 0},
        {"INT", "1e999", "is not a finite number", 0},
        {"INT", "nan", "is not a finite number", 0},
        {"INT", "2.5", "is not a whole number", 0},
        {"INT", "many", "is not a number", 0},
        {"INT", "2147483647", "", 2147483647},
        {"INT", "-2147483648", "", -2147483648.0},
        {"INT", "1e3", "", 1000},
        {"DOUBLE", "1e999", "is not a finite number", 0},
        {"DOUBLE", "-inf", "is not a finite number", 0},
        {"DOUBLE", "fast", "is not a number", 0},
        {"DOUBLE", "2.5e-3", "", 2.5e-3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.text);
        const std::string file = env.WriteFile("t.ini", std::string("[MD]\nV=") + c.text + "\n");
        DbItem item;
        item.Create(1, (std::string("MD|V|Value||EDIT|") + c.type).c_str());
        const bool isInt = std::string(c.type) == "INT";
        if (isInt)
            item.SetInt(7);
        else
            item.SetDouble(7.0);
        EXPECT_EQ(item.ReadProfile(file.c_str()), 1);
        EXPECT_EQ(item.GetUnreadCause(), c.cause);
        const double value = isInt ? item.GetInt() : item.GetDouble();
        if (*c.cause) {
            EXPECT_EQ(value, 7.0);
            EXPECT_EQ(item.GetUnreadText(), c.text);
            EXPECT_EQ(item.PrintValue(), c.text);
        } else {
            EXPECT_EQ(value, c.value);
            EXPECT_TRUE(item.GetUnreadText().IsEmpty());
        }
        // A value set afterwards is the item's again.
        item.SetInt(3);
        EXPECT_TRUE(item.GetUnreadText().IsEmpty());
    }
}

#include "VeltMc/McConditions.h"
#include "VeltMc/PotentialSet.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

using namespace velt::mc;

namespace {

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// The sixteen lines of the defaults: keyword, tab count, value.
struct ExpectedLine {
    const char* keyword;
    int tabs;
    const char* value;
};
const ExpectedLine kDefaultLines[16] = {{"InputFileName(*.bdl)", 4, "McI.bdl"},
                                        {"OutputFileName(*.bdl)", 4, "McO.bdl"},
                                        {"OutputSimFileName(*.sim)", 3, "Mc.sim"},
                                        {"TotalMCStep(STEPs)", 4, "1001"},
                                        {"EnsembleAverageStep(STEPs)", 3, "1"},
                                        {"DeltaX[0-1]", 5, "0.10000000"},
                                        {"DeltaY[0-1]", 5, "0.10000000"},
                                        {"DeltaZ[0-1]", 5, "0.10000000"},
                                        {"Temperature(K)", 5, "300.00000000"},
                                        {"PotentialName", 5, "PotLib\\vescaMM3"},
                                        {"1-4ScalingFactor[0-1]", 4, "0.50000000"},
                                        {"TranslationFlag[0|1]", 4, "1"},
                                        {"RotationFlag[0|1]", 4, "1"},
                                        {"TwistFlag[0|1]", 5, "1"},
                                        {"Inter14Flag[0|1]", 4, "1"},
                                        {"Cutoff", 6, "10.00000000"}};

void ExpectDefaultLines(const std::string& text)
{
    const auto lines = SplitLines(text);
    ASSERT_EQ(lines.size(), 16u) << text;
    for (std::size_t i = 0; i < 16; ++i) {
        const auto& e = kDefaultLines[i];
        EXPECT_EQ(lines[i], std::string(e.keyword) + std::string(std::size_t(e.tabs), '\t') + e.value)
            << "line " << i + 1;
    }
    EXPECT_EQ(text.back(), '\n');
}

} // namespace

TEST(McConditionsFile, DefaultsWriteTheSixteenLinesWithTheirTabs)
{
    ExpectDefaultLines(WriteMcConditions(McConditions {}));
}

TEST(McConditionsFile, NumbersIgnoreACommaLocale)
{
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE.UTF-8 locale here";
    const std::string text = WriteMcConditions(McConditions {});
    const McConditions back = ReadMcConditions(text);
    std::setlocale(LC_ALL, before.c_str());
    ExpectDefaultLines(text);
    EXPECT_DOUBLE_EQ(back.deltaX, 0.1);
    EXPECT_DOUBLE_EQ(back.temperature, 300.0);
}

TEST(McConditionsFile, ReadsBackWhatItWritesWithEitherLineEnd)
{
    McConditions c;
    c.totalSteps = 250;
    c.averageInterval = 5;
    c.deltaX = 0.02;
    c.deltaY = 0.03;
    c.deltaZ = 0.04;
    c.temperature = 87.5;
    c.potential = "PotLib\\argon";
    c.scaling14 = 0.833;
    c.rotation = 0;
    c.twist = 0;
    c.inter14 = 0;
    c.cutoff = 8.5;
    std::string text = WriteMcConditions(c);
    std::string crlf;
    for (char ch : text)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    for (const std::string& t : {text, crlf}) {
        const McConditions b = ReadMcConditions(t);
        EXPECT_EQ(b.totalSteps, 250);
        EXPECT_EQ(b.averageInterval, 5);
        EXPECT_DOUBLE_EQ(b.deltaZ, 0.04);
        EXPECT_DOUBLE_EQ(b.temperature, 87.5);
        EXPECT_EQ(b.potential, "PotLib\\argon");
        EXPECT_DOUBLE_EQ(b.scaling14, 0.833);
        EXPECT_EQ(b.translation, 1);
        EXPECT_EQ(b.rotation + b.twist + b.inter14, 0);
        EXPECT_DOUBLE_EQ(b.cutoff, 8.5);
        EXPECT_EQ(WriteMcConditions(b), text);
    }
}

// Every finite value is written whole, and a value is read as the eight
// decimals of the file keep it.
TEST(McConditionsFile, LargeAndSmallValuesReadBackAsWritten)
{
    const struct {
        double temperature, cutoff;
        double keptTemperature;
    } cases[] = {{1e55, 1e55, 1e55}, {1.7976931348623157e308, 3e300, 1.7976931348623157e308}, {1.000000004, 2, 1}};
    for (const auto& c : cases) {
        McConditions m;
        m.temperature = c.temperature;
        m.cutoff = c.cutoff;
        const std::string text = WriteMcConditions(m);
        const McConditions b = ReadMcConditions(text);
        EXPECT_EQ(b.temperature, c.keptTemperature) << c.temperature;
        EXPECT_EQ(b.cutoff, c.cutoff) << c.cutoff;
        EXPECT_EQ(WriteMcConditions(b), text) << c.temperature;
    }
    std::string tiny = WriteMcConditions(McConditions {});
    tiny.replace(tiny.find("300.00000000"), 12, "1e-9"); // 0.00000000 once written
    try {
        ReadMcConditions(tiny);
        ADD_FAILURE() << "a temperature the file keeps as 0 was taken";
    } catch (const McFileError& e) {
        EXPECT_NE(std::string(e.what()).find("line 9"), std::string::npos) << e.what();
    }
}

TEST(McConditionsFile, RefusesBadLinesNamingThem)
{
    const std::string good = WriteMcConditions(McConditions {});
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    const struct {
        std::string text;
        const char* where;
    } cases[] = {
        {good.substr(0, good.find("Cutoff")), "line 16"},
        {replaced("TotalMCStep", "TotalSteps"), "line 4"},
        {replaced("\t1001", "\t10o1"), "line 4"},
        {replaced("\t300.00000000", "\t300,5"), "line 9"},
        {replaced("0.50000000", "1.50000000"), "line 11"},
        {replaced("RotationFlag[0|1]\t\t\t\t1", "RotationFlag[0|1]\t\t\t\t2"), "line 13"},
        {replaced("\t10.00000000", "\t-1"), "line 16"},
        {replaced("EnsembleAverageStep(STEPs)\t\t\t1", "EnsembleAverageStep(STEPs)\t\t\t0"), "line 5"},
    };
    for (const auto& c : cases) {
        try {
            ReadMcConditions(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const McFileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.where), std::string::npos) << e.what();
        }
    }
}

TEST(PotentialSetFile, ReadsWritesAndFindsElements)
{
    const PotentialSet set =
        ReadPotentialSet("# argon and carbon\r\n\r\nAr 0.2381 3.405\r\nC\t0.105\t3.431\nCl 0.227 3.5164\n");
    ASSERT_EQ(set.elements.size(), 3u);
    EXPECT_EQ(set.comments, std::vector<std::string> {"argon and carbon"});
    EXPECT_DOUBLE_EQ(set.elements[0].epsilon, 0.2381);
    EXPECT_DOUBLE_EQ(set.elements[1].sigma, 3.431);
    const std::string text = WritePotentialSet(set);
    EXPECT_EQ(WritePotentialSet(ReadPotentialSet(text)), text);
    const struct {
        const char* atom;
        const char* found;
    } lookups[] = {{"Ar  ", "Ar"}, {"C1", "C"}, {"Cl", "Cl"}, {"Cl2", "Cl"}, {"N", nullptr}, {"12", nullptr}};
    for (const auto& l : lookups) {
        const LjElement* e = set.Find(l.atom);
        if (!l.found)
            EXPECT_EQ(e, nullptr) << l.atom;
        else
            EXPECT_TRUE(e && e->element == l.found) << l.atom;
    }
}

TEST(PotentialSetFile, RefusesMalformedEntries)
{
    for (const char* text : {"Ar 0.2381\n", "Ar 0.2 3.4 1\n", "Ar x 3.4\n", "Ar 0.2 0\n", "Ar -0.1 3.4\n",
                             "Ar 0.2 3.4\nAr 0.3 3.5\n", "Argon 0.2 3.4\n", "Ar 0.2 inf\n"}) {
        EXPECT_THROW(ReadPotentialSet(text), McFileError) << text;
    }
}

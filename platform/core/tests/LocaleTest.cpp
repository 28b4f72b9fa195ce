#include "platform/NumericLocale.h"
#include "platform/CString.h"

#include <clocale>
#include <gtest/gtest.h>

namespace {
// Makes a comma-decimal locale current for the whole process.
class CommaLocale {
public:
    CommaLocale() : m_ok(std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) { }
    ~CommaLocale() { std::setlocale(LC_ALL, "C"); }
    bool ok() const { return m_ok; }

private:
    bool m_ok;
};
} // namespace

TEST(Locale, NumbersRoundTripInTheCLocaleUnderACommaLocale)
{
    CommaLocale comma;
    ASSERT_TRUE(comma.ok()) << "the de_DE.UTF-8 locale is not installed";
    char raw[32];
    std::snprintf(raw, sizeof raw, "%.1f", 1.5);
    ASSERT_STREQ(raw, "1,5") << "the comma locale is not in effect";

    CString s;
    s.Format("%.4f", 12.011);
    EXPECT_EQ(s, "12.0110");
    EXPECT_EQ(platform::FormatC("%g", 0.5), "0.5");
    EXPECT_DOUBLE_EQ(platform::StrToDoubleC("12.0110"), 12.011);
    double d = 0;
    int n = 0;
    EXPECT_EQ(platform::ScanC("3.25 7", "%lf %d", &d, &n), 2);
    EXPECT_DOUBLE_EQ(d, 3.25);
    EXPECT_EQ(n, 7);
}

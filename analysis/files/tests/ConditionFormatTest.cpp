// The condition files' writer: driven by the reader's line table, so every
// line a kind reads is written where the reader looks for it.
#include "analysis/AnalysisCondition.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

using namespace velt::analysis;

TEST(ConditionFormat, EveryKindReadsBackWhatItWrote)
{
    for (int kind : {COND_PAR, COND_INT, COND_MSD, COND_VOR, COND_VCF, COND_SFF, COND_VSC, COND_RCF}) {
        AnalysisCondition written("w");
        written.Create(kind);
        // A value of its own in every line: a mix-up of two lines shows.
        int n = 0;
        for (const ConditionField& f : written.Get()->Fields()) {
            ++n;
            switch (f.type) {
            case ConditionField::Int: *f.i = 1000 + n; break;
            case ConditionField::Real: *f.d = n + 0.25; break;
            case ConditionField::Text: *f.s = "file" + std::to_string(n) + ".txt"; break;
            }
        }
        std::string text;
        ASSERT_TRUE(written.Get()->Format(text)) << kind;

        AnalysisCondition read("r");
        read.Create(kind);
        read.Get()->Parse(text);
        const auto a = written.Get()->Fields();
        const auto b = read.Get()->Fields();
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            SCOPED_TRACE("kind " + std::to_string(kind) + ", line " + std::to_string(a[i].line));
            switch (a[i].type) {
            case ConditionField::Int: EXPECT_EQ(*b[i].i, *a[i].i); break;
            case ConditionField::Real: EXPECT_EQ(*b[i].d, *a[i].d); break;
            case ConditionField::Text: EXPECT_EQ(*b[i].s, *a[i].s); break;
            }
        }
    }
}

TEST(ConditionFormat, ALineBreakInAPathIsNotWritten)
{
    // It would move every later line: nothing is formatted, nothing written.
    for (const char* path : {"a\nb.sim", "a\rb.sim"}) {
        ParCondition par("x.ipar");
        par.trajectoryPath = path;
        std::string text = "kept";
        EXPECT_FALSE(par.Format(text));
        EXPECT_EQ(text, "kept");
        EXPECT_EQ(FormatCondition(ParConditionText {1, 2, 1, 10.0, 0.1, 1, path, "a.par", "a.rin"}), "");
    }
    // The empty text of such a record never replaces a file.
    const auto file = std::filesystem::temp_directory_path() / ("cond-" + std::to_string(::getpid()) + ".ipar");
    EXPECT_FALSE(WriteCondition(file.string(), ""));
    EXPECT_FALSE(std::filesystem::exists(file));
}

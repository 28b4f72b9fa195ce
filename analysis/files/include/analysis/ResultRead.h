#pragma once
// The reading side of the result files (ResultFile.h writes them), as the
// result viewer draws them: eight header lines, then per curve a title line
// and one "x y" line per row. Mean square displacement files (.msd) give
// the rows on line 2 and the curve counts of both groups (atom types,
// centres of mass) on lines 7 and 8; every other kind gives the curves on
// line 7 and the rows on line 8. A count is the number that starts its
// line.
#include "platform/File.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velt::analysis {

struct ResultGroup {
    std::vector<std::string> titles; // one per curve
    std::vector<double> x; // rows, shared by the group's curves
    std::vector<std::vector<double>> y; // per curve, rows
};

struct ResultCurves {
    int rows = 0;
    int curves = 0; // first group
    int secondCurves = 0; // second group (.msd only)
    ResultGroup first, second;
};

// The count of a header line: its leading decimal integer ("12abc" is 12,
// "1234567" is 1234567); 0 for none.
int ResultCount(std::string_view line);

// True when the path names a mean square displacement file (its last three
// characters are "msd" in any case).
bool IsMsdResultPath(const std::string& path);

// Reads the text; false with the cause when it is empty, a count is
// negative, the counts give no curve or no rows, the text holds fewer lines
// than its counts ask for, or memory runs out (out is then left as it was).
bool ReadResultText(std::string_view text, bool msd, ResultCurves& out, std::string& error);

// The longest line a result file holds: a row of two numbers, or a title
// of two atom types with their kinds' names.
inline constexpr std::size_t kLongestResultLine = 512;

// A result file's head: text, opening with its eight count lines, whose
// counts bound its bytes by kLongestResultLine for each line they give.
// No size of the format's own comes before it: the head decides.
inline constexpr platform::ReadLimit kResultFileLimit {std::uint64_t(1) << 40, "a result file"};
platform::HeadVerdict JudgeResultHead(const platform::FileHead& head, bool msd);

// Reads the result file at path, judged by its head first; false with the
// cause (naming the file) when it cannot be opened or read.
bool ReadResultFile(const std::string& path, bool msd, ResultCurves& out, std::string& error);

} // namespace velt::analysis

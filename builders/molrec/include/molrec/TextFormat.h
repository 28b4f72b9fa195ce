#pragma once
// Locale-free number formatting for the builders' text files: whatever
// locale the host process runs under, reals are written with a period.
#include <string>
#include <string_view>

namespace velt::molrec {

// Appends text right-aligned in width columns (a longer text widens it).
void AppendRight(std::string& line, std::string_view text, int width);
void AppendInt(std::string& line, long long value, int width);
// Fixed notation with the given decimals, right-aligned in width columns.
void AppendFixed(std::string& line, double value, int width, int decimals = 4);
// A stream's default notation: 6 significant digits, as "%g" writes them.
std::string FormatReal(double value);

} // namespace velt::molrec

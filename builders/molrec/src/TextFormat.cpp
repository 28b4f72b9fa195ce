/*
 * Formats numbers and text into right-aligned columns at the end of a line. The numbers go through
 * to_chars, which takes no notice of the locale, so the decimal sign is always a point.
 */
#include "molrec/TextFormat.h"

#include <charconv>

namespace velt::molrec {

void AppendRight(std::string& line, std::string_view text, int width)
{
    // Text wider than its column is appended whole, not cut: 12345 in width 4 takes five places.
    if (static_cast<int>(text.size()) < width)
        line.append(width - text.size(), ' ');
    line.append(text);
}

void AppendInt(std::string& line, long long value, int width)
{
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    AppendRight(line, std::string_view(buffer, end - buffer), width);
}

void AppendFixed(std::string& line, double value, int width, int decimals)
{
    // Fixed notation of the largest double needs 309 digits before the point.
    char buffer[400];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals).ptr;
    AppendRight(line, std::string_view(buffer, end - buffer), width);
}

std::string FormatReal(double value)
{
    char buffer[32];
    // Six significant digits in the shorter of fixed and exponent form, so 1.5 gives "1.5".
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6).ptr;
    return std::string(buffer, end);
}

} // namespace velt::molrec

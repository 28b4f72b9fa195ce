#pragma once
// Cells of the graph CSV file.
#include <cstring>
#include <string>

namespace velt::g2d {

// A fixed-size text field, up to its terminator or its size.
inline std::string Bounded(const char* text, std::size_t size)
{
    return text ? std::string(text, strnlen(text, size)) : std::string();
}

// A cell, quoted (RFC 4180) only when it holds a comma, a quote or a line
// end, so that the columns stay where they belong.
inline std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

} // namespace velt::g2d

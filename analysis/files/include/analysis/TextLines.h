#pragma once
// Line helpers of the analysis program's text files.
#include <string>
#include <vector>

namespace velt::analysis {

// The lines of a text, LF or CR LF ended; the CR of a CR LF never reaches
// a value.
inline std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::size_t stop = end;
        if (stop > start && text[stop - 1] == '\r')
            --stop;
        lines.push_back(text.substr(start, stop - start));
        start = end + 1;
    }
    return lines;
}

// Names as the trajectory pads them, without their trailing blanks.
inline std::string TrimRight(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

} // namespace velt::analysis

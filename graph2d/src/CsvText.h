#pragma once
// Cells of the graph CSV file.
#include <cstdio>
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

// Writes what make puts into a text: to an open file, or to a file of its
// own through a temporary file and a rename (1 when written, else 0 with an
// older file kept).
template <class Make>
void WriteCsvTo(FILE* f, Make make)
{
    std::string text;
    make(text);
    if (f)
        std::fwrite(text.data(), 1, text.size(), f);
}

int WriteCsvFile(const char* path, const std::string& text);

template <class Make>
int WriteCsvTo(const char* path, Make make)
{
    if (!path)
        return 0;
    std::string text;
    make(text);
    return WriteCsvFile(path, text);
}

} // namespace velt::g2d

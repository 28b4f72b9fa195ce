#pragma once
// A cursor over the bytes of a force-field text file: whole lines (CR LF or
// LF, cut to the format's line length), then white-space separated items.
#include "platform/NumericLocale.h"
#include "platform/CString.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#pragma GCC visibility push(default)

namespace velt::doc {

namespace forcefield_text {

inline bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
inline bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

inline int ClampToInt(long long v)
{
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

class TextCursor {
public:
    TextCursor(const std::string& bytes, int lineLength) : m_s(bytes), m_lineLength(lineLength) { }

    bool ReadLine(std::string& line)
    {
        if (m_pos >= m_s.size())
            return false;
        size_t end = m_s.find('\n', m_pos);
        size_t stop = end == std::string::npos ? m_s.size() : end;
        line.assign(m_s, m_pos, stop - m_pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > static_cast<size_t>(m_lineLength))
            line.resize(static_cast<size_t>(m_lineLength));
        m_pos = end == std::string::npos ? m_s.size() : end + 1;
        return true;
    }

    bool SkipBlanks()
    {
        while (m_pos < m_s.size() && IsSpace(m_s[m_pos]))
            ++m_pos;
        return m_pos < m_s.size();
    }

    bool ReadInt(int& v)
    {
        if (!SkipBlanks())
            return false;
        const char* start = m_s.c_str() + m_pos;
        char* end = nullptr;
        errno = 0;
        long long x = std::strtoll(start, &end, 10);
        if (end == start)
            return false;
        v = ClampToInt(x);
        m_pos += static_cast<size_t>(end - start);
        return true;
    }

    bool ReadDouble(double& v)
    {
        if (!SkipBlanks())
            return false;
        const char* start = m_s.c_str() + m_pos;
        char* end = nullptr;
        double x = platform::StrToDoubleC(start, &end);
        if (end == start)
            return false;
        v = x;
        m_pos += static_cast<size_t>(end - start);
        return true;
    }

    // The next non-blank character and the width - 1 characters after it,
    // blanks included; a line end or the end of the data pads with blanks.
    bool ReadField(int width, CString& out)
    {
        if (!SkipBlanks())
            return false;
        std::string f(1, m_s[m_pos++]);
        while (static_cast<int>(f.size()) < width) {
            if (m_pos >= m_s.size() || IsLineEnd(m_s[m_pos])) {
                f.append(static_cast<size_t>(width) - f.size(), ' ');
                break;
            }
            f += m_s[m_pos++];
        }
        out = CString(f);
        return true;
    }

    // Bytes not read yet.
    size_t Remaining() const { return m_pos < m_s.size() ? m_s.size() - m_pos : 0; }

private:
    const std::string& m_s;
    int m_lineLength;
    size_t m_pos = 0;
};

} // namespace forcefield_text

} // namespace velt::doc

#pragma GCC visibility pop

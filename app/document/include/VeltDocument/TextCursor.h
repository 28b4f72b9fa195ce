#pragma once
// A cursor over the bytes of a force-field text file: whole lines (CR LF or
// LF, cut to the format's line length), then white-space separated items.
#include "platform/NumericLocale.h"
#include "platform/CString.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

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
    TextCursor(const std::string& bytes, int lineLength) : s_(bytes), lineLength_(lineLength) { }

    bool ReadLine(std::string& line)
    {
        if (pos_ >= s_.size())
            return false;
        size_t end = s_.find('\n', pos_);
        size_t stop = end == std::string::npos ? s_.size() : end;
        line.assign(s_, pos_, stop - pos_);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > static_cast<size_t>(lineLength_))
            line.resize(static_cast<size_t>(lineLength_));
        pos_ = end == std::string::npos ? s_.size() : end + 1;
        return true;
    }

    bool SkipBlanks()
    {
        while (pos_ < s_.size() && IsSpace(s_[pos_]))
            ++pos_;
        return pos_ < s_.size();
    }

    bool ReadInt(int& v)
    {
        if (!SkipBlanks())
            return false;
        const char* start = s_.c_str() + pos_;
        char* end = nullptr;
        errno = 0;
        long long x = std::strtoll(start, &end, 10);
        if (end == start)
            return false;
        v = ClampToInt(x);
        pos_ += static_cast<size_t>(end - start);
        return true;
    }

    bool ReadDouble(double& v)
    {
        if (!SkipBlanks())
            return false;
        const char* start = s_.c_str() + pos_;
        char* end = nullptr;
        double x = platform::StrToDoubleC(start, &end);
        if (end == start)
            return false;
        v = x;
        pos_ += static_cast<size_t>(end - start);
        return true;
    }

    // The next non-blank character and the width - 1 characters after it,
    // blanks included; a line end or the end of the data pads with blanks.
    bool ReadField(int width, CString& out)
    {
        if (!SkipBlanks())
            return false;
        std::string f(1, s_[pos_++]);
        while (static_cast<int>(f.size()) < width) {
            if (pos_ >= s_.size() || IsLineEnd(s_[pos_])) {
                f.append(static_cast<size_t>(width) - f.size(), ' ');
                break;
            }
            f += s_[pos_++];
        }
        out = CString(f);
        return true;
    }

    // Bytes not read yet.
    size_t Remaining() const { return pos_ < s_.size() ? s_.size() - pos_ : 0; }

private:
    const std::string& s_;
    int lineLength_;
    size_t pos_ = 0;
};

} // namespace forcefield_text

} // namespace velt::doc

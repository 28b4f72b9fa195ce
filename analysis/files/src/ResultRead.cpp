#include "analysis/ResultRead.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <new>

namespace velt::analysis {

namespace {

std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }
    return lines;
}

// The decimal real at the start of s (after blanks and a '+'), 0 when
// there is none, as the C library reads it.
double Real(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    if (i < s.size() && s[i] == '+')
        ++i;
    double v = 0;
    const auto r = std::from_chars(s.data() + i, s.data() + s.size(), v);
    return r.ec == std::errc() ? v : 0.0;
}

// x before the first blank, y after it with leading blanks removed.
void SplitRow(std::string_view line, double& x, double& y)
{
    const std::size_t blank = line.find(' ');
    x = Real(line.substr(0, blank));
    if (blank == std::string_view::npos) {
        y = 0;
        return;
    }
    std::string_view rest = line.substr(blank);
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    y = Real(rest);
}

} // namespace

int ResultCount(std::string_view line)
{
    const std::string head(line.substr(0, 6));
    return int(std::strtol(head.c_str(), nullptr, 10));
}

bool IsMsdResultPath(const std::string& path)
{
    if (path.size() < 3)
        return false;
    std::string k = path.substr(path.size() - 3);
    for (char& c : k)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return k == "msd";
}

bool ReadResultText(std::string_view text, bool msd, ResultCurves& out, std::string& error)
{
    const std::vector<std::string_view> lines = SplitLines(text);
    auto count = [&](std::size_t n) { return n <= lines.size() ? ResultCount(lines[n - 1]) : 0; };
    ResultCurves r;
    if (msd) {
        r.rows = count(2);
        r.curves = count(7);
        r.secondCurves = count(8);
    } else {
        r.curves = count(7);
        r.rows = count(8);
    }
    if (r.rows < 0 || r.curves < 0 || r.secondCurves < 0) {
        error = "it gives a negative count";
        return false;
    }
    const long long needed = 8 + (long long)(r.curves + r.secondCurves) * (1 + (long long)r.rows);
    if (needed > (long long)lines.size()) {
        error = "it holds fewer lines than its counts ask for";
        return false;
    }
    try {
        std::size_t at = 8;
        auto readGroup = [&](ResultGroup& g, int curves) {
            g.titles.reserve(std::size_t(curves));
            g.y.assign(std::size_t(curves), std::vector<double>(std::size_t(r.rows)));
            g.x.assign(curves > 0 ? std::size_t(r.rows) : 0, 0.0);
            for (int c = 0; c < curves; ++c) {
                g.titles.emplace_back(lines[at++]);
                for (int i = 0; i < r.rows; ++i) {
                    double x = 0, y = 0;
                    SplitRow(lines[at++], x, y);
                    if (c == 0)
                        g.x[std::size_t(i)] = x;
                    g.y[std::size_t(c)][std::size_t(i)] = y;
                }
            }
        };
        readGroup(r.first, r.curves);
        readGroup(r.second, r.secondCurves);
    } catch (const std::bad_alloc&) {
        error = "there is not enough memory to read it";
        return false;
    }
    out = std::move(r);
    return true;
}

} // namespace velt::analysis

#include "analysis/ResultRead.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace velt::analysis {

namespace {

// Walks the text line by line without a table of lines: a line ends at
// '\n' (one '\r' before it is dropped), and a text that does not end in
// '\n' has its tail as the last line.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : m_at(text.data()), m_end(text.data() + text.size()) { }

    bool Next(std::string_view& line)
    {
        if (m_at >= m_end)
            return false;
        const char* nl = static_cast<const char*>(std::memchr(m_at, '\n', std::size_t(m_end - m_at)));
        const char* stop = nl ? nl : m_end;
        std::size_t size = std::size_t(stop - m_at);
        if (size > 0 && m_at[size - 1] == '\r')
            --size;
        line = std::string_view(m_at, size);
        m_at = nl ? nl + 1 : m_end;
        return true;
    }

    std::size_t BytesLeft() const { return std::size_t(m_end - m_at); }

private:
    const char* m_at;
    const char* m_end;
};

// The decimal real at the start of [at, end) (after blanks and a '+'), 0
// when there is none, as the C library reads it.
double Real(const char* at, const char* end)
{
    while (at < end && (*at == ' ' || *at == '\t'))
        ++at;
    if (at < end && *at == '+')
        ++at;
    double v = 0;
    const auto r = std::from_chars(at, end, v);
    return r.ec == std::errc() ? v : 0.0;
}

// x before the first blank, y after it with leading blanks removed.
void SplitRow(std::string_view line, double& x, double& y)
{
    const char* at = line.data();
    const char* end = at + line.size();
    const char* blank = static_cast<const char*>(std::memchr(at, ' ', line.size()));
    if (!blank) {
        x = Real(at, end);
        y = 0;
        return;
    }
    x = Real(at, blank);
    while (blank < end && *blank == ' ')
        ++blank;
    y = Real(blank, end);
}

} // namespace

int ResultCount(std::string_view line)
{
    // The whole leading number: the writers print counts with "%d", so a
    // million rows take seven digits.
    const std::string text(line);
    const long long n = std::strtoll(text.c_str(), nullptr, 10);
    return int(std::clamp<long long>(n, INT_MIN, INT_MAX));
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

namespace {

constexpr int kHeadLines = 8;

// The curve and row counts of the eight head lines.
void HeadCounts(const std::string_view* head, int lines, bool msd, ResultCurves& r)
{
    auto count = [&](int n) { return n <= lines ? ResultCount(head[n - 1]) : 0; };
    if (msd) {
        r.rows = count(2);
        r.curves = count(7);
        r.secondCurves = count(8);
    } else {
        r.curves = count(7);
        r.rows = count(8);
    }
}

} // namespace

platform::HeadVerdict JudgeResultHead(const platform::FileHead& file, bool msd)
{
    using platform::HeadVerdict;
    constexpr std::size_t kHeadBytes = 4096;
    const std::string bytes = file.Bytes(0, kHeadBytes);
    if (std::string problem = platform::TextHeadProblem(bytes); !problem.empty())
        return HeadVerdict::Refuse(std::move(problem));
    LineCursor cursor(bytes);
    std::string_view head[kHeadLines];
    int lines = 0;
    while (lines < kHeadLines && cursor.Next(head[lines]))
        ++lines;
    // Eight short count lines; a file of no more than its head bytes is
    // left to the reader, which says what it lacks.
    if (file.Size() <= bytes.size())
        return HeadVerdict::Holds(file.Size());
    if (lines < kHeadLines || cursor.BytesLeft() == 0)
        return HeadVerdict::Refuse("it does not open with the eight count lines of a result file");
    ResultCurves r;
    HeadCounts(head, lines, msd, r);
    if (r.rows < 0 || r.curves < 0 || r.secondCurves < 0)
        return HeadVerdict::Refuse("it gives a negative count");
    const std::uint64_t headBytes = bytes.size() - cursor.BytesLeft();
    const std::uint64_t blocks = std::uint64_t(r.curves) + std::uint64_t(r.secondCurves);
    return HeadVerdict::Holds(headBytes + blocks * (std::uint64_t(r.rows) + 1) * kLongestResultLine);
}

bool ReadResultFile(const std::string& path, bool msd, ResultCurves& out, std::string& error)
{
    std::string text;
    try {
        // One that opens but whose head is no result's cannot be read.
        bool judged = false;
        auto judge = [msd, &judged](const platform::FileHead& h) {
            judged = true;
            return JudgeResultHead(h, msd);
        };
        if (CFileException e; !platform::ReadFileByHead(path, text, judge, kResultFileLimit, &e)) {
            error = "The file " + path + (judged ? " cannot be read: " : " cannot be opened: ") +
                e.DescribeCause().str() + ".";
            return false;
        }
    } catch (const std::bad_alloc&) {
        error = "The file " + path + " cannot be opened: there is not enough memory to read it.";
        return false;
    }
    std::string cause;
    if (!ReadResultText(text, msd, out, cause)) {
        error = "The file " + path + " cannot be read: " + cause + ".";
        return false;
    }
    return true;
}

bool ReadResultText(std::string_view text, bool msd, ResultCurves& out, std::string& error)
{
    static constexpr const char* kShort = "it holds fewer lines than its counts ask for";
    LineCursor cursor(text);
    std::string_view head[kHeadLines];
    int headLines = 0;
    while (headLines < kHeadLines && cursor.Next(head[headLines]))
        ++headLines;
    ResultCurves r;
    HeadCounts(head, headLines, msd, r);
    if (text.empty()) {
        error = "it is empty";
        return false;
    }
    if (r.rows < 0 || r.curves < 0 || r.secondCurves < 0) {
        error = "it gives a negative count";
        return false;
    }
    // Every line left takes at least one byte, so counts the bytes cannot
    // hold are refused before anything is allocated for them; the counts
    // are summed and multiplied in 64 bits, never past what the bytes hold.
    const std::int64_t curves = std::int64_t(r.curves) + std::int64_t(r.secondCurves);
    const auto bytes = static_cast<std::int64_t>(cursor.BytesLeft());
    if (headLines < kHeadLines || (curves > 0 && std::int64_t(r.rows) + 1 > bytes / curves)) {
        error = kShort;
        return false;
    }
    // Every writer writes at least one curve of at least one row: a file
    // without is no result (random bytes read as counts of 0).
    if (curves == 0 || r.rows == 0) {
        error = curves == 0 ? "its counts give no curve" : "its counts give no rows";
        return false;
    }
    try {
        auto readGroup = [&](ResultGroup& g, int curves) {
            const std::size_t rows = std::size_t(r.rows);
            g.titles.reserve(std::size_t(curves));
            g.y.resize(std::size_t(curves));
            g.x.resize(curves > 0 ? rows : 0);
            std::string_view line;
            for (int c = 0; c < curves; ++c) {
                if (!cursor.Next(line))
                    return false;
                g.titles.emplace_back(line);
                std::vector<double>& y = g.y[std::size_t(c)];
                y.resize(rows);
                for (std::size_t i = 0; i < rows; ++i) {
                    if (!cursor.Next(line))
                        return false;
                    double x = 0;
                    SplitRow(line, x, y[i]);
                    if (c == 0)
                        g.x[i] = x;
                }
            }
            return true;
        };
        if (!readGroup(r.first, r.curves) || !readGroup(r.second, r.secondCurves)) {
            error = kShort;
            return false;
        }
    } catch (const std::bad_alloc&) {
        error = "there is not enough memory to read it";
        return false;
    }
    out = std::move(r);
    return true;
}

} // namespace velt::analysis

#include "VeltDocument/FunctypeDoc.h"

#include "platform/NumericLocale.h"
#include "platform/File.h"
#include "VeltDocument/TextCursor.h"

#include <climits>
#include <cstdlib>
#include <string>

namespace velt::doc {

namespace {

// A 512-character line holds at most 256 items; more announced parameters
// are empty and zero anyway, and the bound keeps a damaged count from
// asking for millions.
constexpr int kMaxItems = 1024;

// The blank-separated items of a line, trimmed at both ends.
std::vector<std::string> Items(const std::string& line)
{
    std::vector<std::string> items;
    size_t p = 0;
    while (p < line.size()) {
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t'))
            ++p;
        if (p >= line.size())
            break;
        size_t q = p;
        while (q < line.size() && line[q] != ' ' && line[q] != '\t')
            ++q;
        items.push_back(line.substr(p, q - p));
        p = q;
    }
    return items;
}

int ToInt(const std::string& s)
{
    long long v = std::strtoll(s.c_str(), nullptr, 10);
    return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v));
}

int Bounded(int n)
{
    return n < 0 ? 0 : (n > kMaxItems ? kMaxItems : n);
}

CString StripName(const std::string& line)
{
    size_t b = line.find_first_not_of("/* ");
    if (b == std::string::npos)
        return CString();
    size_t e = line.find_last_not_of(" */");
    return CString(line.substr(b, e - b + 1));
}

bool IsInteger(const std::string& s)
{
    char* end = nullptr;
    std::strtoll(s.c_str(), &end, 10);
    return end != s.c_str() && *end == '\0';
}

// Factors sit in fields of 16 columns, the number in the first 15.
constexpr std::size_t kFactorField = 16;
constexpr std::size_t kFactorDigits = 15;

} // namespace

FunctypeDoc::ReadStatus FunctypeDoc::ReadTable(const char* path, std::string* cause)
{
    std::string bytes;
    CFileException e;
    if (!path || !platform::ReadWholeFile(platform::ToNativePath(path), bytes, kFileLimit, &e)) {
        if (cause && path)
            *cause = e.DescribeCause().str();
        return ReadStatus::cannotOpen;
    }
    forcefield_text::TextCursor in(bytes, FunctypeDoc::kLineLength);
    std::string line;
    if (!in.ReadLine(line))
        return ReadStatus::incomplete;
    const std::vector<std::string> head = Items(line);
    const int count = head.empty() ? 0 : ToInt(head[0]);
    Clear();
    if (head.empty() || !IsInteger(head[0]) || count < 0)
        return ReadStatus::incomplete;
    for (int t = 0; t < count; ++t) {
        Func f;
        if (!in.ReadLine(line))
            return ReadStatus::incomplete;
        f.funcName = StripName(line);
        if (!in.ReadLine(line))
            return ReadStatus::incomplete;
        std::vector<std::string> nums = Items(line);
        auto num = [&](size_t i) { return i < nums.size() ? ToInt(nums[i]) : 0; };
        f.funcType = num(0);
        f.bondCount = num(1);
        f.atomCount = num(2);
        f.paramCount = num(3);
        f.complete = nums.size() >= 4 && IsInteger(nums[0]) && IsInteger(nums[1]) && IsInteger(nums[2]) &&
            IsInteger(nums[3]) && f.bondCount >= 0 && f.paramCount >= 0;
        if (!in.ReadLine(line))
            return ReadStatus::incomplete;
        f.formula = CString(line);
        if (!in.ReadLine(line))
            return ReadStatus::incomplete;
        std::vector<std::string> names = Items(line);
        if (!in.ReadLine(line))
            return ReadStatus::incomplete;
        const std::string values = line;
        const int n = Bounded(f.paramCount);
        for (int i = 0; i < n; ++i) {
            size_t k = static_cast<size_t>(i);
            f.paramNames.push_back(k < names.size() ? CString(names[k]) : CString());
            const std::size_t at = kFactorField * k;
            const std::string field = at < values.size() ? values.substr(at, kFactorDigits) : std::string();
            char* end = nullptr;
            const double v = platform::StrToDoubleC(field.c_str(), &end);
            const bool given = end != field.c_str();
            f.complete = f.complete && given;
            f.defaultValues.push_back(given ? v : 0.0);
        }
        for (int i = 0; i < f.bondCount; ++i) {
            if (!in.ReadLine(line))
                return ReadStatus::incomplete;
            std::vector<std::string> pr = Items(line);
            f.bondPairs.emplace_back(pr.size() > 0 ? ToInt(pr[0]) : 0, pr.size() > 1 ? ToInt(pr[1]) : 0);
        }
        m_funcs.push_back(std::move(f));
    }
    return ReadStatus::ok;
}

const FunctypeDoc::Func* FunctypeDoc::Find(int type) const
{
    for (const Func& f : m_funcs)
        if (f.funcType == type)
            return &f;
    return nullptr;
}

} // namespace velt::doc

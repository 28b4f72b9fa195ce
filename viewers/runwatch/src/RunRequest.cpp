#include "RunRequest.h"

#include "RunwatchTexts.h"

#include <cstdio>

namespace velt::runwatch {

std::optional<RunRequest> ParseRunRequest(const std::string& text)
{
    const auto slash = text.rfind('/');
    if (slash == std::string::npos)
        return std::nullopt;
    RunRequest r;
    r.folder = slash == 0 ? "/" : text.substr(0, slash);
    std::string rest = text.substr(slash + 1);
    const auto tab = rest.rfind('\t');
    if (tab != std::string::npos) {
        const std::string sw = rest.substr(tab + 1);
        r.mode = sw == "-E" ? RunMode::Estimate : sw == "-C" ? RunMode::Check : RunMode::Normal;
        rest.resize(tab);
    }
    if (rest.empty())
        return std::nullopt;
    r.name = rest;
    return r;
}

namespace {

std::string Format(const char* fmt, long long a, long long b = 0, long long c = 0)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

} // namespace

std::string ElapsedText(long long s)
{
    s = s < 0 ? 0 : s;
    const long long m = s / 60, h = m / 60;
    if (m == 0)
        return Format("%lld sec.", s);
    if (h > 0)
        return Format("%lld hrs. %lld min. %lld sec.", h, m % 60, s % 60);
    return Format("%lld min. %lld sec.", m, s % 60);
}

std::string RemainingText(long long s)
{
    s = s < 0 ? 0 : s;
    const long long m = s / 60, h = m / 60;
    if (m == 0)
        return Format("%lld sec.", s);
    if (h > 0)
        return Format("%lld hrs. %lld min.", h, m % 60);
    if (m % 60 >= 30)
        return Format("%lld min.", m);
    return Format("%lld min. %lld sec.", m, s % 60);
}

std::string AscTime(std::time_t t)
{
    std::tm tm {};
    char buf[64] = {};
    if (!localtime_r(&t, &tm) || !asctime_r(&tm, buf))
        return {};
    std::string s = buf;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

Progress ComputeProgress(int maxStep, int currentStep, std::time_t start, std::time_t now)
{
    Progress p;
    const double percent = maxStep > 0 ? double(currentStep) / double(maxStep) * 100.0 : 0.0;
    p.reached = percent >= 100.0;
    p.percent = static_cast<int>(percent);
    const long long elapsed = static_cast<long long>(now - start);
    p.elapsed = ElapsedText(elapsed);
    if (percent > 0.0) {
        const auto remaining = static_cast<long long>((100.0 / percent - 1.0) * double(elapsed < 0 ? 0 : elapsed));
        p.remaining = RemainingText(remaining);
        p.endTime = AscTime(now + static_cast<std::time_t>(remaining));
    } else {
        p.remaining = Texts().calculatingRemaining;
    }
    return p;
}

} // namespace velt::runwatch

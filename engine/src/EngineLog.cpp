#include "EngineLog.h"

namespace velt::engine {

namespace {

// Calls line(text) for each line, without its line end.
template <class F>
void EachLine(std::string_view log, F line)
{
    while (!log.empty()) {
        const auto end = log.find('\n');
        std::string_view text = log.substr(0, end);
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        line(text);
        if (end == std::string_view::npos)
            break;
        log.remove_prefix(end + 1);
    }
}

} // namespace

std::string LastLammpsError(std::string_view log)
{
    std::string_view last;
    EachLine(log, [&](std::string_view line) {
        if (line.substr(0, 5) == "ERROR")
            last = line;
    });
    return std::string(last);
}

std::string LastTextLine(std::string_view log)
{
    std::string_view last;
    EachLine(log, [&](std::string_view line) {
        if (line.find_first_not_of(" \t-") != std::string_view::npos)
            last = line;
    });
    return std::string(last);
}

} // namespace velt::engine

/*
 * Merges the document's cross-row warnings into the lines of a check report: just before the
 * summary line, whose count is raised to match, or at the end when there is none.
 */
#include "VeltMdRun/CheckInputWarnings.h"

#include "VeltDB/EngineFiles.h"
#include "VeltForcefield/CrossRowCheck.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace velt::mainwin {

void AddInputWarnings(std::vector<CString>& lines, const std::vector<CString>& warnings)
{
    if (warnings.empty())
        return;
    const std::string prefix = velt::db::EngineFiles::kCheckFinishedPrefix;
    for (auto line = lines.begin(); line != lines.end(); ++line) {
        const std::string& text = line->str();
        if (text.compare(0, prefix.size(), prefix) != 0)
            continue;
        char* end = nullptr;
        // A count of 1 and two added warnings give "3 warnings".
        const long count = std::strtol(text.c_str() + prefix.size(), &end, 10) + static_cast<long>(warnings.size());
        // Keep what follows the warnings' count (" and 1 note.").
        std::string rest(end);
        // The plural comes first: " warning" would match it too and leave an "s" in rest.
        for (const char* word : {" warnings", " warning"})
            if (rest.compare(0, std::strlen(word), word) == 0) {
                rest.erase(0, std::strlen(word));
                break;
            }
        *line = CString(prefix + std::to_string(count) + (count == 1 ? " warning" : " warnings") + rest);
        // The insertion invalidates the iterator, so the loop must not go on.
        lines.insert(line, warnings.begin(), warnings.end());
        return;
    }
    lines.insert(lines.end(), warnings.begin(), warnings.end());
}

std::vector<CString> InputWarnings(const velt::doc::CZepDoc& doc)
{
    return velt::ff::CrossRowWarnings(doc);
}

} // namespace velt::mainwin

/*
 * Builds message texts from string resources: the %s and %d marks are replaced in order by strings
 * made beforehand, so a number goes through IntText first and no printf formatting takes place.
 */
#include "VeltDocument/ZepText.h"

#include "platform/Resources.h"

#include <string>

namespace velt::doc {

CString FillText(const CString& text, std::initializer_list<CString> args)
{
    const std::string in = text.GetString();
    std::string out;
    auto next = args.begin();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 1 < in.size() && (in[i + 1] == 's' || in[i + 1] == 'd')) {
            // With the arguments used up, the mark is dropped: "%s of %d" with the one argument
            // "3" gives "3 of ".
            if (next != args.end())
                out += (next++)->GetString();
            ++i;
        } else if (in[i] == '%' && i + 1 < in.size() && in[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            out += in[i];
        }
    }
    return CString(out.c_str());
}

CString ZepText(UINT id, std::initializer_list<CString> args)
{
    return FillText(platform::LoadResourceString(id), args);
}

CString IntText(long long value)
{
    return CString(std::to_string(value).c_str());
}

CString WithDetail(const CString& text, const CString& detail)
{
    return detail.IsEmpty() ? text : text + "\n(" + detail + ")";
}

} // namespace velt::doc

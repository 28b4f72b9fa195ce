#pragma once
// Message boxes of the views library by string id. A text's placeholders
// (%s, %d) are filled by plain substitution, never by printf, so that a
// language file cannot change how arguments are read.
#include "VeltWD/VeltWD.h"
#include "platform/MessageBox.h"

#include <initializer_list>
#include <string>

#pragma GCC visibility push(default)

namespace velt::wd {

inline CString FillPlaceholders(const CString& text, std::initializer_list<std::string> args)
{
    std::string s = text.str();
    size_t from = 0;
    for (const std::string& a : args) {
        size_t p = from;
        while ((p = s.find('%', p)) != std::string::npos && p + 1 < s.size() && s[p + 1] != 's' && s[p + 1] != 'd')
            p += 2;
        if (p == std::string::npos || p + 1 >= s.size())
            break;
        s.replace(p, 2, a);
        from = p + a.size();
    }
    return CString(s.c_str());
}

inline int VwdMessage(UINT id, std::initializer_list<std::string> args = {}, UINT type = MB_OK | MB_ICONEXCLAMATION)
{
    platform::MessageBoxRequest r;
    r.text = FillPlaceholders(VwdLoadString(id), args);
    r.type = type;
    r.stringId = id;
    return platform::ShowMessageBox(r);
}

} // namespace velt::wd

#pragma GCC visibility pop

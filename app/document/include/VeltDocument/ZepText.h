#pragma once
// Texts of the main program's language file filled with arguments: each
// "%s" or "%d" of the text takes the next argument as it stands, so a text
// with more places than arguments never reads past them.
#include "platform/CString.h"
#include "platform/Types.h"

#include <initializer_list>

#pragma GCC visibility push(default)

namespace velt::doc {

CString FillText(const CString& text, std::initializer_list<CString> args);
// The string of that id in the current resources, filled.
CString ZepText(UINT id, std::initializer_list<CString> args = {});
// A number as the "%d" of a text.
CString IntText(long long value);
// A message and, on a line of its own in parentheses, its detail (none
// when the detail is empty).
CString WithDetail(const CString& text, const CString& detail);

} // namespace velt::doc

#pragma GCC visibility pop

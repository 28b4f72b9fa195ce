#pragma once
// Root of the exceptions the libraries throw. Thrown by value, caught by
// reference.
#include "platform/Types.h"

#pragma GCC visibility push(default)

namespace velt::base {

class KesException {
public:
    // The id that goes with the text shown when no error text exists.
    static constexpr UINT kNoErrorAvailableId = 0xF020;
    // That text.
    static const char* const kNoErrorAvailableText;

    KesException() = default;
    KesException(const KesException&) = default;
    KesException& operator=(const KesException&) = default;
    virtual ~KesException();

    // Writes the error text into buf (at most max bytes with the NUL);
    // 0 when no text is available (an empty text is written then).
    virtual int GetErrorMessage(char* buf, UINT max);
    // Shows the error text, else the string messageId, else a fixed text
    // saying none is available, in a message box of that type. Returns the
    // button pressed.
    virtual int ReportError(UINT type = 0, UINT messageId = 0);
};

} // namespace velt::base

#pragma GCC visibility pop

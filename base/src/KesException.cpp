/*
 * Shows an exception to the user: ReportError prefers the text from GetErrorMessage, then the
 * message of the given id, then a fixed sentence.
 */
#include "VeltBS/KesException.h"

#include "platform/MessageBox.h"

namespace velt::base {

const char* const KesException::kNoErrorAvailableText = "No error message is available.";

KesException::~KesException() = default;

int KesException::GetErrorMessage(char* buf, UINT max)
{
    if (buf != nullptr && max != 0)
        buf[0] = '\0';
    return 0;
}

int KesException::ReportError(UINT type, UINT messageId)
{
    char text[512];
    if (GetErrorMessage(text, sizeof text) != 0) {
        // Ends the text even where GetErrorMessage filled all 512 bytes.
        text[sizeof text - 1] = '\0';
        return AfxMessageBox(text, type);
    }
    if (messageId != 0)
        return AfxMessageBox(messageId, type);
    return AfxMessageBox(kNoErrorAvailableText, type, kNoErrorAvailableId);
}

} // namespace velt::base

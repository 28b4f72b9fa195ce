/*
 * Checks what an exception shows in a message box: its own text first, else the string resource
 * given to ReportError, else a fixed prompt. ScriptedMessageBoxes records each box and supplies
 * the answer, so no window opens.
 */
#include "VeltBS/FsException.h"
#include "platform/MessageBox.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace velt::base;

namespace {

TEST(KesException, GetErrorMessageHasNoTextAndRespectsTheBuffer)
{
    KesException e;
    // Filled beforehand so that an untouched buffer (size 0) can be told from an emptied one (size
    // 4).
    char buf[4] = {'x', 'y', 'z', '\0'};
    EXPECT_EQ(e.GetErrorMessage(buf, 0), 0);
    EXPECT_EQ(buf[0], 'x');
    EXPECT_EQ(e.GetErrorMessage(nullptr, 10), 0);
    EXPECT_EQ(e.GetErrorMessage(buf, sizeof buf), 0);
    EXPECT_EQ(buf[0], '\0');
}

TEST(KesException, ReportErrorShowsResourceOrTheMissingTextPrompt)
{
    testing_support::ScriptedMessageBoxes boxes;
    boxes.Answer(IDNO);
    KesException e;
    EXPECT_EQ(e.ReportError(MB_YESNO, 0), IDNO);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, KesException::kNoErrorAvailableText);
    EXPECT_EQ(boxes.Shown()[0].helpId, KesException::kNoErrorAvailableId);
    EXPECT_EQ(boxes.Shown()[0].type, static_cast<UINT>(MB_YESNO));

    FsException f(1);
    f.ReportError(MB_OK, 1234);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[1].stringId, 1234u);
}

// A subclass with its own text shows that text.
struct TextException : KesException {
    int GetErrorMessage(char* buf, UINT max) override
    {
        snprintf(buf, max, "disk on fire");
        // Nonzero tells ReportError that buf holds a text, so the id 1234 goes unused.
        return 1;
    }
};

TEST(KesException, ReportErrorPrefersTheExceptionsOwnText)
{
    testing_support::ScriptedMessageBoxes boxes;
    TextException e;
    e.ReportError(MB_OK, 1234);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "disk on fire");
}

TEST(FsException, CaughtAsKesExceptionKeepsItsCauseWhenRethrown)
{
    try {
        try {
            throw FsException(2);
        } catch (KesException&) {
            // A bare throw passes on the original FsException. Throwing the caught reference by
            // name would copy only the KesException part, and the outer handler would not match.
            throw;
        }
    } catch (FsException& e) {
        EXPECT_EQ(e.cause, 2);
        FsException copy(1);
        copy = e;
        EXPECT_EQ(copy.cause, 2);
        return;
    }
    FAIL() << "FsException was not rethrown";
}

} // namespace

#include "HelpBook.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace velt::mainwin;
using testing_support::TempEnvironment;

TEST(Help, TheTwoTextsOfAFailedRequest)
{
    EXPECT_EQ(MissingHelpText("/p/Help/Velt.html"), "Not Exist Html Help File\n\n   File Path [ /p/Help/Velt.html ]");
    EXPECT_EQ(ContextErrorText("/h", 0), "Error Context ID\n\n   File Path [ /h ]\n  ContextID [0x0 + 0x0000(0)]");
    EXPECT_EQ(ContextErrorText("/h", 0x50403),
              "Error Context ID\n\n   File Path [ /h ]\n  ContextID [0x50000 + 0x0403(1027)]");
}

TEST(Help, ContextIdsMapToPagesBesideTheHelpFile)
{
    TempEnvironment env;
    const std::string file = env.WriteFile("program/Help/Velt.html", "<html></html>");
    env.WriteFile("program/Help/editing.html", "<html></html>");
    env.WriteFile("program/Help/Velt.map",
                  "# comment\r\n0x18040 editing.html\n0x99 missing.html\n0x98 ../../etc/passwd\n");
    HelpBook help(file);
    EXPECT_TRUE(help.Exists());
    EXPECT_EQ(help.PageOf(0x18040), env.Path("program/Help/editing.html"));
    EXPECT_EQ(help.PageOf(0x99), ""); // the page is not there
    EXPECT_EQ(help.PageOf(0x98), ""); // never a path out of the folder
    EXPECT_EQ(help.PageOf(0), "");
    EXPECT_FALSE(HelpBook(env.Path("program/Help/None.html")).Exists());
}

#include "platform/ui/HelpBook.h"
#include "platform/ui/Application.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace platform::ui;
using testing_support::TempEnvironment;

TEST(Help, TheTextOfAMissingHelpFile)
{
    EXPECT_EQ(MissingHelpText("/p/Help/Velt.html"), "Not Exist Html Help File\n\n   File Path [ /p/Help/Velt.html ]");
}

TEST(Help, ContextIdsMapToPagesBesideTheHelpFile)
{
    TempEnvironment env;
    const std::string file = env.WriteFile("program/Help/Velt.html", "<html></html>");
    env.WriteFile("program/Help/editing.html", "<html></html>");
    env.WriteFile("program/Help/Velt.map",
                  "# comment\r\n0x18040 editing.html\n0x99 missing.html\n0x98 ../../etc/passwd\n"
                  "0x97 editing.html#undo\n0x96 missing.html#undo\n");
    HelpBook help(file);
    EXPECT_TRUE(help.Exists());
    EXPECT_EQ(help.PageOf(0x18040), env.Path("program/Help/editing.html"));
    EXPECT_EQ(help.PageOf(0x97), env.Path("program/Help/editing.html") + "#undo"); // a place on the page
    EXPECT_EQ(help.PageOf(0x96), "");
    EXPECT_EQ(help.PageOf(0x99), ""); // the page is not there
    EXPECT_EQ(help.PageOf(0x98), ""); // never a path out of the folder
    EXPECT_EQ(help.PageOf(0), "");
    EXPECT_FALSE(HelpBook(env.Path("program/Help/None.html")).Exists());
}

// The help of the dialogs and sheets: a mapped context opens its page, or
// says with the page's path that no browser could show it; an unmapped one
// opens the contents rather than a box of numbers.
TEST(Help, ApplicationOpensAMappedPageOrSaysWhereItIs)
{
    TempEnvironment env;
    const std::string file = env.WriteFile("program/Help/Velt.html", "<html></html>");
    const std::string page = env.WriteFile("program/Help/conditions.html", "<html></html>");
    env.WriteFile("program/Help/Velt.map", "0x200E1 conditions.html\n");
    auto* app = platform::ui::EnsureApplication();
    const CString oldPath = app->GetHelpFilePath();
    app->SetHelpFilePath(file.c_str());
    std::vector<std::string> opened;
    bool browserStarts = true;
    const BrowserOpener oldOpener = SetBrowserOpener([&](const std::string& p) {
        opened.push_back(p);
        return browserStarts;
    });
    testing_support::ScriptedMessageBoxes boxes;

    app->WinHelp(0x200E1, HELP_CONTEXT);
    EXPECT_EQ(opened, std::vector<std::string> {page});
    EXPECT_TRUE(boxes.Shown().empty());

    browserStarts = false;
    app->WinHelp(0x200E1, HELP_CONTEXT);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, NoBrowserText(page));
    EXPECT_NE(boxes.Shown()[0].text.Find(page.c_str()), -1);

    boxes.Clear();
    opened.clear();
    browserStarts = true;
    app->WinHelp(0x200E2, HELP_CONTEXT);
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(opened, std::vector<std::string> {file});

    SetBrowserOpener(oldOpener);
    app->SetHelpFilePath(oldPath);
}

// A program's own page: opened when a browser starts; otherwise one box
// that tells a missing page from a browser that did not start, with the
// page's path.
TEST(Help, ProgramHelpTellsAMissingPageFromABrowserThatDidNotStart)
{
    TempEnvironment env;
    const std::string page = env.WriteFile("program/Help/Viewer.html", "<html></html>");
    const std::string missing = env.ProgramDir() + "/Help/None.html";
    std::vector<std::string> opened;
    bool browserStarts = true;
    const BrowserOpener oldOpener = SetBrowserOpener([&](const std::string& p) {
        opened.push_back(p);
        return browserStarts;
    });
    testing_support::ScriptedMessageBoxes boxes;
    const struct {
        const char* file;
        bool starts;
        bool shown;
        CString box; // empty: none
    } cases[] = {
        {"Viewer.html", true, true, ""},
        {"Viewer.html", false, false, NoBrowserText(page)},
        {"None.html", true, false, MissingHelpText(missing)},
    };
    for (const auto& c : cases) {
        boxes.Clear();
        opened.clear();
        browserStarts = c.starts;
        EXPECT_EQ(ShowProgramHelp(c.file), c.shown) << c.file;
        if (c.box.IsEmpty()) {
            EXPECT_TRUE(boxes.Shown().empty()) << c.file;
        } else {
            ASSERT_EQ(boxes.Shown().size(), 1u) << c.file;
            EXPECT_EQ(boxes.Shown()[0].text, c.box) << c.file;
        }
        // Only a page that is there goes to the browser.
        EXPECT_EQ(opened.size(), std::string(c.file) == "Viewer.html" ? 1u : 0u) << c.file;
    }
    SetBrowserOpener(oldOpener);
}

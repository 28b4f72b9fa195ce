#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "testing/SpecialFiles.h"
#include "testing/TestEnvironment.h"

#include <filesystem>
#include <functional>
#include <sys/stat.h>

#include <gtest/gtest.h>

using testing_support::ScriptedMessageBoxes;
using testing_support::TempEnvironment;

TEST(Resources, ParsesStringsMenusAndAccelerators)
{
    platform::ResourceFile r;
    std::string error;
    ASSERT_TRUE(r.Parse("# comment\r\n"
                        "STRINGTABLE\n"
                        "  2001 \"Normal end\"\n"
                        "  0x9c42 \"Tab\\there \\\"q\\\"\"  # trailing comment\n"
                        "END\n"
                        "MENU 128\n"
                        "  POPUP \"&File\"\n"
                        "    MENUITEM \"&Open\\tCtrl+O\" 57601\n"
                        "    SEPARATOR\n"
                        "  END\n"
                        "END\n"
                        "ACCELERATORS 128\n"
                        "  \"Ctrl+O\" 57601\n"
                        "END\n",
                        &error))
        << error;
    EXPECT_EQ(r.GetString(2001), "Normal end");
    EXPECT_EQ(r.GetString(0x9c42), "Tab\there \"q\"");
    EXPECT_EQ(r.GetString(9999), ""); // missing id: empty, not a crash
    const auto* menu = r.GetMenu(128);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->size(), 1u);
    EXPECT_EQ((*menu)[0].text, "&File");
    ASSERT_EQ((*menu)[0].children.size(), 2u);
    EXPECT_EQ((*menu)[0].children[0].id, 57601u);
    EXPECT_EQ((*menu)[0].children[1].kind, platform::MenuEntry::Separator);
    ASSERT_NE(r.GetAccelerators(128), nullptr);
    EXPECT_EQ(r.GetAccelerators(128)->at(0).key, "Ctrl+O");
}

TEST(Resources, MalformedFilesAreRejectedWithTheLine)
{
    const char* bad[] = {
        "STRINGTABLE\n 1 \"unterminated\nEND\n",
        "STRINGTABLE\n 1 \"a\"\n", // no END
        "MENU\nEND\n", // no id
        "STRINGTABLE\n x \"a\"\nEND\n", // id not a number
        "WHATEVER\n",
        "IMAGES\n 294 ICON \"/etc/passwd\"\nEND\n", // outside the language folder
        "IMAGES\n 294 ICON \"../x.png\"\nEND\n",
        "IMAGES\n 294 SOUND \"x.wav\"\nEND\n",
    };
    for (const char* text : bad) {
        platform::ResourceFile r;
        std::string error;
        EXPECT_FALSE(r.Parse(text, &error)) << text;
        EXPECT_NE(error.find("line"), std::string::npos) << text;
    }
}

TEST(Resources, ImagesResolveBesideTheLanguageFile)
{
    TempEnvironment env;
    env.WriteFile("program/Lang/zep.lang", "IMAGES\n 294 ICON \"images/zep.png\"\n 0x130 BITMAP \"bar.png\"\nEND\n");
    platform::ResourceFile r;
    ASSERT_TRUE(r.Load(platform::LanguageFilePath("zep")));
    ASSERT_NE(r.GetImage(294), nullptr);
    EXPECT_EQ(r.GetImage(294)->kind, platform::ImageEntry::Icon);
    EXPECT_EQ(r.GetImage(0x130)->kind, platform::ImageEntry::Bitmap);
    EXPECT_EQ(r.GetImagePath(294), env.Path("program/Lang/images/zep.png"));
    EXPECT_EQ(r.GetImage(295), nullptr);
    EXPECT_EQ(r.GetImagePath(295), "");
}

TEST(Resources, LoadsFromLangBesideTheProgramAndReportsAMissingFile)
{
    TempEnvironment env;
    ScriptedMessageBoxes boxes;
    EXPECT_EQ(platform::LoadLanguageResources("zep", "No resource file found!"), nullptr);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text.str(), "No resource file found!\n" + platform::LanguageFilePath("zep") +
                                               ": file not found (No such file or directory).");

    env.WriteFile("program/Lang/zep.lang", "STRINGTABLE\n 7 \"seven\"\nEND\n");
    auto r = platform::LoadLanguageResources("zep", "No resource file found!");
    ASSERT_NE(r, nullptr);
    platform::SetCurrentResources(r);
    EXPECT_EQ(platform::LoadResourceString(7), "seven");
    EXPECT_EQ(AfxMessageBox(7u, MB_YESNO), IDYES);
    EXPECT_EQ(boxes.ShownIds().back(), 7u);
    EXPECT_EQ(boxes.Shown().back().text, "seven");
    platform::SetCurrentResources(nullptr);
}

TEST(MessageBox, DefaultButtonFollowsTypeAndDefaultFlag)
{
    struct Case {
        UINT type;
        int expected;
    };
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::DefaultButton(c.type), c.expected) << c.type;
}

// A language file that cannot serve is named in the box with why: not only
// a missing one, but one that is no regular file, too large, does not
// parse, or holds nothing at all (with which a program would end in
// silence).
TEST(Resources, EveryUnusableLanguageFileIsNamedWithItsCause)
{
    TempEnvironment env;
    const std::string path = platform::LanguageFilePath("zep");
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string cause;
    } cases[] = {
        {"empty", [&] { env.WriteFile("program/Lang/zep.lang", ""); }, "it is empty"},
        {"comments only", [&] { env.WriteFile("program/Lang/zep.lang", "# nothing\n\n"); },
         "it holds no STRINGTABLE, MENU, ACCELERATORS or IMAGES block"},
        {"does not parse", [&] { env.WriteFile("program/Lang/zep.lang", "STRINGTABLE\n 1 \"a\"\n"); },
         "line 0: missing END at end of file"},
        {"a FIFO",
         [&] {
             std::filesystem::remove(path);
             ::mkfifo(path.c_str(), 0600);
         },
         "it is a FIFO (named pipe), not a regular file"},
        {"beyond a settings file",
         [&] {
             std::filesystem::remove(path);
             testing_support::MakeSparseFile(path, 2u << 20);
         },
         "it is 2 MB long, more than a settings file holds (at most 1 MB)"},
    };
    for (const Case& c : cases) {
        c.make();
        ScriptedMessageBoxes boxes;
        EXPECT_EQ(platform::LoadLanguageResources("zep", "No resource file found!"), nullptr) << c.what;
        ASSERT_EQ(boxes.Shown().size(), 1u) << c.what;
        EXPECT_EQ(boxes.Shown()[0].text.str(), "No resource file found!\n" + path + ": " + c.cause + ".") << c.what;
    }
}

/*
 * Checks folder creation, symbolic links and folder picking against real directories in a
 * temporary tree. No dialog opens: ScriptedBrowser installs a lambda that plays the user's part,
 * records each request it gets, and puts the earlier handler back when it leaves scope.
 */
#include "VeltBS/DirBrowser.h"
#include "VeltBS/DirManager.h"
#include "platform/FolderBrowser.h"
#include "testing/TestEnvironment.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velt::base;

using testing_support::TempEnvironment;
namespace fs = std::filesystem;

namespace {

TEST(DirManager, WriteDirCreatesTheWholeChain)
{
    TempEnvironment env;
    env.WriteFile("file.txt", "x");
    // Mode 0555 serves two checks below: the folder itself is accepted because it exists, while a
    // new folder inside it is refused.
    fs::create_directories(env.Path("ro"));
    ::chmod(env.Path("ro").c_str(), 0555);
    struct Case {
        std::string path;
        int result;
    } cases[] = {
        {env.Root(), 1}, // exists
        {env.Path("x/y/z/"), 1}, // trailing separator, none exist
        {env.Root() + "\\p\\q\\r\\", 1}, // stored backslashes
        {env.Path("file.txt"), 0}, // the last part is a file
        {env.Path("file.txt/below"), 0}, // a middle part is a file
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DirManager::WriteDir(c.path.c_str()), c.result) << c.path;
    EXPECT_TRUE(fs::is_directory(env.Path("x/y/z")));
    EXPECT_TRUE(fs::is_directory(env.Path("p/q/r")));
    // A folder with unusual rights still counts as a folder.
    EXPECT_EQ(DirManager::WriteDir(env.Path("ro").c_str()), 1);
    // Root bypasses the permission bits, so creating a folder in the read-only one would succeed
    // there.
    if (::geteuid() != 0) {
        EXPECT_EQ(DirManager::WriteDir(env.Path("ro/new").c_str()), 0);
    }
    ::chmod(env.Path("ro").c_str(), 0755);
    EXPECT_EQ(DirManager::WriteDir(nullptr), 0);
}

TEST(DirManager, CreateLinkFileMakesAndReplacesSymbolicLinks)
{
    TempEnvironment env;
    fs::create_directories(env.Path("common"));
    fs::create_directories(env.Path("other"));
    std::string link = env.Path("Common Data");
    EXPECT_EQ(DirManager::CreateLinkFile(link.c_str(), "the common data", env.Path("common").c_str()), 1);
    EXPECT_EQ(fs::read_symlink(link), env.Path("common"));
    // The link from the first call is in the way now; it is replaced, not reported as an error.
    EXPECT_EQ(DirManager::CreateLinkFile(link.c_str(), "again", env.Path("other").c_str()), 1);
    EXPECT_EQ(fs::read_symlink(link), env.Path("other"));
    // A real folder in the way is not removed.
    EXPECT_EQ(DirManager::CreateLinkFile(env.Path("common").c_str(), "", env.Path("other").c_str()), 0);
    // symlink_status does not follow links. Plain is_directory on the path would also pass if the
    // folder had been swapped for a link to the other one.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(env.Path("common"))));
}

// Installs a scripted picker for one test.
class ScriptedBrowser {
public:
    // The handler captures this, so the object has to stay where it is while installed. The
    // request is recorded before f runs, so a cancelled pick is recorded too.
    explicit ScriptedBrowser(std::function<bool(const platform::FolderBrowseRequest&, std::string&)> f)
    {
        m_previous =
            platform::SetFolderBrowserHandler([this, f](const platform::FolderBrowseRequest& r, std::string& chosen) {
                requests.push_back(r);
                return f(r, chosen);
            });
    }
    // Restores the saved handler, so nested pickers have to end in reverse order; otherwise a
    // handler pointing at a dead object would come back.
    ~ScriptedBrowser() { platform::SetFolderBrowserHandler(m_previous); }
    std::vector<platform::FolderBrowseRequest> requests;

private:
    platform::FolderBrowserHandler m_previous;
};

TEST(DirManager, SelectFolderReturnsTheChoiceOrNull)
{
    TempEnvironment env;
    EXPECT_EQ(DirManager::SelectFolder(), nullptr); // no picker installed: cancelled
    {
        ScriptedBrowser picker([&](const platform::FolderBrowseRequest&, std::string& chosen) {
            chosen = env.Root();
            return true;
        });
        char* got = DirManager::SelectFolder();
        ASSERT_NE(got, nullptr);
        // got is a char pointer; the std::string makes this compare text, not addresses.
        EXPECT_EQ(std::string(got), env.Root());
        EXPECT_EQ(picker.requests.at(0).title, "Select a folder.");
    }
    ScriptedBrowser cancel([](const platform::FolderBrowseRequest&, std::string&) { return false; });
    EXPECT_EQ(DirManager::SelectFolder("Pick"), nullptr);
}

TEST(DirBrowser, GetFolderPreselectsAndReportsTheChoice)
{
    TempEnvironment env;
    fs::create_directories(env.Path("a"));
    // The flags show up in the request below: the 0 is newDialogStyle, the two 1s are includeFiles
    // and editBox.
    DirBrowser browser(1, 0, 1);
    {
        ScriptedBrowser picker([&](const platform::FolderBrowseRequest& r, std::string& chosen) {
            // r.start is the last argument of GetFolder, so the choice is the folder made above.
            chosen = r.start + "/a";
            return true;
        });
        EXPECT_EQ(browser.GetFolder("Title", nullptr, "/", env.Root().c_str()), 1);
        EXPECT_EQ(browser.folder, (env.Root() + "/a").c_str());
        const auto& r = picker.requests.at(0);
        EXPECT_EQ(r.start, env.Root());
        EXPECT_EQ(r.root, "/");
        EXPECT_TRUE(r.includeFiles);
        EXPECT_FALSE(r.newDialogStyle);
        EXPECT_TRUE(r.editBox);
    }
    {
        // A choice that is no folder keeps the start value.
        ScriptedBrowser picker([&](const platform::FolderBrowseRequest&, std::string& chosen) {
            chosen = env.Path("missing");
            return true;
        });
        EXPECT_EQ(browser.GetFolder("Title", nullptr, nullptr, env.Root().c_str()), 0);
        EXPECT_EQ(browser.folder, env.Root().c_str());
    }
    ScriptedBrowser cancel([](const platform::FolderBrowseRequest&, std::string&) { return false; });
    // Cancelling also returns 0 but empties folder, so the two failures can be told apart by it.
    EXPECT_EQ(browser.GetFolder("Title", nullptr, nullptr, env.Root().c_str()), 0);
    EXPECT_TRUE(browser.folder.IsEmpty());
}

} // namespace

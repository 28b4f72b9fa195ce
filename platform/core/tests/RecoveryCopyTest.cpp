// The recovery copies a program writes of its users' unsaved work when it
// must end on a fault, and the record by which the next start finds them.
#include "platform/Document.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ShownBy : public CDocumentView {
public:
    void OnUpdate(CDocumentView*, std::intptr_t, void*) override { }
};

// A document whose copy goes to a file named after its title, or fails as
// told.
class WorkDocument : public CDocument {
public:
    WorkDocument(std::string folder, const char* title, bool modified, bool shown) : m_folder(std::move(folder))
    {
        SetPathName((m_folder + "/" + title).c_str());
        SetModifiedFlag(modified);
        if (shown)
            AddView(&m_view);
    }
    ~WorkDocument() override { RemoveView(&m_view); }
    std::function<void()> fail;
    int written = 0;

    BOOL WriteRecoveryCopy(CString& copyPath, CString& cause) override
    {
        if (fail)
            fail();
        copyPath = (m_folder + "/" + GetTitle().str() + "_recovered").c_str();
        std::ofstream(copyPath.str()) << "work";
        ++written;
        cause = notBeside.c_str();
        return TRUE;
    }
    std::string notBeside; // why the copy is not beside the document

private:
    std::string m_folder;
    ShownBy m_view;
};

// An environment variable set for a scope, as it was after.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = std::string("=") + old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (m_old.empty())
            ::unsetenv(m_name);
        else
            ::setenv(m_name, m_old.c_str() + 1, 1);
    }

private:
    const char* m_name;
    std::string m_old;
};

} // namespace

// Only what the user works on is kept: a modified document a view shows.
// Each copy written is recorded for the program's next start, in order,
// until the start deals with it; a copy that failed says why and is not
// recorded; nothing a writer throws escapes.
TEST(RecoveryCopyTest, ModifiedShownDocumentsAreKeptAndRecordedForTheNextStart)
{
    testing_support::TempEnvironment env;
    const std::string folder = env.Root();
    WorkDocument edited(folder, "edited.zep", true, true);
    WorkDocument saved(folder, "saved.zep", false, true);
    WorkDocument working(folder, "undo-copy.zep", true, false);
    WorkDocument full(folder, "full.zep", true, true);
    full.fail = [] { throw std::bad_alloc(); };
    WorkDocument broken(folder, "broken.zep", true, true);
    broken.fail = [] { throw std::runtime_error("the disk is gone"); };

    const std::vector<platform::RecoveryCopy> kept = platform::KeepUnsavedWork("Prog");
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].title, "edited.zep");
    EXPECT_EQ(kept[0].copy, (folder + "/edited.zep_recovered").c_str());
    EXPECT_EQ(kept[0].original, (folder + "/edited.zep").c_str());
    EXPECT_TRUE(kept[0].cause.IsEmpty()) << kept[0].cause.str();
    EXPECT_TRUE(kept[1].copy.IsEmpty());
    EXPECT_EQ(kept[1].cause, "there is not enough memory for it");
    EXPECT_EQ(kept[2].cause, "the disk is gone");
    EXPECT_EQ(saved.written + working.written, 0) << "unmodified and unshown documents keep no copy";
    EXPECT_TRUE(edited.IsModified()) << "the document itself stays as it is";

    std::vector<platform::RecoveryCopy> recorded = platform::KeptRecoveryCopies("Prog");
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].copy, kept[0].copy);
    EXPECT_EQ(recorded[0].original, kept[0].original);
    EXPECT_EQ(recorded[0].title, "edited.zep");
    EXPECT_TRUE(platform::KeptRecoveryCopies("Other").empty()) << "each program has its own record";

    // Each document holds its copy; at a second end its new copy, which
    // holds all its work, takes the place of the one it held.
    EXPECT_EQ(edited.GetHeldRecoveryCopy(), kept[0].copy);
    edited.SetPathName((folder + "/second.zep").c_str());
    full.fail = broken.fail = nullptr;
    platform::KeepUnsavedWork("Prog");
    recorded = platform::KeptRecoveryCopies("Prog");
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[0].original, (folder + "/second.zep").c_str());
    EXPECT_FALSE(std::filesystem::exists(kept[0].copy.str())) << "the copy it held before";

    platform::ForgetRecoveryCopy("Prog", recorded[0].copy.str());
    EXPECT_EQ(platform::KeptRecoveryCopies("Prog").size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(recorded[0].copy.str())) << "forgetting a copy leaves its file";
}

// A held copy lasts until its work is saved or given up (the modified flag
// cleared), however many ends come before: then it goes, file and record.
// A copy kept elsewhere than beside its document says why; one the next
// start cannot find is said so, and the copy held before stays.
TEST(RecoveryCopyTest, AHeldCopyGoesOnlyWithTheWorkItKeeps)
{
    testing_support::TempEnvironment env;
    const std::string folder = env.Root();
    WorkDocument edited(folder, "argon.zep", true, true);
    edited.notBeside = "its own folder could not take it: disk full";
    std::vector<platform::RecoveryCopy> kept = platform::KeepUnsavedWork("Prog");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].cause.IsEmpty());
    EXPECT_EQ(kept[0].elsewhere, "its own folder could not take it: disk full");
    EXPECT_TRUE(kept[0].unrecorded.IsEmpty());
    const std::string copy = kept[0].copy.str();

    edited.SetModifiedFlag(TRUE);
    EXPECT_TRUE(std::filesystem::exists(copy)) << "more changes keep the copy";
    edited.SetModifiedFlag(FALSE);
    EXPECT_FALSE(std::filesystem::exists(copy)) << "saved, the work needs no copy";
    EXPECT_TRUE(edited.GetHeldRecoveryCopy().IsEmpty());
    EXPECT_TRUE(platform::KeptRecoveryCopies("Prog").empty());

    edited.SetModifiedFlag(TRUE);
    edited.HoldRecoveryCopy("Prog", env.WriteFile("held.zep", "opened at the start").c_str());
    const std::string plain = env.WriteFile("plain", "x");
    ::setenv("VELT_REGISTRY_FILE", (plain + "/registry").c_str(), 1);
    const ScopedVariable noTemp("TMPDIR", plain); // no folder: the temporary store fails too
    kept = platform::KeepUnsavedWork("Prog");
    ::unsetenv("VELT_REGISTRY_FILE");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].unrecorded.Find("the next start cannot find it by itself"), 0) << kept[0].unrecorded.str();
    EXPECT_EQ(edited.GetHeldRecoveryCopy(), env.Path("held.zep").c_str());
    EXPECT_TRUE(std::filesystem::exists(env.Path("held.zep")));
    edited.DropRecoveryCopy();
    EXPECT_FALSE(std::filesystem::exists(env.Path("held.zep")));
}

// A document never saved is named as such, whatever its copy is called.
TEST(RecoveryCopyTest, ACopyOfANeverSavedDocumentIsUntitled)
{
    testing_support::TempEnvironment env;
    WorkDocument fresh(env.Root(), "x", true, true);
    fresh.SetPathName("");
    fresh.fail = [&] { fresh.SetTitle("Untitled"); };
    const std::vector<platform::RecoveryCopy> kept = platform::KeepUnsavedWork("Prog");
    ASSERT_EQ(kept.size(), 1u);
    const std::vector<platform::RecoveryCopy> recorded = platform::KeptRecoveryCopies("Prog");
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_TRUE(recorded[0].original.IsEmpty());
    EXPECT_EQ(recorded[0].title, "Untitled");
}

// With the home full the settings store takes no record: the copy is then
// recorded in a store of the user's own in the temporary folder, which the
// next start reads as well, and which each settings store has its own of.
TEST(RecoveryCopyTest, ACopyTheSettingsStoreCannotRecordIsRecordedInTheTemporaryFolder)
{
    testing_support::TempEnvironment env;
    const ScopedVariable temp("TMPDIR", env.Path("tmp"));
    std::filesystem::create_directories(env.Path("tmp"));
    WorkDocument edited(env.Root(), "argon.zep", true, true);
    const std::string registry = env.Path("config/Velt/registry");
    const std::string full = env.WriteFile("full", "x") + "/registry"; // a store that cannot be written
    ::setenv("VELT_REGISTRY_FILE", full.c_str(), 1);
    const std::vector<platform::RecoveryCopy> kept = platform::KeepUnsavedWork("Prog");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].unrecorded.IsEmpty()) << kept[0].unrecorded.str();
    EXPECT_EQ(edited.GetHeldRecoveryCopy(), kept[0].copy) << "a copy the next start finds is held";

    std::vector<platform::RecoveryCopy> recorded = platform::KeptRecoveryCopies("Prog");
    ASSERT_EQ(recorded.size(), 1u) << "the next start, with the home still full";
    EXPECT_EQ(recorded[0].copy, kept[0].copy);
    EXPECT_EQ(recorded[0].original, (env.Root() + "/argon.zep").c_str());
    struct stat folder { };
    ASSERT_EQ(::stat(env.Path("tmp/velt-" + std::to_string(::geteuid())).c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u) << "the user's own folder";

    ::setenv("VELT_REGISTRY_FILE", registry.c_str(), 1);
    EXPECT_TRUE(platform::KeptRecoveryCopies("Prog").empty()) << "another settings store, another record";
    ::setenv("VELT_REGISTRY_FILE", full.c_str(), 1);
    platform::ForgetRecoveryCopy("Prog", kept[0].copy.str());
    EXPECT_TRUE(platform::KeptRecoveryCopies("Prog").empty());
    ::unsetenv("VELT_REGISTRY_FILE");
}

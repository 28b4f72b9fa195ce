// The live window: in this process through the live data object, and the
// real viewer program started for embedding by two runs at once.
#include "SimFixture.h"
#include "atomscope/AtomscopeCommands.h"
#include "atomscope/CMini3dgDlg.h"
#include "VeltDB/LiveBlock.h"
#include "VeltGC/KesGcSim.h"
#include "VeltWD/VeltWD.h"
#include "live/CDataObjImpl.h"
#include "live/LiveServerStart.h"
#include "platform/LocalServer.h"
#include "platform/Resources.h"
#include "platform/ui/Application.h"
#include "testing/TestEnvironment.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

using namespace velt::atomscope;

namespace atomscope_live_test {

// The fixture's snapshot at step, with a cell of side a along a; without
// kinds when kinds is 0.
std::vector<std::uint8_t> LiveBlockOf(int kinds, float a, int step)
{
    // Only zero matters in kinds: any other value leaves the fixture's two-kind snapshot as it is.
    // Step and cell are set either way, so an empty block still carries both.
    velt::db::LiveSnapshot s = atomscope_test::TwoKindSnapshot(step, a);
    if (kinds == 0) {
        // The coordinates go together with the kinds, so the block does not hold positions that
        // belong to no kind.
        s.kinds.clear();
        s.x.clear(), s.y.clear(), s.z.clear();
    }
    return velt::db::WriteLiveBlock(s);
}

// Members are built before SetUp and destroyed after TearDown, so the Qt application, temporary
// files and box script outlast the view library's start and shutdown. A failed ASSERT in SetUp
// skips the test body, but TearDown still runs.
class AtomscopeLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.InstallShippedFiles();
        ASSERT_TRUE(velt::wd::VwdStartup());
        resources = platform::LoadLanguageResources("atomscope");
        ASSERT_NE(resources, nullptr);
    }
    void TearDown() override { velt::wd::VwdShutdown(); }

    // Declared first because members initialise in order: the application has to exist before a
    // test builds a widget.
    bool qt = platform::ui::EnsureApplication() != nullptr;
    testing_support::TempEnvironment env;
    testing_support::ScriptedMessageBoxes boxes;
    std::shared_ptr<const platform::ResourceFile> resources;
};

TEST_F(AtomscopeLive, TheWindowFollowsBlocksAndKeepsTheFirstCell)
{
    velt::live::CDataObjImpl object(std::make_unique<CMini3dgDlg>());
    // The data object owns the dialog; this pointer is borrowed and valid only while object lives.
    auto* window = dynamic_cast<CMini3dgDlg*>(object.Window());
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsCreated());

    // The window is created by the first block, not by the object's construction: IsCreated is
    // false before this call and true after it.
    ASSERT_EQ(object.SetData(velt::db::kLiveBlockFormat, platform::Medium::Memory, LiveBlockOf(2, 11, 1)),
              platform::S_OK);
    ASSERT_TRUE(window->IsCreated());
    EXPECT_TRUE(window->GetWidget()->isVisible());
    EXPECT_FALSE(window->GetWidget()->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(window->GetDrawable().GetMolList().size(), 3u);
    window->OnCancel(); // the close button
    EXPECT_TRUE(window->GetWidget()->isVisible());

    // Another cell: drawn, but the projection keeps the first one.
    ASSERT_EQ(object.SetData(velt::db::kLiveBlockFormat, platform::Medium::Memory, LiveBlockOf(2, 20, 2)),
              platform::S_OK);
    // The first block had side 11 and the second 20, so the original matrix must still give 11
    // while curH gives 20. Both are whole numbers a float holds exactly, so plain equality works.
    double h[3][3];
    window->GetSim().GetOrgHmatrix(h);
    EXPECT_EQ(h[0][0], 11.0);
    EXPECT_EQ(window->GetSim().curH[0][0], 20.0f);

    // No kinds: an empty scene.
    ASSERT_EQ(object.SetData(velt::db::kLiveBlockFormat, platform::Medium::Memory, LiveBlockOf(0, 20, 3)),
              platform::S_OK);
    EXPECT_TRUE(window->GetDrawable().GetMolList().empty());
    // A broken block is refused and changes nothing.
    std::vector<std::uint8_t> broken = LiveBlockOf(2, 11, 4);
    // Five bytes are cut from the end of an otherwise valid block for step 4. The window still
    // being at step 3 afterwards shows that nothing of it was taken over.
    broken.resize(broken.size() - 5);
    EXPECT_EQ(object.SetData(velt::db::kLiveBlockFormat, platform::Medium::Memory, broken), platform::DV_E_FORMATETC);
    EXPECT_EQ(window->GetSim().currentStep, 3);

    // The style items are checked one at a time.
    window->OnCommand(ID_STYLE_SPACEFILL, 0);
    for (UINT id : {ID_STYLE_SYMBOL, ID_STYLE_SKELETON, ID_STYLE_WIREFRAME, ID_STYLE_SOLID, ID_STYLE_LINE})
        EXPECT_FALSE(window->IsMenuChecked(id)) << id;
    EXPECT_TRUE(window->IsMenuChecked(ID_STYLE_SPACEFILL));
}

TEST_F(AtomscopeLive, OneEmbeddedViewerServesTwoRunsAndEndsAfterBoth)
{
    const std::string runtime = env.Path("run");
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    // Copied at once, because the setenv below may invalidate the pointer getenv returned.
    const std::string saved = oldRuntime ? oldRuntime : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ASSERT_TRUE(platform::RegisterServerClass(
        {velt::live::kAtomscopeLiveClass.name, velt::live::kAtomscopeLiveClass.classId, VELT_ATOMSCOPE}));

    {
        std::unique_ptr<platform::LocalObject> a, b;
        ASSERT_EQ(platform::LocalObject::Create(velt::live::kAtomscopeLiveClass.name, platform::ServerUse::Multiple, a),
                  platform::S_OK);
        ASSERT_EQ(platform::LocalObject::Create(velt::live::kAtomscopeLiveClass.name, platform::ServerUse::Multiple, b),
                  platform::S_OK);
        const int viewer = a->ServerProcess();
        EXPECT_GT(viewer, 0);
        // Only the object whose creation started the process reports its pid; one that joined a
        // running viewer reports -1.
        EXPECT_EQ(b->ServerProcess(), -1) << "the second run finds the running viewer";
        for (int step = 1; step <= 3; ++step) {
            EXPECT_EQ(a->SetData(velt::db::kLiveBlockFormat, platform::Medium::Memory, LiveBlockOf(2, 11, step)),
                      platform::S_OK);
            // step % 2 * 2 gives 2, 0, 2 for steps 1 to 3, so the second run turns empty and fills
            // again while the first keeps its atoms.
            EXPECT_EQ(b->SetData(velt::db::kLiveBlockFormat, platform::Medium::Memory, LiveBlockOf(step % 2 * 2, 12, step)),
                      platform::S_OK);
        }
        a.reset();
        // Gives the viewer time to end wrongly; checked at once, a process just about to exit
        // would still pass.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(::kill(viewer, 0), 0) << "still serving the second run";
        b.reset();
        // Signal 0 delivers nothing and only tests that the pid exists. An exited process that has
        // not been reaped still counts as existing, so ESRCH means it has ended and been
        // collected.
        EXPECT_TRUE(atomscope_test::WaitFor([viewer] { return ::kill(viewer, 0) != 0 && errno == ESRCH; }));
    }
    // An unset variable and an empty one were both saved as empty, and both come back as unset.
    if (saved.empty())
        ::unsetenv("XDG_RUNTIME_DIR");
    else
        ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    EXPECT_TRUE(boxes.Shown().empty());
}

} // namespace atomscope_live_test

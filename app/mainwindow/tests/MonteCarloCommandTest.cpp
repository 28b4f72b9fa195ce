// The Monte Carlo command from the main program's menu: the question, the
// condition dialog with its options, the engine's run and the relaxed
// system in the document and the view.
#include "FirstStartDone.h"
#include "CMainFrame.h"
#include "CMcConditionDlg.h"
#include "CZepApp.h"
#include "CZepView.h"
#include "CommandIds.h"
#include "DocFixtures.h"
#include "VeltDocument/CZepDoc.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "testing/TestEnvironment.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace velt::mainwin;

namespace {

// Runs the menu command inside a complete program started in a temporary environment, with the
// engine of the build tree linked into its program folder. SetUp leaves the program in the run
// mode reached by one toggle. The tests load argon, script the question box and let DriveDialogs
// answer the windows.
class McCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.InstallShippedFiles();
        mainwin_test::FirstStartDone();
        // The engine of the build tree, with the libraries beside it.
        std::filesystem::remove_all(env.ProgramDir() + "/Mc");
        // The link cannot be created while something already lies at that path, so the shipped Mc
        // entry is removed first.
        std::filesystem::create_directory_symlink(GRELLAN_FOLDER, env.ProgramDir() + "/Mc");
        app = std::make_unique<CZepApp>();
        ASSERT_TRUE(app->InitInstance({}).run);
        Frame().SendCommand(ID_TOGGLE_RUN_MODE);
        platform::ui::PumpMessages();
    }
    void TearDown() override
    {
        // The driver holds this fixture and, in one test, a local of the test body. It is taken
        // away before the program shuts down, so that a window shown during the exit cannot call
        // into it.
        platform::ui::SetModalDriver(nullptr);
        if (app)
            app->ExitInstance();
        app.reset();
    }
    CMainFrame& Frame() { return *app->GetMainFrame(); }
    velt::doc::CZepDoc& Doc() { return *app->GetDocument(); }

    // 32 argon atoms of liquid density in an 11.56 Å cube.
    void LoadArgon()
    {
        auto& sys = Doc().GetSystem();
        sys.a = sys.b = sys.c = 11.56;
        // Four basis points in each of 2 x 2 x 2 cells give the 32 atoms. The 0.25 shift keeps the
        // fractions off the cell faces: i = 0 with basis 0 gives 0.125, and i = 1 with basis 0.5
        // gives 0.875.
        const double basis[4][3] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                for (int k = 0; k < 2; ++k)
                    for (const auto& b : basis)
                        sys.AppendMol(doc_test::Single("Ar", "Ar  ", (i + b[0] + 0.25) / 2, (j + b[1] + 0.25) / 2,
                                                       (k + b[2] + 0.25) / 2));
        // The system's type list comes first, then the document's types. The modified flag is
        // cleared after both, so a flag found set later comes from the command under test.
        sys.UpdateMolTypeList();
        Doc().RebuildMolTypes(TRUE);
        Doc().SetModifiedFlag(FALSE);
        Doc().UpdateAllViews(nullptr);
        platform::ui::PumpMessages();
    }
    double FirstX() { return Doc().GetSystem().GetMolAt(0)->GetAtomAt(0)->position.x; }

    // Answers the condition dialog and its options as a user would; picture
    // takes a picture of each window before it is answered.
    void DriveDialogs(const std::function<void(QWidget*, const char*)>& picture)
    {
        // The driver is entered twice for one command: pressing the options button below opens the
        // second dialog from within the first one's call, and that nested call takes the branch
        // for the options. The picture function is captured by value because DriveDialogs returns
        // before the driver runs.
        platform::ui::SetModalDriver([this, picture](CWnd& w) {
            auto* d = dynamic_cast<CDialog*>(&w);
            ASSERT_NE(d, nullptr);
            if (d->GetTemplateId() == CMcOptionDlg::IDD) {
                picture(w.GetWidget(), "options");
                // 5.5 stays below half the cube's edge, 11.56 / 2 = 5.78.
                d->SetDlgItemText(CMcOptionDlg::IDC_CUTOFF, "5.5");
                d->OnCommand(IDOK, BN_CLICKED);
                return;
            }
            ASSERT_EQ(d->GetTemplateId(), UINT(CMcConditionDlg::IDD));
            d->SetDlgItemText(CMcConditionDlg::IDC_STEPS, "20");
            for (UINT id : {CMcConditionDlg::IDC_DELTA_X, CMcConditionDlg::IDC_DELTA_Y, CMcConditionDlg::IDC_DELTA_Z})
                d->SetDlgItemText(id, "0.02");
            d->SetDlgItemText(CMcConditionDlg::IDC_TEMPERATURE, "90");
            picture(w.GetWidget(), "conditions");
            d->OnCommand(CMcConditionDlg::IDC_OPTIONS, BN_CLICKED);
            // OK starts the run but leaves the dialog up, so its outcome can still be read from
            // it. The dialog is closed afterwards with IDCANCEL, which does not take the new
            // positions back.
            d->OnCommand(IDOK, BN_CLICKED);
            ranOnce = static_cast<CMcConditionDlg*>(d)->LastRunReplaced();
            picture(Frame().GetMainWindow(), "after-the-run");
            d->EndDialog(IDCANCEL);
        });
    }

    // Members are destroyed in reverse order, so the program goes before the boxes and the
    // temporary folders it works with. The Qt application is made first because the scripted boxes
    // have to be set up after it.
    platform::ui::Application* qt = platform::ui::EnsureApplication();
    testing_support::TempEnvironment env;
    testing_support::ScriptedMessageBoxes boxes;
    std::unique_ptr<CZepApp> app;
    // Starts false, so a command that shows no condition dialog fails the tests as well.
    bool ranOnce = false;
};

} // namespace

TEST_F(McCommandTest, TheMenuCommandRelaxesTheSystemInTheDocument)
{
    EXPECT_FALSE(Frame().IsCommandEnabled(ID_MONTE_CARLO)) << "no molecule types yet";
    LoadArgon();
    // The enabled states are worked out again here, because the system was filled directly and not
    // through a command.
    Frame().UpdateCommands();
    ASSERT_TRUE(Frame().IsCommandEnabled(ID_MONTE_CARLO));
    const double before = FirstX();

    // No: nothing happens. The question promises no more than Undo keeps.
    boxes.Answer(IDNO);
    Frame().SendCommand(ID_MONTE_CARLO);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text.Find("cannot be undone"), -1) << boxes.Shown()[0].text.GetString();
    EXPECT_NE(boxes.Shown()[0].text.Find("Undo"), -1) << boxes.Shown()[0].text.GetString();
    EXPECT_FALSE(Doc().IsModified());

    // Drops the question already answered with No, so that the count of one below belongs to the
    // second run alone.
    boxes.Clear();
    boxes.Answer(IDYES);
    DriveDialogs([](QWidget*, const char*) {});
    Frame().SendCommand(ID_MONTE_CARLO);
    EXPECT_EQ(boxes.Shown().size(), 1u) << "the question only; the run shows nothing";
    EXPECT_TRUE(ranOnce);
    EXPECT_NE(FirstX(), before);
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(Doc().GetSystem().GetAtomCount(), 32);

    // Undo brings the system from before the relaxation back.
    Frame().UpdateCommands();
    ASSERT_TRUE(Frame().IsCommandEnabled(ID_EDIT_UNDO));
    // The comparison after this is exact: Undo has to bring back the same coordinate, not one that
    // is merely close.
    EXPECT_TRUE(Frame().SendCommand(ID_EDIT_UNDO));
    EXPECT_EQ(FirstX(), before);

    // The values typed stay for the next showing.
    int steps = 0;
    // This driver replaces the one that answered the dialogs. It reads the field and cancels, so
    // no second run starts, and steps stays 0 if the dialog does not appear.
    platform::ui::SetModalDriver([&](CWnd& w) {
        steps = std::atoi(w.GetDlgItemText(CMcConditionDlg::IDC_STEPS).GetString());
        static_cast<CDialog&>(w).EndDialog(IDCANCEL);
    });
    boxes.Answer(IDYES);
    Frame().SendCommand(ID_MONTE_CARLO);
    EXPECT_EQ(steps, 20);
}

// For a look by eye: pictures of each step into VELT_WALKTHROUGH_DIR.
TEST_F(McCommandTest, MonteCarloWalkThroughWithPictures)
{
    const char* dir = std::getenv("VELT_WALKTHROUGH_DIR");
    if (!dir || !*dir)
        GTEST_SKIP() << "VELT_WALKTHROUGH_DIR is not set";
    const std::string out(dir);
    int step = 0;
    // Messages are pumped before the grab so that pending painting is done. The counter puts the
    // files in order of appearance: mc-01-before, mc-02-conditions, mc-03-options,
    // mc-04-after-the-run.
    auto picture = [&](QWidget* w, const char* what) {
        platform::ui::PumpMessages();
        char name[32];
        std::snprintf(name, sizeof name, "mc-%02d-", ++step);
        if (w)
            w->grab().save(QString::fromStdString(out + "/" + name + what + ".png"));
    };
    LoadArgon();
    picture(Frame().GetMainWindow(), "before");
    boxes.Answer(IDYES);
    DriveDialogs(picture);
    Frame().SendCommand(ID_MONTE_CARLO);
    EXPECT_TRUE(ranOnce);
}

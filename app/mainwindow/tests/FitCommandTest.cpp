// The parameter fitting tool from the main program's command, over an
// argon document with its potentials, with a runner installed as the rest
// of the program installs it.
#include "CMainFrame.h"
#include "CZepApp.h"
#include "CZepView.h"
#include "CommandIds.h"
#include "ArgonDocFixture.h"
#include "FitCommands.h"
#include "MainCommands.h"
#include "VeltDB/KesEnv.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltForcefield/ZepDocPotentials.h"
#include "VeltForcefieldDialogs/COptPara.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace velt::mainwin;

namespace fitcommand_test {

class CountingRunner : public velt::ffdlg::OptFitRunner {
public:
    int runs = 0;
    int Run(velt::doc::CZepDoc&, const velt::ff::FitPagesData& data, velt::ffdlg::OptFitProgress& progress) override
    {
        ++runs;
        progress.ShowProgress("Preprocession(1/3)", 0.5f, "/w/argon/iter_0");
        return data.variables.size() >= 2 ? 0 : 100;
    }
};

class FitCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.InstallShippedFiles();
        // The navigator's start question is closed.
        platform::ui::SetModalDriver([](CWnd& w) {
            if (auto* d = dynamic_cast<CDialog*>(&w))
                d->EndDialog(IDCANCEL);
        });
        app = std::make_unique<CZepApp>();
        ASSERT_TRUE(app->InitInstance({}).run);
        ff_test::FillSingleAtomTypes(*app->GetDocument(), {{"Ar", "Ar"}});
        saved = GetFitToolServices();
        GetFitToolServices().makeRunner = [this](MainParts&) { return runner; };
        platform::ui::PumpMessages();
    }
    void TearDown() override
    {
        GetFitToolServices() = saved;
        platform::ui::SetModalDriver(nullptr);
        if (app)
            app->ExitInstance();
        app.reset();
    }

    platform::ui::Application* qt = platform::ui::EnsureApplication();
    testing_support::TempEnvironment env;
    testing_support::ScriptedMessageBoxes boxes;
    std::unique_ptr<CZepApp> app;
    std::shared_ptr<CountingRunner> runner = std::make_shared<CountingRunner>();
    FitToolServices saved;
};

TEST_F(FitCommandTest, CommandOpensTheToolOverTheArgonPotential)
{
    // The command has no condition of its own.
    EXPECT_TRUE(EvaluateCommand(ID_OPT_PARA, MainState()).enabled);
    int opened = 0;
    platform::ui::SetModalDriver([&](CWnd& w) {
        auto* tool = dynamic_cast<velt::ffdlg::COptPara*>(&w);
        if (!tool)
            return;
        ++opened;
        platform::ui::PumpMessages();
        ASSERT_TRUE(tool->GetWidget()->isVisible());
        ASSERT_EQ(tool->m_paramPage.Table().rows.size(), 1u);
        EXPECT_EQ(tool->m_paramPage.Table().rows[0][0], "Ar,Ar");
        EXPECT_EQ(tool->m_paramPage.Table().headers[2], "eps");
        // eps and sigma marked, then run.
        tool->m_paramPage.OnListDblClk(0, 3);
        tool->m_paramPage.Editor().SetText("O");
        tool->m_paramPage.OnListDblClk(0, 5);
        tool->m_paramPage.Editor().SetText("O");
        tool->OnCommand(IDOK, BN_CLICKED);
        EXPECT_EQ(tool->m_ctrlPage.Lines().back(), "/w/argon/iter_0");
        tool->EndDialog(IDCANCEL);
    });
    app->GetMainFrame()->SendCommand(ID_OPT_PARA);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(runner->runs, 1);
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {velt::ff::kMsgOptFinished});
}

} // namespace fitcommand_test

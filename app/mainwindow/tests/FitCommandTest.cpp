// The parameter fitting tool from the main program's command, over an
// argon document with its potentials, with a runner installed as the rest
// of the program installs it.
#include "CMainFrame.h"
#include "CZepApp.h"
#include "CZepView.h"
#include "CommandIds.h"
#include "ArgonDocFixture.h"
#include "FirstStartDone.h"
#include "FitCommands.h"
#include "FitStandIn.h"
#include "FirstStartDone.h"
#include "MainCommands.h"
#include "VeltDB/KesEnv.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltForcefield/ZepDocPotentials.h"
#include "VeltForcefieldDialogs/COptPara.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "testing/TestEnvironment.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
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
        mainwin_test::FirstStartDone();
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

// The stand-in engine's runs; after the given run the user clicks the
// tool's Cancel button.
class ClickingRuns : public velt::ff::RunService {
public:
    bool RunMd(velt::doc::CZepDoc& doc) override
    {
        const bool ran = inner.RunMd(doc);
        if (inner.runs == clickAfter && cancel) {
            const QPointF at(2, 2);
            QMouseEvent press(QEvent::MouseButtonPress, at, cancel->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                              {});
            QMouseEvent release(QEvent::MouseButtonRelease, at, cancel->mapToGlobal(at), Qt::LeftButton,
                                Qt::NoButton, {});
            QCoreApplication::sendEvent(cancel, &press);
            QCoreApplication::sendEvent(cancel, &release);
        }
        return ran;
    }
    fit_test::InProcessRunService inner {&fit_test::StandInEngineMain, VELT_SHIPPED_POTLIB};
    int clickAfter = 0;
    QWidget* cancel = nullptr;
};

// Two sigmas fitted to a density from the tool's Run button, through the
// program's runner; the fit either converges or is cancelled after its
// second point. Each message and each closing list line appears once.
TEST_F(FitCommandTest, RunFitsTwoSigmasOnTheStandInEngineOrStopsOnCancel)
{
    struct Case {
        const char* what;
        int clickAfter;
        UINT message;
        std::vector<std::string> tail; // {folder} stands for the last point's folder
        bool endTime;
    };
    const Case cases[] = {
        {"converges", 0, velt::ff::kMsgOptFinished,
         {"", "Optimaized ppf, zep, and sim file Path:", "", "{folder}"}, true},
        {"cancelled", 2, 730, {"", "Operation Interrupted", "", "Latest ppf, zep, and sim file Path:", "{folder}"},
         false},
    };
    namespace fs = std::filesystem;
    const std::string work = velt::db::KesEnv::GetDir(velt::db::KesEnv::DIR_PRV_DATA).str();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        velt::doc::CZepDoc& doc = *app->GetDocument();
        fit_test::MakeArgonDoc(doc, {"A", "B"}, 4, 12.0, env.Path(c.what), "argon");
        fs::remove_all(work + "/argon");
        // The user's document as the fit finds it: changed since its save
        // (each case's change its own: the save holds the case before's).
        const std::string comment = std::string("changed after the save: ") + c.what;
        std::snprintf(doc.m_comment2, sizeof doc.m_comment2, "%s", comment.c_str());
        doc.SetModifiedFlag(TRUE);
        const CString userPath = doc.GetPathName();
        const std::string userBytes = doc.WriteZepBytes(userPath);
        const QString userTitle = app->GetMainFrame()->GetMainWindow()->windowTitle();
        auto runs = std::make_shared<ClickingRuns>();
        runs->clickAfter = c.clickAfter;
        GetFitToolServices().makeRunner = [runs](MainParts&) { return std::make_shared<FitToolRunner>(runs); };
        boxes.Clear();
        std::vector<std::string> lines;
        std::string shownFolder;
        platform::ui::SetModalDriver([&](CWnd& w) {
            auto* tool = dynamic_cast<velt::ffdlg::COptPara*>(&w);
            if (!tool)
                return;
            platform::ui::PumpMessages();
            runs->cancel = tool->GetDlgItem(IDCANCEL)->GetWidget();
            ASSERT_EQ(tool->m_paramPage.Table().rows.size(), 2u);
            // Both sigmas marked, the top row's starting at 2.0.
            tool->m_paramPage.OnListDblClk(0, 4);
            tool->m_paramPage.Editor().SetText("2.0");
            tool->m_paramPage.OnListDblClk(0, 5);
            tool->m_paramPage.Editor().SetText("O");
            tool->m_paramPage.OnListDblClk(1, 5);
            tool->m_paramPage.Editor().SetText("O");
            tool->m_propertyPage.CheckDlgButton(velt::ffdlg::COptParaProperty::IDC_USE_DENSITY, BST_CHECKED);
            tool->m_propertyPage.SetDlgItemText(1310, "2.0");
            tool->OnCommand(IDOK, BN_CLICKED);
            EXPECT_FALSE(tool->IsRunning());
            EXPECT_EQ(tool->m_tab.GetCurSel(), velt::ffdlg::COptPara::kPageControl);
            lines = tool->m_ctrlPage.Lines();
            shownFolder = tool->m_ctrlPage.m_strFolder.str();
            tool->EndDialog(IDCANCEL);
        });
        app->GetMainFrame()->SendCommand(ID_OPT_PARA);
        platform::ui::SetModalDriver(nullptr);

        EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {c.message});
        ASSERT_GE(lines.size(), c.tail.size());
        ASSERT_FALSE(shownFolder.empty());
        EXPECT_TRUE(fs::exists(shownFolder + "/argon.sim")) << shownFolder;
        std::vector<std::string> tail = c.tail;
        std::replace(tail.begin(), tail.end(), std::string("{folder}"), shownFolder);
        EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(tail.size()), lines.end()), tail);
        EXPECT_EQ(1, std::count(lines.begin(), lines.end(), tail[1]));
        EXPECT_EQ(0, std::count(lines.begin(), lines.end(), "End Preprocession"));

        std::ifstream in(work + "/argon/argon.txt", std::ios::binary);
        std::stringstream log;
        log << in.rdbuf();
        const std::string text = log.str();
        EXPECT_NE(std::string::npos, text.find("POTENTIAL PARAMETER TOOL LOG FILE"));
        EXPECT_NE(std::string::npos, text.find("CURRENT POTENTIAL PARAMETER LIST"));
        EXPECT_NE(std::string::npos, text.find("TARGET PHYSICAL PROPERTY AND ACCURACY"));
        EXPECT_NE(std::string::npos, text.find("CURRENT PHYSICAL PROPERTY AND MERIT FUNCTION"));
        EXPECT_EQ(c.endTime, text.find("END TIME") != std::string::npos);
        if (c.clickAfter)
            EXPECT_EQ(c.clickAfter, runs->inner.runs) << "the fit stops before the next point";
        else
            EXPECT_GT(runs->inner.runs, 3);

        // The trial points ran the user's document; the main window is back
        // on it, unsaved change and all, and no trial input became recent.
        velt::doc::CZepDoc trial;
        ASSERT_TRUE(trial.OnOpenDocument((shownFolder + "/argon.zep").c_str()));
        EXPECT_EQ(std::string(trial.m_comment2), comment);
        EXPECT_EQ(doc.GetPathName(), userPath);
        EXPECT_EQ(app->GetMainFrame()->GetMainWindow()->windowTitle(), userTitle);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_TRUE(doc.WriteZepBytes(userPath) == userBytes) << "the document's content changed";
        const auto* recent = app->GetRecentFiles();
        for (int i = 0; i < recent->GetCount(); ++i)
            EXPECT_EQ((*recent)[i].find(work + "/argon/"), std::string::npos) << (*recent)[i];
    }
}

} // namespace fitcommand_test

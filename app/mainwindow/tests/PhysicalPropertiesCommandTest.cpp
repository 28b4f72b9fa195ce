// The physical properties command from the main program's menu: the
// view's one dialog computes the document's own trajectory and keeps the
// result for the fitting tool.
#include "FirstStartDone.h"
#include "CMainFrame.h"
#include "CZepApp.h"
#include "CZepView.h"
#include "CommandIds.h"
#include "DocFixtures.h"
#include "FitTrajectoryFixture.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltForcefieldDialogs/COptPara.h"
#include "VeltForcefieldDialogs/CPhysicalProperties.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "testing/TestEnvironment.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace velt::mainwin;
using velt::ffdlg::CPhysicalProperties;

namespace {

// Starts the complete program in a temporary environment and gives its document eight argon atoms
// and a matching trajectory on disk. The test answers the dialog through the modal driver, then
// looks at the result the view keeps.
class PropertiesCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.InstallShippedFiles();
        mainwin_test::FirstStartDone();
        app = std::make_unique<CZepApp>();
        ASSERT_TRUE(app->InitInstance({}).run);
        // Expert mode: no navigator waiting at the start.
        app->GetMainFrame()->SendCommand(ID_TOGGLE_RUN_MODE);
        platform::ui::PumpMessages();
    }
    void TearDown() override
    {
        // The drivers capture locals of the test body by reference, and those are gone by now.
        // Clearing the driver first keeps a window shown during the exit from reaching them.
        platform::ui::SetModalDriver(nullptr);
        if (app)
            app->ExitInstance();
        app.reset();
    }
    velt::doc::CZepDoc& Doc() { return *app->GetDocument(); }

    // 8 argon atoms saved as "argon", with an eight-frame run beside it.
    void ArgonWithRun()
    {
        auto& sys = Doc().GetSystem();
        sys.a = sys.b = sys.c = 10.0;
        for (int i = 0; i < 8; ++i)
            sys.AppendMol(doc_test::Single("Ar", "Ar  ", 0.1 * i, 0.2, 0.3));
        sys.UpdateMolTypeList();
        Doc().RebuildMolTypes(TRUE);
        // The path and the name together lead the dialog to the trajectory: argon.zep in this
        // folder gives argon.sim beside it, which is the path the test expects in the kept result.
        Doc().SetPathName(env.Path("argon.zep").c_str());
        Doc().m_zeputName = "argon";
        Doc().m_firstOutputStep = 0;
        // The output steps have to fit the file written below: eight frames, 100 steps apart, make
        // the 800 steps of the run.
        Doc().m_outputInterval = 100;
        Doc().SetModifiedFlag(FALSE);
        ff_test::FitTrajectory run;
        // The kind repeats the document's content, eight molecules of one atom with the mass
        // 39.948, so that the trajectory and the system agree.
        run.kinds = {ff_test::FitKind("Ar", 8, {39.948f})};
        run.totalSteps = 800;
        for (int f = 0; f < 8; ++f) {
            ff_test::FitFrame frame;
            frame.pressure = 0.1f + 0.01f * static_cast<float>(f);
            // The volume alternates between 1000 and 999, so the mean of the eight frames is
            // 999.5. That is the divisor in the density check: 8 * 39.948 = 319.584 amu over 999.5
            // Å³ comes to about 0.531 g/cm³.
            frame.volume = 1000.0f - static_cast<float>(f % 2); // fluctuates without drifting
            frame.shear = {0.01f * static_cast<float>(f % 3), 0.02f, -0.01f};
            run.frames.push_back(frame);
        }
        run.Write(env.Path("argon.sim"));
    }

    platform::ui::Application* qt = platform::ui::EnsureApplication();
    testing_support::TempEnvironment env;
    testing_support::ScriptedMessageBoxes boxes;
    std::unique_ptr<CZepApp> app;
};

TEST_F(PropertiesCommandTest, ComputesTheDocumentsTrajectoryAndKeepsIt)
{
    ArgonWithRun();
    // The pictures are an extra here: without the variable the test still runs in full and merely
    // saves none.
    const char* dir = std::getenv("VELT_WALKTHROUGH_DIR");
    std::string density, densityError;
    platform::ui::SetModalDriver([&](CWnd& w) {
        auto* dlg = dynamic_cast<CPhysicalProperties*>(&w);
        ASSERT_NE(dlg, nullptr);
        if (dir && *dir)
            w.GetWidget()->grab().save(QString::fromStdString(std::string(dir) + "/properties-1-opened.png"));
        // Computing is started as the button would do it, and the messages are pumped before the
        // boxes are read or a picture is taken.
        dlg->OnCommand(CPhysicalProperties::IDC_COMPUTE, BN_CLICKED);
        platform::ui::PumpMessages();
        if (dir && *dir)
            w.GetWidget()->grab().save(QString::fromStdString(std::string(dir) + "/properties-2-computed.png"));
        density = w.GetDlgItemText(CPhysicalProperties::IDC_DENSITY).GetString();
        // The error of a quantity stands in a control of its own, at a fixed offset from the
        // control of the value. Both texts are read while the dialog is still open.
        densityError =
            w.GetDlgItemText(CPhysicalProperties::IDC_DENSITY + CPhysicalProperties::IDC_ERROR_OFFSET).GetString();
        dlg->EndDialog(IDOK);
    });
    app->GetMainFrame()->SendCommand(ID_PHYSICAL_PROPERTIES);
    EXPECT_TRUE(boxes.ShownIds().empty());
    // A reference to the view's own object, not a copy, so it stays good for the second half of
    // the test while the program runs.
    const CPhysicalProperties& kept = app->GetMainFrame()->GetZepView()->GetPhysicalProperties();
    EXPECT_EQ(kept.m_bComputed, 1);
    EXPECT_EQ(std::string(kept.m_strSimPath), env.Path("argon.sim"));
    // 8 × 39.948 amu in about 999.5 Å³.
    EXPECT_NEAR(kept.m_dDensity, 8 * 39.948 * 1.6605778811026236 / 999.5, 1e-6);
    // The box shows the kept value to its error's decimal place.
    const auto decimals = [](const std::string& t) {
        // Counts the digits after the point: "0.53" has four characters with the point at index 1,
        // so 4 - 1 - 1 = 2. A text without a point counts as 0.
        const auto point = t.find('.');
        return point == std::string::npos ? 0 : static_cast<int>(t.size() - point - 1);
    };
    // Without this check an empty error text would count as 0 decimals and could agree with a
    // whole number by accident.
    ASSERT_FALSE(densityError.empty());
    EXPECT_EQ(decimals(density), decimals(densityError)) << density << " ± " << densityError;
    // A rounded value may differ by half a unit of its last digit, which is 0.005 for two
    // decimals. The tiny addend takes up the rounding of the arithmetic itself.
    EXPECT_NEAR(std::stod(density), kept.m_dDensity, 0.5 * std::pow(10.0, -decimals(density)) + 1e-12);

    // The fitting tool opened over the same document presets its density
    // target from the kept result.
    std::string target;
    platform::ui::SetModalDriver([&](CWnd& w) {
        // The target is read while the tool is open, and the tool is then cancelled. If it does
        // not open, target stays empty and the comparison below fails.
        if (auto* tool = dynamic_cast<velt::ffdlg::COptPara*>(&w)) {
            target = tool->m_propertyPage.GetDlgItemText(1310).GetString();
            tool->EndDialog(IDCANCEL);
        }
    });
    app->GetMainFrame()->SendCommand(ID_OPT_PARA);
    char kept6[32];
    // The tool is expected to show six decimals of the kept number itself, not the shorter text
    // rounded to its error that the dialog displayed.
    std::snprintf(kept6, sizeof kept6, "%f", kept.m_dDensity);
    EXPECT_EQ(target, kept6);
}

} // namespace

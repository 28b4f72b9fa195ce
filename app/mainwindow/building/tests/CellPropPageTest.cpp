// The lattice page: the density it shows, the fit of the lengths, and the
// lattice check that guards both and the leaving of the page.
#include "VeltBuildingDialogs/CNaviCellPropPg.h"

#include "VeltWD/VeltWD.h"
#include "platform/ui/Application.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using velt::builddlg::CNaviCellPropPg;

namespace building_test {

class CellPropPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.InstallShippedFiles();
        ASSERT_TRUE(velt::wd::VwdStartup());
        page.Create();
    }
    void TearDown() override
    {
        page.DestroyWindow();
        velt::wd::VwdShutdown();
    }
    std::string Text(UINT id)
    {
        CString s;
        page.GetDlgItemText(id, s);
        return s.GetString();
    }

    bool app = platform::ui::EnsureApplication() != nullptr;
    testing_support::TempEnvironment env;
    testing_support::ScriptedMessageBoxes boxes;
    CNaviCellPropPg page;
};

TEST_F(CellPropPageTest, ShowsTheDensityAndFitsTheLengthsToATypedOne)
{
    // The defaults: 10 g/mol in a 20 Å cube.
    ASSERT_EQ(page.UpdateDataEx(0), 1);
    EXPECT_EQ(Text(CNaviCellPropPg::IDC_DENSITY), "0.00207572");

    page.SetDlgItemText(CNaviCellPropPg::IDC_DENSITY, "1.0");
    page.OnCommand(CNaviCellPropPg::IDC_FIT, BN_CLICKED);
    for (UINT id : {CNaviCellPropPg::IDC_A, CNaviCellPropPg::IDC_B, CNaviCellPropPg::IDC_C})
        EXPECT_EQ(Text(id), "2.551250") << id;
    EXPECT_TRUE(boxes.Shown().empty());

    // Leaving takes the fitted lengths and the kept angles.
    ASSERT_EQ(page.UpdateDataEx(1), 1);
    EXPECT_DOUBLE_EQ(page.m_a, 2.55125);
    EXPECT_DOUBLE_EQ(page.m_gamma, 90.0);

    // A length that loses the focus shows the density anew; so does a
    // heavier content set by the wizard.
    page.m_totalMass = 20.0;
    page.SetDlgItemText(CNaviCellPropPg::IDC_A, "20");
    page.SetDlgItemText(CNaviCellPropPg::IDC_B, "20");
    page.SetDlgItemText(CNaviCellPropPg::IDC_C, "20");
    page.OnCommand(CNaviCellPropPg::IDC_C, EN_KILLFOCUS);
    EXPECT_EQ(Text(CNaviCellPropPg::IDC_DENSITY), "0.00415144");
}

TEST_F(CellPropPageTest, AFlatAngleOrANonPositiveDensityChangesNothing)
{
    ASSERT_EQ(page.UpdateDataEx(0), 1);
    page.SetDlgItemText(CNaviCellPropPg::IDC_GAMMA, "180");
    boxes.Clear();
    page.OnCommand(CNaviCellPropPg::IDC_GAMMA, EN_KILLFOCUS);
    EXPECT_EQ(boxes.Shown().size(), 1u) << "the lattice check's message";
    EXPECT_EQ(Text(CNaviCellPropPg::IDC_DENSITY), "0.00207572") << "the display is not updated";

    // The fit refuses the cell as well, and leaving the page is refused.
    page.SetDlgItemText(CNaviCellPropPg::IDC_DENSITY, "1.0");
    boxes.Clear();
    page.OnCommand(CNaviCellPropPg::IDC_FIT, BN_CLICKED);
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(Text(CNaviCellPropPg::IDC_A), "20");
    EXPECT_EQ(page.UpdateDataEx(1), 0);
    EXPECT_DOUBLE_EQ(page.m_gamma, 90.0);

    // A sound cell with a density of 0: the edit checker's message, no fit.
    page.SetDlgItemText(CNaviCellPropPg::IDC_GAMMA, "90");
    for (const char* density : {"0", "-2", "x"}) {
        page.SetDlgItemText(CNaviCellPropPg::IDC_DENSITY, density);
        boxes.Clear();
        page.OnCommand(CNaviCellPropPg::IDC_FIT, BN_CLICKED);
        EXPECT_EQ(boxes.Shown().size(), 1u) << density;
        EXPECT_EQ(Text(CNaviCellPropPg::IDC_A), "20") << density;
    }
}

} // namespace building_test

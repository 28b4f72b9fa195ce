// The pages of the random and liquid-crystal cell wizards that need no
// picker: the size page and the arrangement and layer pages.
#include "VeltBuildingDialogs/CNaviCellLcMultPg.h"
#include "VeltBuildingDialogs/CNaviCellLcTypePg.h"
#include "VeltBuildingDialogs/CNaviCellSizePg.h"

#include "VeltWD/VeltWD.h"
#include "platform/ui/Application.h"
#include "testing/TestEnvironment.h"

#include <QLineEdit>
#include <gtest/gtest.h>

#include <string>

using velt::builddlg::CNaviCellLcMultPg;
using velt::builddlg::CNaviCellLcTypePg;
using velt::builddlg::CNaviCellSizePg;

namespace wizard_pages_test {

// Drives the size, arrangement and layer pages on their own, in place of the wizard that would
// call them. UpdateData(FALSE) carries the members into the controls and UpdateData(TRUE) carries
// them back. UpdateDataEx(0) prepares a page on entry and UpdateDataEx(1) checks it on leaving,
// giving 1 for accepted and 0 for refused. The tests keep to that order, so a page is prepared
// before its controls are read. Message boxes are recorded, so a refusal can be counted.
class CellWizardPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.InstallShippedFiles();
        // A failed assertion here skips the test body, but TearDown still runs and calls
        // VwdShutdown.
        ASSERT_TRUE(velt::wd::VwdStartup());
    }
    void TearDown() override { velt::wd::VwdShutdown(); }
    static std::string Text(CWnd& page, UINT id)
    {
        CString s;
        page.GetDlgItemText(id, s);
        return s.GetString();
    }

    // Members are built in declaration order, so the application exists before the environment,
    // the message boxes and the widgets of a page.
    bool app = platform::ui::EnsureApplication() != nullptr;
    testing_support::TempEnvironment env;
    testing_support::ScriptedMessageBoxes boxes;
};

TEST_F(CellWizardPagesTest, SizePageOffersRepeatsAndRefusesADensityOfZeroOrLess)
{
    CNaviCellSizePg page;
    page.Create();
    page.m_nAtoms = 100;
    // The choice counts from zero, so 4 is the fifth offer, 5 × 5 × 5: 100 atoms times 125 copies
    // make 12500.
    page.m_nSize = 4;
    ASSERT_TRUE(page.UpdateData(FALSE));
    ASSERT_EQ(page.UpdateDataEx(0), 1);
    auto* box = page.GetDlgItemAs<CComboBox>(CNaviCellSizePg::IDC_SIZE);
    ASSERT_EQ(box->GetCount(), 5);
    CString first, last;
    box->GetLBText(0, first);
    box->GetLBText(4, last);
    EXPECT_EQ(first, CString("100 (1 X 1 X 1)"));
    EXPECT_EQ(last, CString("12500 (5 X 5 X 5)"));
    EXPECT_EQ(box->GetCurSel(), 4);

    // Fewer offers for a bigger system: the stored choice falls back to 1 × 1 × 1.
    page.m_nAtoms = 30000;
    ASSERT_EQ(page.UpdateDataEx(0), 1);
    ASSERT_EQ(box->GetCount(), 1);
    EXPECT_EQ(box->GetCurSel(), 0);

    for (const char* density : {"0", "-0.5", "x"}) {
        page.SetDlgItemText(CNaviCellSizePg::IDC_DENSITY, density);
        // Emptied for each text, so that the count of one below belongs to this refusal alone.
        boxes.Clear();
        EXPECT_EQ(page.UpdateDataEx(1), 0) << density;
        EXPECT_EQ(boxes.Shown().size(), 1u) << density;
    }
    page.SetDlgItemText(CNaviCellSizePg::IDC_DENSITY, "0.8");
    EXPECT_EQ(page.UpdateDataEx(1), 1);
    ASSERT_TRUE(page.UpdateData(TRUE));
    EXPECT_DOUBLE_EQ(page.m_dDensity, 0.8);
    page.DestroyWindow();
}

TEST_F(CellWizardPagesTest, LayerPageFollowsTheArrangement)
{
    CNaviCellLcTypePg kinds;
    kinds.Create();
    kinds.CheckRadioButton(CNaviCellLcTypePg::IDC_LAYERS, CNaviCellLcTypePg::IDC_TWISTED,
                           CNaviCellLcTypePg::IDC_TWISTED);
    ASSERT_TRUE(kinds.UpdateData(TRUE));
    // The kind is the zero-based place of the checked button in its radio group.
    EXPECT_EQ(kinds.m_nKind, 2);
    kinds.DestroyWindow();

    CNaviCellLcMultPg page;
    page.Create();
    struct Case {
        int kind;
        bool layersEditable, layerOptions, twist;
    };
    for (const Case& c : {Case {0, true, true, false}, Case {1, false, false, false}, Case {2, true, false, true}}) {
        page.m_nKind = c.kind;
        // The lattice pass leaves 1 in this member, so 3 has to be set again for the twisted pass
        // after it.
        page.m_nLayers = 3;
        ASSERT_TRUE(page.UpdateData(FALSE));
        ASSERT_EQ(page.UpdateDataEx(0), 1);
        auto enabled = [&](UINT id) { return page.GetDlgItem(id)->IsWindowEnabled() != FALSE; };
        auto* layers = qobject_cast<QLineEdit*>(page.GetDlgItem(CNaviCellLcMultPg::IDC_LAYERS)->GetWidget());
        ASSERT_NE(layers, nullptr);
        // The lock on the layer count is looked for in the read-only state of the Qt edit; the
        // other controls are tested as enabled or disabled.
        EXPECT_EQ(!layers->isReadOnly(), c.layersEditable) << c.kind;
        for (UINT id : {CNaviCellLcMultPg::IDC_LAYER_LABEL, CNaviCellLcMultPg::IDC_INDEPENDENT, CNaviCellLcMultPg::IDC_FLIP})
            EXPECT_EQ(enabled(id), c.layerOptions) << c.kind << " " << id;
        for (UINT id : {CNaviCellLcMultPg::IDC_TWIST_LABEL, CNaviCellLcMultPg::IDC_TWIST, CNaviCellLcMultPg::IDC_TWIST_UNIT,
                        CNaviCellLcMultPg::IDC_TWIST_NOTE})
            EXPECT_EQ(enabled(id), c.twist) << c.kind << " " << id;
        ASSERT_EQ(page.UpdateDataEx(1), 1);
        ASSERT_TRUE(page.UpdateData(TRUE));
        EXPECT_EQ(page.m_nLayers, c.kind == 1 ? 1 : 3) << "the lattice has one layer";
    }

    // Leaving wants at least one layer.
    page.m_nKind = 0;
    ASSERT_EQ(page.UpdateDataEx(0), 1);
    page.SetDlgItemText(CNaviCellLcMultPg::IDC_LAYERS, "0");
    boxes.Clear();
    EXPECT_EQ(page.UpdateDataEx(1), 0);
    EXPECT_EQ(boxes.Shown().size(), 1u);
    page.DestroyWindow();
}

} // namespace wizard_pages_test

// The component insertion dialog over a view: typed numbers checked before
// anything is inserted, the replace mode, the collapsing size and the
// refusal of a cell without matrix.
#include "BuildingDialogTestSupport.h"
#include "GcViewTestSupport.h"

#include "VeltBuildingDialogs/CInsertCompDlg.h"
#include "VeltGC/GcMolecule.h"

#include <string>

using namespace velt::builddlg;
using D = CInsertCompDlg;

namespace building_test {

namespace {

class InsertCompDlgTest : public BuildingDialogTest {
protected:
    // Clicks the atom button first, since the list shows molecules until then, and then selects
    // and notifies as two steps.
    static void ChooseElement(CInsertCompDlg& dlg, const char* element)
    {
        dlg.OnCommand(D::IDC_ATOM, BN_CLICKED);
        auto* list = dlg.GetDlgItemAs<CListBox>(D::IDC_LIST);
        const int row = list->FindStringExact(-1, element);
        ASSERT_GE(row, 0) << element;
        list->SetCurSel(row);
        dlg.OnCommand(D::IDC_LIST, LBN_SELCHANGE);
    }
    // Adds up atoms, not molecules, so the count is right whether an insertion makes a new "Kr"
    // molecule or extends one. Names are trimmed because they may be padded.
    int KryptonCount() const
    {
        int n = 0;
        for (int m = 0; m < view.system->GetMolCount(); ++m)
            if (CString(view.system->GetMolAt(m)->GetName()).Trim() == "Kr")
                n += view.system->GetMolAt(m)->GetAtomCount();
        return n;
    }

    GcTestView view;
};

} // namespace

TEST_F(InsertCompDlgTest, TextThatIsNoNumberInThePointOrRadiusInsertsNothing)
{
    view.AddFreeAtoms("Ar", 2, 0.2);
    CInsertCompDlg dlg(&view);
    // One dialog object serves all four passes, so every pass has to leave it as it found it:
    // collapsed, with the good text restored and the insertion undone.
    for (UINT id : {D::IDC_X, D::IDC_Y, D::IDC_Z, D::IDC_RADIUS}) {
        boxes.Clear();
        const int before = KryptonCount();
        platform::ui::SetModalDriver([&](CWnd&) {
            ChooseElement(dlg, "Kr");
            // The point and radius edits belong to the expanded part. The same click at the end of
            // the pass collapses it again; without that, the next pass would start expanded and
            // this click would close it.
            dlg.OnCommand(D::IDC_TOGGLE, BN_CLICKED);
            const CString kept = dlg.GetDlgItemText(id);
            dlg.SetDlgItemText(id, "abc");
            dlg.OnCommand(IDOK, BN_CLICKED);
            ASSERT_EQ(1u, boxes.Shown().size()) << "edit " << id;
            EXPECT_EQ(CString("Please enter a number."), boxes.Shown()[0].text);
            EXPECT_EQ(before, KryptonCount()) << "nothing inserted on bad text in edit " << id;
            // Holds on later passes too, although the pass before ended with 1, so opening the
            // dialog must reset the flag.
            EXPECT_EQ(0, dlg.m_bInserted);
            // The dialog stays; a number inserts and the dialog still stays.
            dlg.SetDlgItemText(id, kept);
            dlg.OnCommand(IDOK, BN_CLICKED);
            EXPECT_EQ(before + 1, KryptonCount());
            EXPECT_EQ(1, dlg.m_bInserted);
            dlg.OnCommand(D::IDC_TOGGLE, BN_CLICKED);
        });
        // The driver returns without closing the dialog, which gives IDCANCEL. An IDOK here would
        // mean that the insertion had closed it.
        EXPECT_EQ(IDCANCEL, dlg.DoModal()) << "insertion at a point keeps the dialog open";
        view.undo.Undo();
        EXPECT_EQ(0, KryptonCount());
    }
    EXPECT_EQ(CString("0.500000"), CString(platform::FormatC("%f", dlg.m_x).c_str()));
}

TEST_F(InsertCompDlgTest, ReplaceModeDisablesThePointAndClosesAfterOk)
{
    view.AddPair("CO", 0.2);
    view.AddPair("CO", 0.7);
    // Marks the second CO, the one at y = 0.7, as the molecule to replace.
    view.crystal->GetMolList()[1]->EnableSpot(1);
    CInsertCompDlg dlg(&view);
    dlg.m_bExpanded = 1;
    dlg.m_bReplace = 1;
    platform::ui::SetModalDriver([&](CWnd&) {
        // The point comes from the replaced molecule, so there is nothing to type.
        for (UINT id : {D::IDC_X, D::IDC_Y, D::IDC_Z, D::IDC_RADIUS})
            EXPECT_FALSE(dlg.GetDlgItem(id)->IsWindowEnabled()) << id;
        EXPECT_TRUE(dlg.GetDlgItem(D::IDC_RANDOM)->IsWindowEnabled()) << "molecule mode at first";
        EXPECT_EQ(platform::LoadResourceString(D::IDS_OK_REPLACE), dlg.GetDlgItemText(IDOK));
        ChooseElement(dlg, "Kr");
        EXPECT_FALSE(dlg.GetDlgItem(D::IDC_RANDOM)->IsWindowEnabled()) << "no orientation for an atom";
        dlg.OnCommand(IDOK, BN_CLICKED);
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ(1, dlg.m_bInserted);
    // One CO removed and one krypton added leaves 2. The new molecule is the last, at index 1.
    ASSERT_EQ(2, view.system->GetMolCount());
    const velt::base::Vertex3D p = view.system->GetMolAt(1)->GetAtomAt(0)->position;
    // Carbon (12) at x = 0.5 and oxygen (16) at 0.6 give 0.5 + 0.1 * 16 / 28, about 0.5571. The
    // plain middle, 0.55, would fail.
    EXPECT_NEAR(0.5 + 0.1 * 16.0 / 28.0, p.x, 1e-12) << "at the replaced molecule's centre of mass";
    EXPECT_NEAR(0.7, p.y, 1e-12);
    // One undo step must take back both the removal and the insertion.
    view.undo.Undo();
    EXPECT_EQ(2, view.system->GetMolCount());
    EXPECT_EQ(0, KryptonCount());
}

TEST_F(InsertCompDlgTest, CollapsedSizeHidesTheRightPartAndTheCellMustHaveAMatrix)
{
    view.AddFreeAtoms("Ar", 1, 0.2);
    // At 180 degrees the a and b axes lie on one line, so the cell has no volume and no usable
    // matrix.
    view.system->gamma = 180.0;
    CInsertCompDlg dlg(&view);
    platform::ui::SetModalDriver([&](CWnd&) {
        CWnd* part = dlg.GetDlgItem(D::IDC_EXPANDED_PART);
        EXPECT_FALSE(part->IsWindowVisible());
        EXPECT_EQ(platform::LoadResourceString(D::IDS_EXPAND), dlg.GetDlgItemText(D::IDC_TOGGLE));
        CRect collapsed, expanded;
        // The width is taken on both sides of the toggle, as only their order is checked and not a
        // fixed size.
        dlg.GetWindowRect(&collapsed);
        dlg.OnCommand(D::IDC_TOGGLE, BN_CLICKED);
        dlg.GetWindowRect(&expanded);
        EXPECT_TRUE(part->IsWindowVisible());
        EXPECT_TRUE(dlg.GetDlgItem(D::IDC_X)->IsWindowEnabled());
        EXPECT_GT(expanded.Width(), collapsed.Width());
        EXPECT_EQ(platform::LoadResourceString(D::IDS_COLLAPSE), dlg.GetDlgItemText(D::IDC_TOGGLE));

        ChooseElement(dlg, "Kr");
        // The typed numbers are fine here, so the one message expected is about the cell.
        dlg.OnCommand(IDOK, BN_CLICKED);
        EXPECT_EQ(std::vector<UINT> {D::IDS_MSG_NO_CELL_MATRIX}, boxes.ShownIds());
        EXPECT_EQ(0, KryptonCount());
        EXPECT_EQ(0, dlg.m_bInserted);
    });
    dlg.DoModal();
    // The toggle clicked in the driver set this, and closing the dialog must not reset it.
    EXPECT_EQ(1, dlg.m_bExpanded) << "the size is kept for the next opening";
}

} // namespace building_test

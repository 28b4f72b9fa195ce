// Drag rules and numeric orientation of the viewing controller.
#include "DialogTestSupport.h"
#include "VeltWD/KesView.h"
#include "VeltWD/ViewGridDlg.h"
#include "VeltGC/RendererObj.h"
#include "VeltWD/ViewingDlg.h"
#include "VeltGC/GlView.h"
#include "VeltGC/Renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace velt::gc;
using namespace velt::wd;
using namespace wd_test;

namespace {

// Compares the 16 matrix entries, the shift and the scale within 1e-9, because the two views are
// reached through different calls and can differ by rounding. The text in what goes into the
// failure messages to name the case.
void ExpectSameView(const GlView& a, const GlView& b, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.GetRotMatrix()[i], b.GetRotMatrix()[i], 1e-9) << what << " rotation " << i;
    double ax, ay, az, bx, by, bz;
    a.GetShift(ax, ay, az);
    b.GetShift(bx, by, bz);
    EXPECT_NEAR(ax, bx, 1e-9) << what;
    EXPECT_NEAR(ay, by, 1e-9) << what;
    EXPECT_NEAR(az, bz, 1e-9) << what;
    EXPECT_NEAR(a.GetScale(), b.GetScale(), 1e-9) << what;
}

} // namespace

TEST(ViewingTest, DragRulesTurnMoveAndScaleTheMainView)
{
    // Client area 400 x 200, projection area 30 x 15.
    const struct {
        const char* what;
        int mode, dx, dy;
        // The expected return value; false goes with an empty expected function, which leaves a
        // fresh view as it is.
        bool changes;
        std::function<void(GlView&)> expected;
    } cases[] = {
        {"up a quarter turns by -90", VIEW_ROTATE_H, 0, 50, true, [](GlView& v) { v.RotateH(-90); }},
        {"full height is one turn back", VIEW_ROTATE_H, 0, 200, true, [](GlView& v) { v.RotateH(-360); }},
        {"sideways in mode 0 is nothing", VIEW_ROTATE_H, 40, 0, false, [](GlView&) {}},
        {"right a quarter turns V by 90", VIEW_ROTATE_V, 100, 0, true, [](GlView& v) { v.RotateV(90); }},
        {"depth turn", VIEW_ROTATE_D, 0, -100, true, [](GlView& v) { v.RotateD(180); }},
        {"diagonal free turn", VIEW_ROTATE_F, 400, 200, true,
         [](GlView& v) { v.Rotate(360 * std::sqrt(2.0), -200, 400, 0); }},
        {"free turn without motion", VIEW_ROTATE_F, 0, 0, false, [](GlView&) {}},
        {"whole width shifts by the area width", VIEW_MOVE_H, 400, 0, true, [](GlView& v) { v.TranslateH(30); }},
        {"half height shifts up", VIEW_MOVE_V, 0, 100, true, [](GlView& v) { v.TranslateV(7.5); }},
        {"depth shift", VIEW_MOVE_D, 0, -100, true, [](GlView& v) { v.TranslateD(-7.5); }},
        {"free shift", VIEW_MOVE_F, 100, 100, true, [](GlView& v) { v.Translate(7.5, 7.5, 0); }},
        {"up half the height doubles", VIEW_SCALE, 0, 100, true, [](GlView& v) { v.Scale(2); }},
        {"down half the height halves", VIEW_SCALE, 0, -100, true, [](GlView& v) { v.Scale(0.5); }},
        {"select mode does nothing", VIEW_SELECT, 30, 30, false, [](GlView&) {}},
    };
    // Both views start fresh, so only the drag can make them differ. A dx of 100 is a quarter of
    // the 400 width: 90 degrees for a turn, 30 / 4 = 7.5 for a shift. Positive dy means up, and
    // half of the 200 height gives a factor of 2. The free turn of (400, 200) covers one full
    // width and one full height, so its angle is 360 times the root of 1 + 1, about the axis
    // (-200, 400, 0), which is perpendicular to the drag.
    for (const auto& c : cases) {
        GlView dragged, expected;
        EXPECT_EQ(c.changes, velt::wd::ApplyDragRule(dragged, c.mode, c.dx, c.dy, 400, 200, 30, 15)) << c.what;
        c.expected(expected);
        ExpectSameView(dragged, expected, c.what);
    }
}

TEST(ViewingTest, ApplyOfTypedAnglesEqualsResetThenTop)
{
    CKesView view;
    CViewingDlg* viewing = view.GetViewing();
    GlView* main = view.GetRenderer()->GetView(0, 0);
    // Start from a turned and scaled view: Apply has to replace this state, since anything left of
    // it would fail the comparison with reset and top below.
    main->RotateV(33);
    main->Scale(3);
    viewing->m_angleH = 90;
    viewing->m_angleV = viewing->m_angleD = 0;
    viewing->m_shiftH = viewing->m_shiftV = viewing->m_shiftD = 0;
    viewing->m_scale = 1;
    viewing->OnApply();
    // A copy, because main points at the live view that the next calls change.
    GlView applied = *main;

    // This turn must vanish in the reset; otherwise it would still be in the view compared at the
    // end.
    main->RotateD(12);
    viewing->OnReset();
    EXPECT_EQ(1, viewing->m_scale);
    viewing->OnTop();
    ExpectSameView(applied, *main, "apply against reset and top");
    EXPECT_NEAR(90, viewing->m_angleH, 1e-9);
}

TEST(ViewingTest, ChangingTheModeEndsADrag)
{
    CKesView view;
    CViewingDlg* viewing = view.GetViewing();
    EXPECT_EQ(VIEW_SELECT, viewing->GetViewMode());
    // The drag begins in a turning mode; picking Scale while it runs must both end the drag and
    // set the new mode.
    view.RotateH();
    viewing->BeginViewing(10, 10);
    EXPECT_EQ(1, viewing->IsViewing());
    view.Scale();
    EXPECT_EQ(0, viewing->IsViewing());
    EXPECT_EQ(VIEW_SCALE, viewing->GetViewMode());
}

TEST_F(DialogTest, GridDialogStoresOnOkAndLeavesTheSettingsOnCancel)
{
    RendererObj settings;
    settings.SetHGrid(2.5);
    // Run blocks while the dialog is open, so the driver does the user's part from inside it. Both
    // runs make the same edits and differ only in the button, which ties the stored result to OK
    // alone.
    auto driveWith = [&](UINT button) {
        platform::ui::SetModalDriver([button](CWnd& w) {
            EXPECT_EQ("2.5", std::string(w.GetDlgItemText(velt::wd::CViewGridDlg::IDC_HSPACING).str()));
            w.CheckDlgButton(velt::wd::CViewGridDlg::IDC_VGRID, 1);
            w.SetDlgItemText(velt::wd::CViewGridDlg::IDC_VSPACING, "0.5");
            Click(w, button);
        });
    };
    driveWith(IDCANCEL);
    EXPECT_FALSE(velt::wd::CViewGridDlg::Run(settings));
    EXPECT_EQ(0, settings.IsVGridLinesEnabled());
    EXPECT_EQ(1.0, settings.GetVGrid());
    driveWith(IDOK);
    EXPECT_TRUE(velt::wd::CViewGridDlg::Run(settings));
    EXPECT_EQ(1, settings.IsVGridLinesEnabled());
    EXPECT_EQ(0.5, settings.GetVGrid());
    // This field was never edited, so it shows that 2.5 survives the trip through the control's
    // text.
    EXPECT_EQ(2.5, settings.GetHGrid());
    platform::ui::SetModalDriver(nullptr);
}

TEST_F(DialogTest, ViewingDialogShowsAndAppliesTypedValues)
{
    CKesView view;
    CViewingDlg* dlg = view.GetViewing();
    view.OnUpdate(); // the window exists, hidden
    ASSERT_NE(nullptr, dlg->GetWidget());
    QWidget* first = dlg->GetWidget();
    EXPECT_FALSE(dlg->IsWindowVisible());
    dlg->Show();
    view.OnUpdate();
    EXPECT_EQ(first, dlg->GetWidget()); // made once
    EXPECT_TRUE(dlg->IsWindowVisible());

    // Typed values go to the view on Apply.
    dlg->SetDlgItemText(CViewingDlg::IDC_ANGLE_V, "30");
    dlg->SetDlgItemText(CViewingDlg::IDC_SCALE, "2");
    Click(*dlg, CViewingDlg::IDC_APPLY);
    GlView expected;
    expected.RotateV(30);
    expected.Scale(2);
    ExpectSameView(expected, *view.GetRenderer()->GetView(0, 0), "typed");
    // A preset shows the new angles in the controls.
    Click(*dlg, CViewingDlg::IDC_RESET);
    // Reset has to overwrite the typed 30 in the control, not just turn the view.
    EXPECT_EQ("0", dlg->GetDlgItemText(CViewingDlg::IDC_ANGLE_V));
    Click(*dlg, CViewingDlg::IDC_LEFT);
    EXPECT_EQ("90", dlg->GetDlgItemText(CViewingDlg::IDC_ANGLE_V));
    // Text that is not a number is refused and changes nothing.
    dlg->SetDlgItemText(CViewingDlg::IDC_SCALE, "big");
    Click(*dlg, CViewingDlg::IDC_APPLY);
    // One box with string id 0; the earlier Apply, Reset and Left clicks added none to the list.
    EXPECT_EQ(std::vector<UINT> {0}, boxes.ShownIds());
    // The skeleton box sets the drag flag; Close hides.
    dlg->CheckDlgButton(CViewingDlg::IDC_SKELETON, BST_CHECKED);
    Click(*dlg, CViewingDlg::IDC_SKELETON);
    EXPECT_EQ(0, dlg->m_skeleton);
    Click(*dlg, CViewingDlg::IDC_CLOSE);
    EXPECT_FALSE(dlg->IsWindowVisible());
}

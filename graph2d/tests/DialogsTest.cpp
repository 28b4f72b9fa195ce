// The graph tool dialogs driven by control id and posted mouse events;
// the graduation dialogs, the numeric edit check and the list control.
#include "ViewFixture.h"

#include "Velt2D/DrawCommentDlg.h"
#include "Velt2D/EraseCommentDlg.h"
#include "Velt2D/ErrorEdit.h"
#include "Velt2D/GraduateDlg.h"
#include "Velt2D/InquirePointDlg.h"
#include "Velt2D/InquireStatisticsDlg.h"
#include "Velt2D/ListCtrlEx.h"
#include "Velt2D/Viewing2dDlg.h"
#include "platform/ui/DialogTemplate.h"

#include <QAbstractItemView>
#include <QSlider>
#include <QTreeWidget>

using namespace velt::g2d;
using namespace g2dtest;

namespace {

enum : UINT { kListDialog = 92001, kEditDialog = 92002, kControl = 1000 };

const bool templates = [] {
    using platform::ui::Ctl;
    platform::ui::RegisterDialogTemplate({kListDialog, "", false, {{{kControl, Ctl::ListCtrl}}}});
    platform::ui::RegisterDialogTemplate({kEditDialog, "", false, {{{kControl, Ctl::Edit}}}});
    return true;
}();

void Press(CWnd& dialog, UINT id)
{
    auto* button = dialog.GetDlgItemAs<CButton>(id);
    ASSERT_NE(nullptr, button) << "button " << id;
    button->Click();
}

} // namespace

TEST_F(ViewTest, StatisticsOverAPickedRangeEitherWay)
{
    CInquireStatisticsDlg& stats = *view.GetInquireStatisticsDlg();
    stats.Show();
    for (const auto& ends : {std::pair {3, 0}, std::pair {0, 3}}) {
        SCOPED_TRACE(ends.first);
        Click(kPoints[ends.first]);
        Click(kPoints[ends.second]);
        Press(stats, CGraphToolDlg::IDC_PICK);
        EXPECT_EQ("4.000000e+00", stats.GetDlgItemText(CInquireStatisticsDlg::IDC_MAX).str());
        EXPECT_EQ("1.000000e+00", stats.GetDlgItemText(CInquireStatisticsDlg::IDC_MIN).str());
        EXPECT_EQ("2.500000e+00", stats.GetDlgItemText(CInquireStatisticsDlg::IDC_MEAN).str());
        EXPECT_EQ("1.118034e+00", stats.GetDlgItemText(CInquireStatisticsDlg::IDC_DEVIATION).str());
        EXPECT_EQ("1.666667e-01", stats.GetDlgItemText(CInquireStatisticsDlg::IDC_DIFFUSION).str());
        EXPECT_EQ(0, view.IsWaiting());
    }
    EXPECT_EQ("0.000000e+00", stats.m_firstX.str());
    EXPECT_EQ("3.000000e+00", stats.m_secondX.str());

    // One vertex twice: no spread and no slope.
    Click(kPoints[2]);
    Click(kPoints[2]);
    stats.OnPickpoint();
    EXPECT_EQ("3.000000e+00", stats.m_mean.str());
    EXPECT_EQ("0.000000e+00", stats.m_deviation.str());
    EXPECT_EQ("0.000000e+00", stats.m_diffusion.str());

    // A click beside the curve waits on; a right press after the first
    // point ends with the first x emptied.
    Click(QPoint(200, 280));
    Click(kPoints[1]);
    Click(QPoint(100, 100), Qt::RightButton);
    stats.OnPickpoint();
    EXPECT_EQ("", stats.m_firstX.str());
    EXPECT_EQ("", stats.GetDlgItemText(CInquireStatisticsDlg::IDC_FIRST_X).str());
    EXPECT_EQ("0.000000e+00", stats.m_diffusion.str()) << "the coefficient keeps its value";
}

TEST_F(ViewTest, PointReadoutFormats)
{
    struct Case {
        GcGraphConfig::TYPE type;
        int histType;
        QPoint click;
        const char *x, *y;
    };
    const Case cases[] = {
        {GcGraphConfig::GRAPH, 0, kPoints[1] + QPoint(1, 1), "1.000000e+00", "2.000000e+00"},
        // On histograms the click lands inside the bar of the point.
        {GcGraphConfig::HIST_ON, 1, QPoint(100, 230), "0.0000", "1.0000"},
        {GcGraphConfig::HIST_ON, 0, QPoint(100, 230), "0", "1"},
    };
    CInquirePointDlg& point = *view.GetInquirePointDlg();
    point.Update();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        GcGraphConfig& config = graphs.Config();
        config.type = c.type;
        config.histType = c.histType;
        // Several points in a row, until a right press.
        Click(kPoints[3]);
        Click(c.click);
        Click(QPoint(5, 5), Qt::RightButton);
        Press(point, CGraphToolDlg::IDC_PICK);
        EXPECT_EQ(c.x, point.GetDlgItemText(CInquirePointDlg::IDC_X).str());
        EXPECT_EQ(c.y, point.GetDlgItemText(CInquirePointDlg::IDC_Y).str());
    }
    // Without a configuration nothing waits.
    view.GetRenderer()->deleteGraph();
    point.OnPickpoint();
    EXPECT_EQ(0, view.IsWaiting());
}

TEST_F(ViewTest, ZoomToAClickedRectangleAndBack)
{
    CViewing2dDlg& zoom = *view.GetViewing2dDlg();
    zoom.Update();
    Renderer& r = *view.GetRenderer();
    // A right press in either phase zooms nowhere; so do corners that meet.
    Click(QPoint(100, 100), Qt::RightButton);
    zoom.OnZoom();
    Click(QPoint(100, 100));
    Click(QPoint(190, 240), Qt::RightButton);
    zoom.OnZoom();
    Click(QPoint(100, 100));
    Click(QPoint(100, 100));
    zoom.OnZoom();
    EXPECT_FLOAT_EQ(1, r.getZoomX());
    EXPECT_FLOAT_EQ(1, r.getZoomY());

    Click(QPoint(100, 100));
    Post(QEvent::MouseMove, QPoint(150, 200));
    Click(QPoint(190, 240));
    Press(zoom, CViewing2dDlg::IDC_ZOOM);
    EXPECT_FLOAT_EQ(260.0f / 90, r.getZoomX());
    EXPECT_FLOAT_EQ(225.0f / 140, r.getZoomY());
    Press(zoom, CViewing2dDlg::IDC_UNZOOM);
    EXPECT_FLOAT_EQ(1, r.getZoomX());
    EXPECT_FLOAT_EQ(1, r.getZoomY());
}

TEST_F(ViewTest, CommentsArePlacedListedAndErased)
{
    CDrawCommentDlg& draw = *view.GetDrawCommentDlg();
    CEraseCommentDlg& erase = *view.GetEraseCommentDlg();
    draw.Show();
    EXPECT_EQ(-11, draw.m_font.lfHeight);
    EXPECT_EQ(RGB(0, 255, 0), draw.m_color);
    const auto& placed = view.GetRenderer()->getComments()->comments();

    draw.SetDlgItemText(CDrawCommentDlg::IDC_TEXT, "melting");
    Post(QEvent::MouseMove, QPoint(20, 20));
    Click(QPoint(40, 60));
    Press(draw, CDrawCommentDlg::IDC_APPLY);
    ASSERT_EQ(1u, placed.size());
    EXPECT_EQ(CPoint(40, 60), placed.front().pos);
    EXPECT_EQ(CString("melting"), placed.front().text);

    draw.SetDlgItemText(CDrawCommentDlg::IDC_TEXT, "not placed");
    Click(QPoint(80, 80), Qt::RightButton);
    draw.OnApply();
    EXPECT_EQ(1u, placed.size());

    // The text field takes at most 60 characters.
    draw.SetDlgItemText(CDrawCommentDlg::IDC_TEXT, std::string(61, 'x').c_str());
    Click(QPoint(40, 100));
    draw.OnApply();
    ASSERT_EQ(2u, placed.size());
    EXPECT_EQ(60, placed.back().text.GetLength());

    ASSERT_EQ(2, erase.m_list.GetCount());
    CString listed;
    erase.m_list.GetText(0, listed);
    EXPECT_EQ(placed.front().numbered, listed);
    erase.m_list.SetSel(0, TRUE);
    Press(erase, CGraphToolDlg::IDC_APPLY);
    ASSERT_EQ(1u, placed.size());
    EXPECT_EQ(60, placed.front().text.GetLength()) << "the one not chosen stays";
    ASSERT_EQ(1, erase.m_list.GetCount());
    erase.m_list.GetText(0, listed);
    EXPECT_EQ(placed.front().numbered, listed);

    Press(draw, CGraphToolDlg::IDC_CLOSE);
    EXPECT_FALSE(draw.IsWindowVisible());
    EXPECT_NE(nullptr, draw.GetWidget()) << "closing hides the dialog";
}

TEST_F(ViewTest, ClosingTheViewEndsAToolCleanly)
{
    CInquireStatisticsDlg& stats = *view.GetInquireStatisticsDlg();
    stats.Update();
    Click(kPoints[1]);
    QMetaObject::invokeMethod(
        qApp, [this]() { view.GetWidget()->close(); }, Qt::QueuedConnection);
    stats.OnPickpoint();
    EXPECT_EQ("", stats.m_firstX.str()) << "ended before the second point";
    EXPECT_EQ(0, view.IsWaiting());

    // The window destroyed while the zoom waits for its second corner.
    view.GetWidget()->show();
    Click(QPoint(100, 100));
    QMetaObject::invokeMethod(
        qApp, [this]() { delete view.GetWidget(); }, Qt::QueuedConnection);
    view.GetViewing2dDlg()->OnZoom();
    EXPECT_EQ(nullptr, view.GetWidget());
    EXPECT_FLOAT_EQ(1, view.GetRenderer()->getZoomX());
}

TEST_F(ViewTest, GraduationDialogChecksTheStep)
{
    for (const char* step : {"0", "-1", "abc"}) {
        SCOPED_TRACE(step);
        boxes.Clear();
        CGraduateDlg dlg;
        bool open = false;
        const INT_PTR result = Run(dlg, [&]() {
            dlg.SetDlgItemText(CGraduateDlg::IDC_STEP, step);
            Press(dlg, IDOK);
            open = dlg.IsWindowVisible();
        });
        EXPECT_TRUE(open) << "the dialog stays open";
        EXPECT_EQ(IDCANCEL, result);
        ASSERT_EQ(1u, boxes.Shown().size());
        EXPECT_EQ(CString("Input a value more than 0.000000e+00"), boxes.Shown()[0].text);
    }
    CGraduateDlg dlg;
    dlg.m_small = 3;
    EXPECT_EQ(IDOK, Run(dlg, [&]() {
                  EXPECT_FALSE(dlg.GetDlgItem(CGraduateDlg::IDC_STEP)->IsWindowEnabled()) << "automatic graduation";
                  EXPECT_FALSE(dlg.GetDlgItem(CGraduateDlg::IDC_MIN)->IsWindowEnabled()) << "automatic range";
                  EXPECT_EQ(3, dlg.m_slider.GetPos());
                  EXPECT_EQ("3", dlg.GetDlgItemText(CGraduateDlg::IDC_SMALL).str());
                  qobject_cast<QSlider*>(dlg.m_slider.GetWidget())->setValue(7);
                  EXPECT_EQ("7", dlg.GetDlgItemText(CGraduateDlg::IDC_SMALL).str());
                  Press(dlg, CGraduateDlg::IDC_GRAD_MANUAL);
                  EXPECT_TRUE(dlg.GetDlgItem(CGraduateDlg::IDC_STEP)->IsWindowEnabled());
                  dlg.SetDlgItemText(CGraduateDlg::IDC_STEP, "2.5");
                  Press(dlg, IDOK);
              }));
    EXPECT_EQ(2.5, dlg.m_largeStep);
    EXPECT_EQ(7u, dlg.m_small);
    EXPECT_EQ(1, dlg.m_gradMode);
}

TEST_F(ViewTest, GraduationDialogWithTheMaximumOnly)
{
    for (int maxOnly : {0, 1}) {
        CGraduateDlg dlg;
        dlg.m_maxOnly = maxOnly;
        Run(dlg, [&]() {
            Press(dlg, CGraduateDlg::IDC_RANGE_MANUAL);
            EXPECT_TRUE(dlg.GetDlgItem(CGraduateDlg::IDC_MAX)->IsWindowEnabled());
            EXPECT_EQ(!maxOnly, dlg.GetDlgItem(CGraduateDlg::IDC_MIN)->IsWindowEnabled()) << maxOnly;
            Press(dlg, CGraduateDlg::IDC_RANGE_AUTO);
            EXPECT_FALSE(dlg.GetDlgItem(CGraduateDlg::IDC_MAX)->IsWindowEnabled());
        });
    }
}

TEST_F(ViewTest, ErrorEditChecks)
{
    struct Case {
        const char* text;
        int (*check)(const CErrorEdit&);
        int passes;
        const char* message;
    };
    const Case cases[] = {
        {"5", [](const CErrorEdit& e) { return e.MoreEqual(5); }, 1, ""},
        {"5", [](const CErrorEdit& e) { return e.MoreThan(5); }, 0, "Input a value more than 5"},
        {"4", [](const CErrorEdit& e) { return e.MoreEqual(5); }, 0, "Input a value more than or equal to 5"},
        {"2.5", [](const CErrorEdit& e) { return e.LessEqual(2.5); }, 1, ""},
        {"3", [](const CErrorEdit& e) { return e.LessThan(2.5); }, 0, "Input a value less than 2.500000e+00"},
        {"7", [](const CErrorEdit& e) { return e.LessEqual(6); }, 0, "Input a value less than or equal to 6"},
        {"-2", [](const CErrorEdit& e) { return e.LessThan(-1); }, 1, ""},
        {"1e-3", [](const CErrorEdit& e) { return e.MoreEqual(0.01); }, 0,
         "Input a value more than or equal to 1.000000e-02"},
        {"x", [](const CErrorEdit& e) { return e.MoreThan(0.0); }, 0, "Input a value more than 0.000000e+00"},
        {"9", [](const CErrorEdit& e) { return e.LessThan(10); }, 1, ""},
    };
    CDialog dialog(kEditDialog);
    ASSERT_TRUE(dialog.Create(kEditDialog, nullptr));
    dialog.ShowWindow(SW_SHOW);
    CErrorEdit edit(dialog.GetDlgItemAs<CEdit>(kControl));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        boxes.Clear();
        dialog.SetDlgItemText(kControl, c.text);
        EXPECT_EQ(c.passes, c.check(edit));
        ASSERT_EQ(c.passes ? 0u : 1u, boxes.Shown().size());
        if (!c.passes) {
            EXPECT_EQ(CString(c.message), boxes.Shown()[0].text);
            int first = -1, last = -1;
            edit.GetCEdit()->GetSel(first, last);
            EXPECT_EQ(0, first);
            EXPECT_EQ(static_cast<int>(std::strlen(c.text)), last) << "the text is selected";
        }
    }
}

TEST_F(ViewTest, ListControlWithCheckBoxesAndWholeRows)
{
    // The wrapper outlives the dialog it is bound to.
    CListCtrlEx list;
    CDialog dialog(kListDialog);
    ASSERT_TRUE(dialog.Create(kListDialog, nullptr));
    dialog.BindControl(kControl, list);
    list.InsertColumn(0, "File");
    list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    for (const char* name : {"a.sim", "b.sim", "c.sim"})
        list.InsertItem(list.GetItemCount(), name);
    EXPECT_EQ(-1, list.GetCurSel());
    EXPECT_EQ(2, list.SetCurSel(2));
    EXPECT_EQ(1, list.SetCurSel(1));
    EXPECT_EQ(1, list.GetCurSel()) << "the first selected row";
    EXPECT_EQ(-1, list.SetCurSel(3));
    EXPECT_TRUE(list.SetCheck(0, TRUE));
    EXPECT_TRUE(list.GetCheck(0));
    EXPECT_FALSE(list.GetCheck(1));
    auto* tree = qobject_cast<QTreeWidget*>(list.GetWidget());
    ASSERT_NE(nullptr, tree);
    EXPECT_EQ(QAbstractItemView::SelectRows, tree->selectionBehavior());
}

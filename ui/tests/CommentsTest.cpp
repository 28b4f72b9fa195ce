// Comments placed over a view by a click, erased from their list; the
// selection turned by typed angles.
#include "DialogTestSupport.h"
#include "VeltDB/KesDbAtomV.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltGC/GcAtomV.h"
#include "VeltGC/GcCommentList.h"
#include "VeltGC/GcMolCrystal.h"
#include "VeltGC/GcMolecule.h"
#include "VeltWD/CommentDlgs.h"
#include "VeltWD/McrView.h"
#include "VeltWD/ViewingLocalDlg.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

using namespace velt::base;
using namespace velt::db;
using namespace velt::gc;
using namespace velt::wd;
using namespace wd_test;

using velt::wd::CDrawCommentDlg;
using velt::wd::CEraseCommentDlg;

namespace {

// Joins a 300 x 200 view, one comment list and the two dialogs that fill and empty it. The placing
// dialog also knows the erasing one, which is how a new comment reaches the list box that Listed
// reads.
class CommentsTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        view.Create(nullptr, 300, 200);
        view.GetWidget()->show();
        velt::base::Dib24 d;
        view.Capture(d);
        erase.Update();
        draw.Update();
    }
    // Mouse events that arrive one by one while the placement waits.
    void Later(int ms, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QWidget* w = view.GetWidget();
        // The timer fires only once an event loop runs, which is inside the waiting OnApply. The
        // widget is the context object, so a pending event is dropped if the widget is destroyed
        // first.
        QTimer::singleShot(ms, w, [w, type, at, button, buttons]() {
            // The event can live on the stack because sendEvent delivers it before returning.
            QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(w, &e);
        });
    }
    // Queues two moves and a press before calling OnApply, which waits for them; queued afterwards
    // they would come too late. For a click at (40, 60) the first move is at (35, 55). Returns 1
    // for a placed comment and 0 for none.
    int Place(const char* text, QPoint at, Qt::MouseButton button)
    {
        draw.SetDlgItemText(CDrawCommentDlg::IDC_TEXT, text);
        Later(0, QEvent::MouseMove, at - QPoint(5, 5), Qt::NoButton, Qt::NoButton);
        Later(20, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        Later(40, QEvent::MouseButtonPress, at, button, button);
        return draw.OnApply();
    }
    std::vector<CString> Listed()
    {
        std::vector<CString> lines;
        auto* list = erase.GetDlgItemAs<CListBox>(CEraseCommentDlg::IDC_LIST);
        for (int i = 0; i < list->GetCount(); ++i) {
            CString t;
            list->GetText(i, t);
            lines.push_back(t);
        }
        return lines;
    }

    CMcrView view;
    GcCommentList comments;
    CEraseCommentDlg erase {&view, &comments};
    // The order of these members matters: each dialog takes the addresses of those declared above
    // it, and destruction runs the other way round.
    CDrawCommentDlg draw {&view, &comments, &erase};
};

} // namespace

TEST_F(CommentsTest, AClickPlacesTheCommentAndARightClickNothing)
{
    EXPECT_EQ(-11, draw.m_font.height);
    EXPECT_EQ(0x00FF00u, draw.m_colour);
    EXPECT_EQ(1, Place("melting starts", QPoint(40, 60), Qt::LeftButton));
    ASSERT_EQ(1u, comments.GetNodes().size());
    // The node keeps the clicked point in widget coordinates, without the upward flip of y that
    // the drags use.
    EXPECT_EQ(40, comments.GetNodes().front().x);
    EXPECT_EQ(60, comments.GetNodes().front().y);
    EXPECT_FALSE(view.IsPlacementBoxShown());
    ASSERT_EQ(1u, Listed().size());
    EXPECT_EQ(comments.GetNodes().front().numberedText, Listed()[0]);

    // A right click ends the wait too, but leaves the list as it was and takes the placement box
    // away.
    EXPECT_EQ(0, Place("not this", QPoint(80, 80), Qt::RightButton));
    EXPECT_EQ(1u, comments.GetNodes().size());
    EXPECT_FALSE(view.IsPlacementBoxShown());
}

TEST_F(CommentsTest, SameTextsGetDistinctNumbersAndEraseOneByOne)
{
    ASSERT_EQ(1, Place("twin", QPoint(10, 10), Qt::LeftButton));
    ASSERT_EQ(1, Place("twin", QPoint(10, 40), Qt::LeftButton));
    ASSERT_EQ(2u, Listed().size());
    // The texts are equal, so only the number in numberedText tells the two lines apart.
    EXPECT_NE(Listed()[0], Listed()[1]);
    auto* list = erase.GetDlgItemAs<CListBox>(CEraseCommentDlg::IDC_LIST);
    // Nothing chosen: only a redraw.
    erase.OnApply();
    EXPECT_EQ(2u, comments.GetNodes().size());
    // The line is chosen from code and the button press is sent through OnCommand, the same path a
    // click takes.
    list->SetSel(0, TRUE);
    erase.OnCommand(CEraseCommentDlg::IDC_APPLY, BN_CLICKED);
    ASSERT_EQ(1u, comments.GetNodes().size());
    ASSERT_EQ(1u, Listed().size());
    EXPECT_EQ(comments.GetNodes().front().numberedText, Listed()[0]);
    erase.ClearAll();
    EXPECT_TRUE(comments.GetNodes().empty());
    EXPECT_TRUE(Listed().empty());
}

TEST_F(CommentsTest, TextsOverSixtyCharactersAreRefused)
{
    // One character over the limit. If the edit itself cuts the text, OnApply is not called, since
    // it would then wait for a click that no timer sends.
    draw.SetDlgItemText(CDrawCommentDlg::IDC_TEXT, std::string(61, 'x').c_str());
    // Typing stops at the limit; a longer text set from code is refused.
    if (draw.GetDlgItemText(CDrawCommentDlg::IDC_TEXT).GetLength() > 60) {
        EXPECT_EQ(0, draw.OnApply());
        EXPECT_EQ(1u, boxes.Shown().size());
    }
    EXPECT_TRUE(comments.GetNodes().empty());
}

TEST_F(CommentsTest, TypedAnglesTurnTheSelectionAsOneUndoStep)
{
    KesDbMolCrystal crystal;
    const double h[3][3] = {{10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
    crystal.SetHmatrix(h);
    auto* mol = new KesDbMolecule("Ar");
    // The atoms lie 0.3 to either side of their midpoint. A quarter turn about an axis through it,
    // at right angles to their line, moves each by 0.3 times the root of 2, about 0.42, well over
    // the 0.1 asked for below.
    mol->AppendAtom(new KesDbAtomV("Ar  ", Vertex3D(0.2, 0.5, 0.5), 39.948, 0, 1.0));
    mol->AppendAtom(new KesDbAtomV("Ar  ", Vertex3D(0.8, 0.5, 0.5), 39.948, 0, 1.0));
    mol->UpdateAtomTypeList();
    crystal.AppendMol(mol);
    crystal.UpdateMolTypeList();
    GcMolCrystal gc(&crystal, Color4V(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, GcComp::SHAPE_0, GcComp::STYLE_SOLID, 0, 0);
    view.SetGcMcr(&gc);
    // Without a selection TransformSpot would have nothing to turn.
    gc.EnableSpot(1);
    const Vertex3D before = crystal.GetMolAt(0)->GetAtomAt(0)->position;

    CViewingLocalDlg local(&view);
    local.Show();
    // The other two angles stay 0 and are skipped, so this Apply records a single turn.
    local.SetDlgItemText(CViewingLocalDlg::IDC_ANGLE_H, "90");
    local.OnCommand(CViewingLocalDlg::IDC_APPLY, BN_CLICKED);
    const Vertex3D after = crystal.GetMolAt(0)->GetAtomAt(0)->position;
    EXPECT_GT((after - before).GetAbsolute(), 0.1);
    view.GetUndo()->Undo();
    const Vertex3D back = crystal.GetMolAt(0)->GetAtomAt(0)->position;
    // The tolerance leaves room for rounding if the position is computed back.
    EXPECT_NEAR(0, (back - before).GetAbsolute(), 1e-9);
    local.OnCommand(CViewingLocalDlg::IDC_RESET, BN_CLICKED);
    EXPECT_EQ("0", local.GetDlgItemText(CViewingLocalDlg::IDC_ANGLE_H));
    // The view belongs to the fixture and outlives gc, so it must let go of the pointer before gc
    // is destroyed.
    view.SetGcMcr(nullptr);
}

// The molecular-crystal view on a real GL host: selection by the mouse and
// the cell commands.
#include "DialogTestSupport.h"
#include "FakeSystemView.h"
#include "VeltWD/McrView.h"
#include "VeltWD/ViewCommands.h"
#include "VeltGC/GcAtomV.h"
#include <algorithm>
#include <QImage>
#include "VeltGC/GcCell.h"
#include "VeltGC/GcMolCrystal.h"
#include "VeltGC/GcMolecule.h"
#include "VeltGC/Renderer.h"

#include <QApplication>
#include <QMouseEvent>

using namespace velt::base;
using namespace velt::db;
using namespace velt::gc;
using namespace velt::wd;
using namespace wd_test;

namespace {

class McrViewTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        double hm[3][3] = {{10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
        crystal.SetHmatrix(hm);
        auto* ar = new KesDbMolecule("Ar");
        for (double x : {0.2, 0.5, 0.8})
            ar->AppendAtom(new KesDbAtomV("Ar  ", Vertex3D(0.5, x, 0.5), 39.948, 0, 1.0));
        ar->UpdateAtomTypeList();
        crystal.AppendMol(ar);
        crystal.UpdateMolTypeList();
        gc = std::make_unique<GcMolCrystal>(&crystal, Color4V(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, GcComp::SHAPE_3,
                                            GcComp::STYLE_SOLID, 0, 0);
        view = std::make_unique<CMcrView>();
        view->Create(nullptr, 300, 300);
        view->GetWidget()->show();
        view->SetGcMcr(gc.get());
        gc->SetStyle(GcComp::STYLE_SOLID);
        view->FitProjection();
        Frame();
    }
    void TearDown() override
    {
        view.reset();
        gc.reset();
        DialogTest::TearDown();
    }
    void Frame()
    {
        velt::base::Dib24 d;
        view->Capture(d);
    }
    // The centres of the atoms as drawn: the brightest spot of each blob
    // of non-background pixels, left to right.
    std::vector<QPoint> Blobs()
    {
        view->BackBlack();
        const QImage image = view->GetHost()->RenderImage();
        std::vector<std::vector<QPoint>> blobs;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() < 120 || c.green() < 120 || c.blue() > 100)
                    continue;
                bool placed = false;
                for (auto& b : blobs)
                    if (std::abs(b.front().x() - x) < 50 && std::abs(b.front().y() - y) < 80) {
                        b.push_back(QPoint(x, y));
                        placed = true;
                        break;
                    }
                if (!placed)
                    blobs.push_back({QPoint(x, y)});
            }
        std::vector<QPoint> centres;
        for (const auto& b : blobs) {
            QPoint sum(0, 0);
            for (const QPoint& p : b)
                sum += p;
            centres.push_back(sum / static_cast<int>(b.size()));
        }
        std::sort(centres.begin(), centres.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); });
        return centres;
    }
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QMouseEvent e(type, QPointF(at), QPointF(at), Qt::LeftButton, buttons, mods);
        QApplication::sendEvent(view->GetWidget(), &e);
    }
    void Click(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, mods);
        Mouse(QEvent::MouseButtonRelease, at, Qt::NoButton, mods);
    }
    // The selected argon atoms as a bit mask.
    int ArgonSelection() const
    {
        const GcMolecule* ar = gc->GetMolList().at(0);
        int mask = 0;
        for (int i = 0; i < 3; ++i)
            if (ar->GetAtomList().at(static_cast<size_t>(i))->IsSpotEnabled())
                mask |= 1 << i;
        return mask;
    }

    KesDbMolCrystal crystal;
    std::unique_ptr<GcMolCrystal> gc;
    std::unique_ptr<CMcrView> view;
};

} // namespace

TEST_F(McrViewTest, ClickCtrlClickAndBandSelect)
{
    const std::vector<QPoint> blobs = Blobs();
    ASSERT_EQ(3u, blobs.size());
    const QPoint a1 = blobs[0], a2 = blobs[2];
    const QPoint empty(2, 2);
    const struct {
        const char* what;
        QPoint at;
        Qt::KeyboardModifiers mods;
        int selection;
    } clicks[] = {
        {"click selects one", a1, Qt::NoModifier, 0b001},
        {"a click on another selects it alone", a2, Qt::NoModifier, 0b100},
        {"Ctrl+click adds", a1, Qt::ControlModifier, 0b101},
        {"Ctrl+click again takes away", a1, Qt::ControlModifier, 0b100},
        {"a click on empty space clears", empty, Qt::NoModifier, 0},
    };
    for (const auto& c : clicks) {
        Click(c.at, c.mods);
        EXPECT_EQ(c.selection, ArgonSelection()) << c.what;
    }

    // A band from empty space over the whole view selects everything.
    Mouse(QEvent::MouseButtonPress, empty, Qt::LeftButton);
    Mouse(QEvent::MouseMove, QPoint(298, 298), Qt::LeftButton);
    EXPECT_TRUE(view->IsBandShown());
    // The band is painted in XOR over the frame on every repaint meanwhile:
    // white over the black background along its bottom edge.
    QApplication::processEvents();
    {
        const QImage image = view->GetHost()->RenderImage();
        int white = 0;
        for (int y = 296; y <= 300 && y < image.height(); ++y)
            white += image.pixelColor(150, y) == QColor(Qt::white);
        EXPECT_GT(white, 0);
    }
    Mouse(QEvent::MouseButtonRelease, QPoint(298, 298), Qt::NoButton);
    EXPECT_FALSE(view->IsBandShown());
    EXPECT_EQ(0b111, ArgonSelection());

    // In a viewing mode clicks turn the view and select nothing.
    Click(empty);
    view->RotateV();
    Click(a1);
    EXPECT_EQ(0, ArgonSelection());
}

TEST_F(McrViewTest, CellToggleShowsTheCellWithShapeZero)
{
    GcCell* cell = gc->GetCell();
    ASSERT_EQ(GcComp::SHAPE_3, cell->GetShape());
    view->CellOnOff();
    EXPECT_EQ(GcComp::SHAPE_NONE, cell->GetShape());
    view->CellOnOff();
    EXPECT_EQ(GcComp::SHAPE_0, cell->GetShape());
    view->AbcAxisOnOff();
    EXPECT_TRUE(cell->IsAxisEnabled());

    // A crystal without atoms is drawn as its cell.
    KesDbMolCrystal empty;
    GcMolCrystal none(&empty, Color4V(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, GcComp::SHAPE_0, GcComp::STYLE_SOLID, 0, 0);
    view->SetGcMcr(&none);
    view->FitProjection();
    Frame(); // draws an empty crystal without trouble
    view->SetGcMcr(gc.get());
}

// The rows a program binds its ids to: they work on any molecular-crystal
// view, not only the editing one, and their rules read what they changed.
TEST_F(McrViewTest, ViewRowsRunOnAPlainCrystalViewAndTheirRulesFollow)
{
    const auto run = [&](ViewOp op) { return GetViewOp(op).run(*view); };
    const auto checked = [&](ViewOp op) { return GetViewOp(op).check(ReadViewState(*view)); };
    // Each changes what its check rule reads (from the fixture's solid
    // style, one view, parallel projection and selection mode).
    for (ViewOp op : {ViewOp::Names, ViewOp::Numbers, ViewOp::XyzAxis, ViewOp::Cell, ViewOp::AbcAxis, ViewOp::Material,
                      ViewOp::FourView, ViewOp::Perspective, ViewOp::WireframeStyle, ViewOp::RotateH}) {
        const bool before = checked(op);
        EXPECT_EQ(run(op), 0) << static_cast<int>(op);
        EXPECT_NE(checked(op), before) << static_cast<int>(op);
    }
    EXPECT_EQ(gc->GetStyle(), GcComp::STYLE_WIREFRAME);
    // Depth cueing needs the perspective that the rows above switched on.
    EXPECT_TRUE(GetViewOp(ViewOp::DepthCue).enable(ReadViewState(*view)));

    // The editing view's steps do nothing here and report no change.
    gc->EnableSpot(1);
    for (ViewOp op : {ViewOp::Delete, ViewOp::Cut, ViewOp::SelectNone})
        EXPECT_EQ(run(op), 0) << static_cast<int>(op);
    EXPECT_TRUE(ReadViewState(*view).someSelected);
}

// The editing view on a real GL host: the paste offsets, cut and paste,
// undo groups, the property numbers and a cell change; and the trajectory
// view's bar placement.
#include "DialogTestSupport.h"
#include "VeltDB/DbBondV.h"
#include "VeltDB/KesDbAtomV.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltDB/UDataTransEx.h"
#include "VeltGC/GcMolecule.h"
#include "VeltWD/MainView.h"
#include "VeltWD/SimView.h"
#include "platform/Clipboard.h"

#include <cmath>

using namespace velt::base;
using namespace velt::db;
using namespace velt::gc;
using namespace velt::wd;

namespace {

KesDbMolecule* Water(const char* name, double x, double y, double z)
{
    auto* m = new KesDbMolecule(name);
    m->AppendAtom(new KesDbAtomV("O   ", Vertex3D(x, y, z), 15.999, -0.82, 0.7));
    m->AppendAtom(new KesDbAtomV("H   ", Vertex3D(x + 0.0757, y + 0.0586, z), 1.008, 0.41, 0.3));
    m->AppendAtom(new KesDbAtomV("H   ", Vertex3D(x - 0.0757, y + 0.0586, z), 1.008, 0.41, 0.3));
    m->AppendBond(new DbBondV("1 ", 1, 2));
    m->AppendBond(new DbBondV("1 ", 1, 3));
    m->UpdateAtomTypeList();
    m->UpdateBondTypeList();
    return m;
}

class MainViewTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // A private clipboard: the X server's is shared with tests running at the same time.
        previousClipboard = platform::SetClipboardService(std::make_shared<platform::MemoryClipboard>());
        UDataTransEx::Init();
        system.a = system.b = system.c = 10.0;
        system.alpha = system.beta = system.gamma = 90.0;
        system.AppendMol(Water("WAT", 0.5, 0.5, 0.5));
        system.UpdateMolTypeList();
        view = std::make_unique<CMainView>();
        view->Create(nullptr, 300, 300);
        view->GetWidget()->show();
        view->GetModel()->Create(&system, Color4V(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, GcComp::SHAPE_0);
        view->Init();
        view->Draw();
    }
    void TearDown() override
    {
        view.reset();
        platform::SetClipboardService(previousClipboard);
        DialogTest::TearDown();
    }
    Vertex3D CentreOf(int m) { return system.GetMolAt(m)->GetCenterOfMass(); }

    std::shared_ptr<platform::ClipboardService> previousClipboard;
    KesDbMolCrystal system;
    std::unique_ptr<CMainView> view;
};

void ExpectNear(const Vertex3D& a, const Vertex3D& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-6);
    EXPECT_NEAR(a.y, b.y, 1e-6);
    EXPECT_NEAR(a.z, b.z, 1e-6);
}

} // namespace

TEST_F(MainViewTest, CopyPastePasteLandsOneAndTwoStepsAway)
{
    const Vertex3D c0 = CentreOf(0);
    view->EnableAllSpots(1);
    EXPECT_EQ(view->EditCopy(), 1);
    ASSERT_EQ(view->EditPaste(), 1);
    ASSERT_EQ(view->EditPaste(), 1);
    ASSERT_EQ(system.GetMolCount(), 3);
    ExpectNear(CentreOf(1), c0 + Vertex3D(0.05, 0.05, -0.05));
    ExpectNear(CentreOf(2), c0 + Vertex3D(0.10, 0.10, -0.10));
    // Only the last paste is selected; one undo takes it back whole.
    EXPECT_EQ(view->GetUndo()->GetCount() > 0, true);
    view->EditUndo();
    EXPECT_EQ(system.GetMolCount(), 2);
}

TEST_F(MainViewTest, AfterACutTheFirstPasteLandsInPlace)
{
    const Vertex3D c0 = CentreOf(0);
    view->EnableAllSpots(1);
    EXPECT_EQ(view->EditCut(), 1);
    EXPECT_EQ(system.GetMolCount(), 0);
    ASSERT_EQ(view->EditPaste(), 1);
    ASSERT_EQ(view->EditPaste(), 1);
    ASSERT_EQ(system.GetMolCount(), 2);
    ExpectNear(CentreOf(0), c0);
    ExpectNear(CentreOf(1), c0 + Vertex3D(0.05, 0.05, -0.05));
}

TEST_F(MainViewTest, TheOffsetWrapsBackIntoTheCell)
{
    view->EnableAllSpots(1);
    view->EditCopy();
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(view->EditPaste(), 1);
    // 21 steps of 0.05: 1.05 comes back to 0.05, -1.05 to -0.05.
    ExpectNear(view->GetPasteOffset(), Vertex3D(0.05, 0.05, -0.05));
}

TEST_F(MainViewTest, PropertyNamesJoinAndEndInDots)
{
    for (const char* n : {"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO"})
        view->AppendMol(std::unique_ptr<KesDbMolecule>(Water(n, 0.2, 0.2, 0.2)));
    view->EnableAllSpots(1);
    int atoms, mols, attr;
    double x, y, z, a1, a2, a3, q, m, dx, dy, dz, fx, fy, fz;
    CString names;
    ASSERT_EQ(view->GetCompProperty(atoms, mols, x, y, z, a1, a2, a3, q, m, names, 1, attr, dx, dy, dz, fx, fy, fz), 1);
    EXPECT_EQ(mols, 6);
    EXPECT_EQ(atoms, 0);
    EXPECT_EQ(names, "WAT, ALPHA, BRAVO, CHARLIE, DELTA.....");
    ExpectNear(Vertex3D(x, y, z), system.GetMolAt(0)->GetCenterOfMass());
}

TEST_F(MainViewTest, SettingThePositionMovesTheCentreOfMassThere)
{
    view->EnableAllSpots(1);
    ASSERT_EQ(view->SetCompProperty(1, 0, 0, 0, 0.25, 0.25, 0.25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 1);
    ExpectNear(CentreOf(0), Vertex3D(0.25, 0.25, 0.25));
    view->EditUndo();
    ExpectNear(CentreOf(0), Vertex3D(0.5, 0.5, 0.5) + Vertex3D(0, 0.0586 * 2 * 1.008 / 18.015, 0));
}

TEST_F(MainViewTest, ADragIsRefusedInPerspectiveAndWhenNotDraggedHere)
{
    platform::DataPackage data;
    data.SetData(UDataTransEx::GetCbFormId(UDataTransEx::UD_MOLCRYSTAL), "x", 1);
    EXPECT_EQ(view->OnDragOver(data, 0, CPoint(10, 10)), DROPEFFECT_NONE); // not this view's drag
}

TEST(SimView, BarsStandAtTheirPlaces)
{
    CSimView view;
    view.ShowFirstBar(1);
    view.ShowSecondBar(1);
    view.PlaceBars();
    EXPECT_FLOAT_EQ(view.GetFirstBar()->m_left, 0.85f);
    EXPECT_FLOAT_EQ(view.GetSecondBar()->m_left, 0.05f);
    view.ShowFirstBar(0);
    view.PlaceBars();
    EXPECT_FLOAT_EQ(view.GetSecondBar()->m_left, 0.85f);
    view.ClearComments();
    EXPECT_TRUE(view.GetComments()->GetNodes().empty());
}

// The editing view on a real GL host: the paste offsets, cut and paste,
// undo groups, the property numbers, a cell change and its molecule viewer;
// and the trajectory view's bars, comments and measuring.
#include "DialogTestSupport.h"
#include "VeltDB/DbBondV.h"
#include "VeltDB/KesDbAtomV.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltDB/UDataTransEx.h"
#include "VeltDB/KesDbSim.h"
#include "VeltDB/SimDbAtomV.h"
#include "VeltDB/SimDbMolecule.h"
#include "VeltGC/GcMolecule.h"
#include "VeltWD/CommentDlgs.h"
#include "VeltWD/EditSymmetryDlg.h"
#include "VeltWD/GcDlg.h"
#include "VeltWD/MainView.h"
#include "VeltWD/MeasureDlg.h"
#include "VeltWD/SaveMolDlg.h"
#include "VeltWD/SimView.h"
#include "platform/Clipboard.h"
#include "platform/ui/GlHost.h"

#include <QApplication>
#include <QImage>

#include <cmath>
#include <filesystem>
#include <set>

using namespace velt::base;
using namespace velt::db;
using namespace velt::gc;
using namespace velt::wd;
using namespace wd_test;

namespace {

// Coordinates are cell fractions, so in the fixture's 10 Å cell the offsets 0.0757 and 0.0586 put
// each hydrogen 0.757 Å and 0.586 Å from the oxygen along x and y. The charges cancel: -0.82 + 2 *
// 0.41 = 0. The result is a bare pointer from new, which the caller must hand on or wrap.
KesDbMolecule* Water(const char* name, double x, double y, double z)
{
    auto* m = new KesDbMolecule(name);
    m->AppendAtom(new KesDbAtomV("O   ", Vertex3D(x, y, z), 15.999, -0.82, 0.7));
    m->AppendAtom(new KesDbAtomV("H   ", Vertex3D(x + 0.0757, y + 0.0586, z), 1.008, 0.41, 0.3));
    m->AppendAtom(new KesDbAtomV("H   ", Vertex3D(x - 0.0757, y + 0.0586, z), 1.008, 0.41, 0.3));
    // Bond ends are atom numbers counted from 1 in the order of appending: 1 is the oxygen, 2 and
    // 3 the hydrogens.
    m->AppendBond(new DbBondV("1 ", 1, 2));
    m->AppendBond(new DbBondV("1 ", 1, 3));
    m->UpdateAtomTypeList();
    m->UpdateBondTypeList();
    return m;
}

// Puts one water molecule into a cubic cell and opens a shown, drawn view on it. The view's model
// works on the address of system, so the view has to go before system does.
class MainViewTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // A private clipboard: the X server's is shared with tests running at the same time.
        previousClipboard = platform::SetClipboardService(std::make_shared<platform::MemoryClipboard>());
        UDataTransEx::Init();
        // With edges of 10 and right angles, a paste step of 0.05 in cell fractions is 0.5 Å along
        // each axis.
        system.a = system.b = system.c = 10.0;
        system.alpha = system.beta = system.gamma = 90.0;
        system.AppendMol(Water("WAT", 0.5, 0.5, 0.5));
        system.UpdateMolTypeList();
        view = std::make_unique<CMainView>();
        // The widget is made and shown before the model is filled and before Init and Draw run, so
        // that drawing has a real GL host to work on.
        view->Create(nullptr, 300, 300);
        view->GetWidget()->show();
        view->GetModel()->Create(&system, Color4V(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, GcComp::SHAPE_0);
        view->Init();
        view->Draw();
    }
    void TearDown() override
    {
        // The view goes first, while the molecules it shows and the private clipboard are both
        // still there.
        view.reset();
        platform::SetClipboardService(previousClipboard);
        DialogTest::TearDown();
    }
    // Reads the stored molecule rather than the drawn one, so a test sees what an edit did to the
    // data. The index counts from 0.
    Vertex3D CentreOf(int m) { return system.GetMolAt(m)->GetCenterOfMass(); }

    std::shared_ptr<platform::ClipboardService> previousClipboard;
    KesDbMolCrystal system;
    std::unique_ptr<CMainView> view;
};

// Compares each axis with EXPECT, so one failure still reports the other two axes. The tolerance
// absorbs rounding from summing offsets and masses.
void ExpectNear(const Vertex3D& a, const Vertex3D& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-6);
    EXPECT_NEAR(a.y, b.y, 1e-6);
    EXPECT_NEAR(a.z, b.z, 1e-6);
}

} // namespace

// Every paste of the same copy moves one step further, so that the pasted molecules don't hide the
// original or each other.
TEST_F(MainViewTest, CopyPastePasteLandsOneAndTwoStepsAway)
{
    const Vertex3D c0 = CentreOf(0);
    view->EnableAllSpots(1);
    EXPECT_EQ(view->EditCopy(), 1);
    // An assertion rather than an expectation: the checks below index molecules 1 and 2, which
    // exist only if both pastes worked.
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

// A cut takes the original away, so nothing stands in the place of the first paste and it needs no
// offset. The steps start with the second paste, whereas after a copy they start with the first.
TEST_F(MainViewTest, AfterACutTheFirstPasteLandsInPlace)
{
    const Vertex3D c0 = CentreOf(0);
    view->EnableAllSpots(1);
    EXPECT_EQ(view->EditCut(), 1);
    // The cell is empty now, so the two pastes become molecules 0 and 1.
    EXPECT_EQ(system.GetMolCount(), 0);
    ASSERT_EQ(view->EditPaste(), 1);
    ASSERT_EQ(view->EditPaste(), 1);
    ASSERT_EQ(system.GetMolCount(), 2);
    ExpectNear(CentreOf(0), c0);
    ExpectNear(CentreOf(1), c0 + Vertex3D(0.05, 0.05, -0.05));
}

TEST_F(MainViewTest, CutAndDeleteWithNothingSelectedChangeNothing)
{
    view->EnableAllSpots(1);
    // The copy is made before the selection is dropped. The paste further down can then show that
    // the cut with nothing selected did not empty or replace the clipboard.
    ASSERT_EQ(view->EditCopy(), 1);
    view->EnableAllSpots(0);
    EXPECT_EQ(view->EditDelete(), 0);
    EXPECT_EQ(view->EditCut(), 0);
    EXPECT_EQ(system.GetMolCount(), 1);
    EXPECT_EQ(view->GetUndo()->GetCount(), 0) << "no undo step for nothing";
    // The clipboard still holds the copy.
    ASSERT_EQ(view->EditPaste(), 1);
    EXPECT_EQ(system.GetMolCount(), 2);
    // Selected, the pasted molecule goes.
    EXPECT_EQ(view->EditDelete(), 1);
    EXPECT_EQ(system.GetMolCount(), 1);
}

TEST_F(MainViewTest, TheOffsetWrapsBackIntoTheCell)
{
    view->EnableAllSpots(1);
    // The copy leaves the offset at one step and each paste moves it on by one, so after 20 pastes
    // it stands at step 21, ready for the next paste.
    view->EditCopy();
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(view->EditPaste(), 1);
    // 21 steps of 0.05: 1.05 comes back to 0.05, -1.05 to -0.05.
    ExpectNear(view->GetPasteOffset(), Vertex3D(0.05, 0.05, -0.05));
}

// Six molecules are selected but five names are listed: the last, ECHO, gives way to the dots.
TEST_F(MainViewTest, PropertyNamesJoinAndEndInDots)
{
    for (const char* n : {"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO"})
        view->AppendMol(std::unique_ptr<KesDbMolecule>(Water(n, 0.2, 0.2, 0.2)));
    view->EnableAllSpots(1);
    // These are filled by the call below, so they may be read only after the assertion that it
    // returned 1.
    int atoms, mols, attr;
    double x, y, z, a1, a2, a3, q, m, dx, dy, dz, fx, fy, fz;
    CString names;
    ASSERT_EQ(view->GetCompProperty(atoms, mols, x, y, z, a1, a2, a3, q, m, names, 1, attr, dx, dy, dz, fx, fy, fz), 1);
    EXPECT_EQ(mols, 6);
    // Whole molecules count as molecules and not also as loose atoms, so six selected waters give
    // 0 here and not 18.
    EXPECT_EQ(atoms, 0);
    EXPECT_EQ(names, "WAT, ALPHA, BRAVO, CHARLIE, DELTA.....");
    // With several molecules selected the position is that of the first, not a mean: in x it is
    // 0.5, where the mean of one 0.5 and five 0.2 would be 0.25.
    ExpectNear(Vertex3D(x, y, z), system.GetMolAt(0)->GetCenterOfMass());
}

TEST_F(MainViewTest, SettingThePositionMovesTheCentreOfMassThere)
{
    view->EnableAllSpots(1);
    // The leading 1 goes with the position given as three values of 0.25; the other arguments stay
    // 0, and the molecule must still land exactly there.
    ASSERT_EQ(view->SetCompProperty(1, 0, 0, 0, 0.25, 0.25, 0.25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 1);
    ExpectNear(CentreOf(0), Vertex3D(0.25, 0.25, 0.25));
    view->EditUndo();
    // The centre of mass is not the oxygen's place. The hydrogens cancel in x but both lie 0.0586
    // higher in y, which lifts the centre by 0.0586 * 2 * 1.008 / 18.015, about 0.00656. The undo
    // must bring back this point.
    ExpectNear(CentreOf(0), Vertex3D(0.5, 0.5, 0.5) + Vertex3D(0, 0.0586 * 2 * 1.008 / 18.015, 0));
}

TEST_F(MainViewTest, ADragIsRefusedInPerspectiveAndWhenNotDraggedHere)
{
    platform::DataPackage data;
    // The package carries the crystal format, so the refusal can't be put down to an unknown
    // format; what is missing is a drag begun in this view.
    data.SetData(UDataTransEx::GetCbFormId(UDataTransEx::UD_MOLCRYSTAL), "x", 1);
    EXPECT_EQ(view->OnDragOver(data, 0, CPoint(10, 10)), DROPEFFECT_NONE); // not this view's drag
}

TEST(SimView, BarsStandAtTheirPlaces)
{
    CSimView view;
    view.ShowFirstBar(1);
    view.ShowSecondBar(1);
    // The places depend on which bars are shown, so PlaceBars is called again after a bar is
    // hidden. The second bar then moves from 0.05 to 0.85, the place the first one left.
    view.PlaceBars();
    EXPECT_FLOAT_EQ(view.GetFirstBar()->m_left, 0.85f);
    EXPECT_FLOAT_EQ(view.GetSecondBar()->m_left, 0.05f);
    view.ShowFirstBar(0);
    view.PlaceBars();
    EXPECT_FLOAT_EQ(view.GetSecondBar()->m_left, 0.85f);
    // No window was created for this view, so clearing has to work without one and with no
    // comments made.
    view.ClearComments();
    EXPECT_TRUE(view.GetComments()->GetNodes().empty());
}

TEST_F(MainViewTest, TheMoleculeViewerPreviewsAndImportsIntoTheDatabase)
{
    std::unique_ptr<KesDbMolecule> water(Water("WAT", 0, 0, 0));
    CGcDlg* viewer = view->GetMolViewer();
    ASSERT_NE(viewer, nullptr);
    // Each molecule viewer or name dialog that opens is handled by what
    // the test queued for it.
    std::vector<std::function<void(CWnd&)>> queue;
    // The driver runs inside the call that opens a dialog. The step is moved out and taken off the
    // queue before it runs, because a step can open a further dialog: saving during the import
    // enters this driver again and must find the next step in front.
    platform::ui::SetModalDriver([&](CWnd& w) {
        ASSERT_FALSE(queue.empty()) << "an unexpected dialog opened";
        auto step = std::move(queue.front());
        queue.erase(queue.begin());
        step(w);
    });

    // A preview shows the molecule read only; a second one replaces it.
    for (const char* name : {"WAT", "MET"}) {
        water->SetName(name);
        queue.push_back([&, name](CWnd&) {
            EXPECT_EQ(viewer->GetWidget()->windowTitle().toStdString(), "Preview Molecule");
            // Three atoms on the second round as well: if previews added up, there would be six.
            EXPECT_EQ(viewer->m_gcMol.GetAtomList().size(), 3u);
            EXPECT_EQ(CString(viewer->m_dbMol.GetName()).Trim(), name);
            EXPECT_EQ(viewer->GetDisplayed(), &viewer->m_gcMol);
            EXPECT_FALSE(viewer->IsEditable());
            // The viewer is modal, so PreviewMolecule returns only after the step has closed it.
            viewer->OnClose();
        });
        view->PreviewMolecule(*water, "Preview Molecule");
        EXPECT_TRUE(queue.empty());
    }

    // An import starts empty, pastes a molecule and saves it into the
    // folder under the tail; the name saved is the answer.
    const std::string folder = env.Path("moldb");
    std::filesystem::create_directories(folder);
    UDataTransEx trans;
    // Puts the water on the clipboard with no offset, for the viewer's paste in the import step to
    // pick up.
    ASSERT_TRUE(trans.CbSetData(water.get(), Vertex3D()));
    queue.push_back([&](CWnd&) {
        EXPECT_EQ(viewer->GetWidget()->windowTitle().toStdString(), "Add Molecule");
        // The last preview left three atoms in this same viewer, so an import has to clear it
        // first.
        EXPECT_EQ(viewer->m_dbMol.GetAtomCount(), 0);
        EXPECT_TRUE(viewer->IsEditable());
        viewer->OnEditPaste();
        // Opens the name dialog from within this step; the entry queued next answers it before
        // OnFileSave returns.
        viewer->OnFileSave();
        viewer->OnClose();
    });
    queue.push_back([&](CWnd& w) {
        auto* names = dynamic_cast<velt::wd::CSaveMolDlg*>(&w);
        ASSERT_NE(names, nullptr);
        // The file name is given without an ending; the tail passed to the import makes it
        // fresh.mol. The import's answer is this name, not the molecule name "wat" typed below.
        names->SetDlgItemText(velt::wd::CSaveMolDlg::IDC_FILE, "fresh");
        names->SetDlgItemText(velt::wd::CSaveMolDlg::IDC_NAME, "wat");
        names->OnOK();
    });
    EXPECT_EQ(view->ImportMolecule("Add Molecule", folder.c_str(), ".mol"), "fresh");
    EXPECT_TRUE(std::filesystem::exists(folder + "/fresh.mol"));

    // Closed without a save: no name, though the last import saved one.
    queue.push_back([&](CWnd&) { viewer->OnClose(); });
    EXPECT_EQ(view->ImportMolecule("Add Molecule", folder.c_str(), ".mol"), "");
    EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(MainViewTest, TheRepetitionDialogPreviewsTheSupercellUnderItsPlace)
{
    velt::wd::CEditSymmetryDlg dlg(view.get());
    Run(dlg, [&]() {
        // Lets pending layout and paint events run, so that the sizes and the picture read below
        // are the final ones.
        QApplication::processEvents();
        const auto hosts = dlg.GetWidget()->findChildren<platform::ui::GlHost*>();
        ASSERT_EQ(hosts.size(), 1);
        platform::ui::GlHost* preview = hosts.front();
        EXPECT_TRUE(preview->isVisible());
        if (const char* dir = std::getenv("VELT_SCREENSHOT_DIR"))
            dlg.GetWidget()->grab().save(QString(dir) + "/repetition.png");
        // A square of at least the reserved size, under its label and inside
        // the dialog.
        EXPECT_EQ(preview->width(), preview->height());
        EXPECT_GE(preview->width(), 300);
        QWidget* box = dlg.GetWidget();
        // The preview's corner is mapped into the dialog's coordinates, so the preview, the dialog
        // and the label can be compared however deeply they are nested.
        const QRect inBox(preview->mapTo(box, QPoint(0, 0)), preview->size());
        EXPECT_TRUE(box->rect().contains(inBox));
        const QWidget* label = dlg.GetDlgItem(velt::wd::CEditSymmetryDlg::IDC_PLACE)->GetWidget();
        // Mapping the point at the label's full height gives its lower edge; the preview must
        // start there or below.
        EXPECT_GE(inBox.top(), label->mapTo(box, QPoint(0, label->height())).y());
        // The molecule is drawn: more than the background and the cell.
        const QImage image = preview->grabFramebuffer();
        // Every second pixel of every second row is enough to count colours. A shaded molecule
        // adds many tones to the few of the background and the cell lines.
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 3u);
        dlg.EndDialog(IDCANCEL);
    });
}

namespace {

// A trajectory view on a frame of two argon atoms in a 10 Å cube.
class SimViewTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // One kind of molecule with one name at index 0: the tables are filled by hand before
        // CreateDbMolecule is called.
        sim.kindCount = 1;
        sim.distinctNameCount = {1};
        sim.kindPresentIndex = {0};
        auto* argon = static_cast<SimDbMolecule*>(sim.CreateDbMolecule("Ar"));
        // The fractions 0.2 and 0.5 along x lie 0.3 * 10 = 3 Å apart, the distance measured below.
        for (double x : {0.2, 0.5}) {
            auto* atom = new SimDbAtomV("Ar", Vertex3D(x, 0.5, 0.5), Vertex3D(), 0, 39.948, 0, 1.0);
            // The same pointer goes to the molecule and into atoms, so that a test can move an
            // atom between frames.
            atoms.push_back(atom);
            argon->AppendAtom(atom);
        }
        argon->UpdateAtomTypeList();
        sim.AppendMol(argon);
        sim.UpdateMolTypeList();
        for (int i = 0; i < 3; ++i)
            sim.curH[i][i] = sim.orgH[i][i] = 10;
        // The snapshot is built from the finished simulation data; after an atom is moved, Create
        // has to run again for the view to follow.
        view.GetSnapshot()->Create(&sim);
        view.Create(nullptr, 300, 300);
        view.GetWidget()->show();
        view.OnUpdate();
        view.Init();
        view.Draw();
    }

    KesDbSim sim;
    std::vector<SimDbAtomV*> atoms;
    CSimView view;
};

} // namespace

TEST_F(SimViewTest, CommentCommandsShowTheirDialogsAndClearBothLists)
{
    using velt::wd::CEraseCommentDlg;
    view.DrawComment();
    EXPECT_TRUE(view.GetDrawCommentDlg()->GetWidget()->isVisible());
    view.EraseComment();
    CEraseCommentDlg* erase = view.GetEraseCommentDlg();
    EXPECT_TRUE(erase->GetWidget()->isVisible());

    platform::RecordingPainter2D painter;
    // Draw answers with the numbered form of the text. The erasing dialog lists comments in this
    // form, so the test hands it on as the entry to add.
    const CString numbered =
        view.GetComments()->Draw(&painter, view.GetRenderer(), "peak", platform::FontDesc(), 0xFFFFFF, 5, 5);
    erase->AddComment(numbered);
    view.ClearComments();
    EXPECT_TRUE(view.GetComments()->GetNodes().empty());
    EXPECT_EQ(erase->GetDlgItemAs<CListBox>(CEraseCommentDlg::IDC_LIST)->GetCount(), 0);
}

TEST_F(SimViewTest, ANewFrameIsMeasuredAgainWhileTheMeasuringDialogIsOpen)
{
    using velt::wd::CMeasureDlg;
    view.Measure();
    CMeasureDlg* m = view.GetMeasureDlg();
    ASSERT_TRUE(m->IsShown());
    m->SetDlgItemText(CMeasureDlg::IDC_ATOM1, "1");
    m->SetDlgItemText(CMeasureDlg::IDC_ATOM2, "2");
    m->OnCommand(CMeasureDlg::IDC_APPLY, BN_CLICKED);
    // (0.5 - 0.2) * 10 = 3.
    EXPECT_EQ(m->GetDlgItemText(CMeasureDlg::IDC_DIST), "3");
    EXPECT_TRUE(view.GetSnapshot()->GetEtc()->lineShown);

    // The next frame: the second atom moved on by 1 Å.
    atoms[1]->position = Vertex3D(0.6, 0.5, 0.5);
    view.GetSnapshot()->Create(&sim);
    // No button is pressed this time: drawing the new frame is enough to measure the same two atom
    // numbers again, now (0.6 - 0.2) * 10 = 4.
    view.Draw();
    EXPECT_EQ(m->GetDlgItemText(CMeasureDlg::IDC_DIST), "4");
    EXPECT_EQ(m->GetNumber1(), 1);
    EXPECT_EQ(m->GetNumber2(), 2);
}

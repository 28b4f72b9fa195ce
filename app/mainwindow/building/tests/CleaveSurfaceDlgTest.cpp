// The cleaving dialog on a main view: the slab it draws after every redraw,
// the close box, the confirmation before a build, the boundary options and
// the Euler-angle dialog.
#include "VeltBuildingDialogs/CChangeAnglesDlg.h"
#include "VeltBuildingDialogs/CCleaveSurfaceDlg.h"

#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltGC/GcMolCrystal.h"
#include "VeltGC/KesGcEtc.h"
#include "VeltWD/MainView.h"
#include "VeltWD/VeltWD.h"
#include "platform/Resources.h"
#include "platform/ui/Application.h"
#include "testing/TestEnvironment.h"

#include <QAbstractButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>

using velt::builddlg::CChangeAnglesDlg;
using velt::builddlg::CCleaveSurfaceDlg;
using velt::builddlg::CleaveSurfaceHost;
using velt::db::DbAtomV;
using velt::db::DbCell;
using velt::db::DbMolecule;

namespace cleave_dlg_test {

using D = CCleaveSurfaceDlg;

// A main view that draws the slab as the program's view does.
class CleaveView : public velt::wd::CMainView, public CleaveSurfaceHost {
public:
    // The view is the host of its own dialog, so data runs in a circle: a dialog command leads to
    // a redraw of the view, Draw lets the dialog work out its slab, and the slab lands in the
    // model's KesGcEtc, where the tests read it. The document is declared before the dialog, so
    // the dialog is built after it and destroyed before it.
    CleaveView() : dlg(this) { }
    velt::wd::CMainView& GetCleaveView() override { return *this; }
    velt::doc::CZepDoc* GetCleaveDocument() override { return &doc; }
    // Rebuilds the drawable from the document's system and draws it at once. The count lets a test
    // tell whether a build replaced the model.
    void RecreateModel() override
    {
        ++recreated;
        GetModel()->Create(&doc.GetSystem(), velt::gc::GcMolCrystal::GetConstCellColor(), 1.0f,
                           velt::gc::GcComp::SHAPE_0);
        Init();
        Draw();
    }
    void Draw() override
    {
        // The slab is computed before the base class draws, so the picture holds the slab of this
        // redraw and not of the one before.
        dlg.DrawPreview();
        velt::wd::CMainView::Draw();
    }
    // Looked up in the model at each call, so a test reads the current state after RecreateModel
    // too. It needs a model that has been created.
    velt::gc::KesGcEtc& Etc() { return *GetModel()->GetEtc(); }

    velt::doc::CZepDoc doc;
    CCleaveSurfaceDlg dlg;
    int recreated = 0;
};

// Gives each test a view with a small crystal, a model already drawn and an unmodified document.
// The dialog exists as an object from the start, but its window appears when a test calls
// ShowDialog.
class CleaveSurfaceDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.InstallShippedFiles();
        auto res = std::make_shared<platform::ResourceFile>();
        std::string error;
        ASSERT_TRUE(res->Load(std::string(VELT_SOURCE_LANG_DIR) + "/zep.lang", &error)) << error;
        // The strings are in place before the view and its dialog are built.
        platform::SetCurrentResources(res);
        ASSERT_TRUE(velt::wd::VwdStartup());
        view = std::make_unique<CleaveView>();
        ASSERT_TRUE(view->doc.OnNewDocument());
        // An fcc crystal of edge 4 Å: one molecule of four argon atoms.
        auto& system = view->doc.GetSystem();
        // The cast assigns the cell part of the system alone; the rest of the system object is
        // left as it was. Atom positions below are fractions of this cell, so 0.5 means 2 Å.
        static_cast<DbCell&>(system) = DbCell(4.0, 4.0, 4.0, 90.0, 90.0, 90.0);
        DbMolecule* m = system.CreateDbMolecule("Ar");
        for (auto [x, y, z] : {std::tuple {0.0, 0.0, 0.0}, {0.5, 0.5, 0.0}, {0.5, 0.0, 0.5}, {0.0, 0.5, 0.5}})
            m->AppendAtom(new DbAtomV("Ar  ", {x, y, z}, 39.948, 0.0, 1.0));
        m->UpdateAtomTypeList();
        system.AppendMol(m);
        view->doc.RebuildMolTypes(TRUE);
        // Cleared after the crystal is in, so that IsModified later speaks for the dialog's build
        // alone.
        view->doc.SetModifiedFlag(FALSE);
        view->RecreateModel();
        // The call above has already counted one, and the tests count from zero.
        view->recreated = 0;
    }
    void TearDown() override
    {
        // After a SetUp that stopped early there may be no view, and a test that never showed the
        // dialog may have no window.
        if (view && view->dlg.GetWidget())
            view->dlg.DestroyWindow();
        view.reset();
        // Drops the test's driver, whose lambda holds references to locals of a test body that has
        // ended.
        platform::ui::SetModalDriver(nullptr);
        velt::wd::VwdShutdown();
    }
    std::string Text(UINT id) const { return view->dlg.GetDlgItemText(id).GetString(); }
    // Enters a text as a user does who then leaves the edit. SetDlgItemText alone leaves out the
    // focus change, so tests use it to prepare several edits before one redraw.
    void Type(UINT id, const char* text)
    {
        view->dlg.SetDlgItemText(id, text);
        view->dlg.OnCommand(id, EN_KILLFOCUS);
    }

    bool app = platform::ui::EnsureApplication() != nullptr;
    testing_support::TempEnvironment env;
    testing_support::ScriptedMessageBoxes boxes;
    std::unique_ptr<CleaveView> view;
};

TEST_F(CleaveSurfaceDlgTest, AutomaticOriginAndNewCellAreShownAfterEveryRedraw)
{
    view->dlg.ShowDialog();
    EXPECT_TRUE(view->dlg.IsWindowVisible());
    ASSERT_EQ(view->Etc().planeShown, 1);
    EXPECT_EQ(Text(D::IDC_MILLER), "1 1 1");
    // For (1 1 1) in a cube of edge 4 Å the new a is a face diagonal, 4·√2 = 5.656854, and the new
    // c is the plane spacing, 4/√3 = 2.309401.
    EXPECT_EQ(Text(D::IDC_NEW_A), "5.656854");
    EXPECT_EQ(Text(D::IDC_NEW_C), "2.309401");
    EXPECT_EQ(Text(D::IDC_NEW_GAMMA), "60.000000");
    EXPECT_FALSE(view->dlg.GetDlgItem(D::IDC_ORIGIN_X)->IsWindowEnabled());

    // Whatever stands in the origin edits, a redraw shows the computed origin.
    for (const char* miller : {"1 1 1", "1,1,0"}) {
        view->dlg.SetDlgItemText(D::IDC_ORIGIN_X, "7");
        view->dlg.SetDlgItemText(D::IDC_ORIGIN_Z, "0.3");
        view->dlg.SetDlgItemText(D::IDC_SHIFT, "2");
        Type(D::IDC_MILLER, miller);
        EXPECT_EQ(Text(D::IDC_SHIFT), "0") << miller;
        EXPECT_EQ(Text(D::IDC_ORIGIN_Y), "0") << miller;
    }
    // These values belong to the last pass, (1 1 0), whose text also shows that commas separate
    // indices as well as spaces do.
    EXPECT_EQ(Text(D::IDC_ORIGIN_X), "1");
    EXPECT_EQ(Text(D::IDC_ORIGIN_Z), "0");
    EXPECT_EQ(Text(D::IDC_NEW_B), "4.000000");
    // The base parallelogram of (1 1 0) and its thickness reach the view.
    EXPECT_TRUE(view->Etc().planeCorner[0] == velt::base::Vertex3D(1, 0, 0));
    // In Å the shift is (-2, -2, 0), of length 2.828 = 4/√2, which is the spacing of the (1 1 0)
    // planes.
    EXPECT_TRUE(view->Etc().planeShift == velt::base::Vertex3D(-0.5, -0.5, 0));
    EXPECT_FLOAT_EQ(view->Etc().planeColor.a, 0.5f);

    // A text that makes no slab takes the slab out of the view; so does an
    // opacity the field check refuses.
    Type(D::IDC_MILLER, "111");
    EXPECT_EQ(view->Etc().planeShown, 0);
    Type(D::IDC_MILLER, "0 0 1");
    EXPECT_EQ(view->Etc().planeShown, 1);
    Type(D::IDC_OPACITY, "1.5");
    EXPECT_EQ(view->Etc().planeShown, 0);
    EXPECT_FALSE(boxes.Shown().empty()) << "the range message";
    Type(D::IDC_OPACITY, "0.25");
    EXPECT_EQ(view->Etc().planeShown, 1);
    EXPECT_FLOAT_EQ(view->Etc().planeColor.a, 0.25f);
}

// Every focus change redraws the view: a text that is not a number is said
// once, not at each later focus change or redraw; Preview says it again.
TEST_F(CleaveSurfaceDlgTest, ARefusedTextIsSaidOnceWhileFocusMoves)
{
    view->dlg.ShowDialog();
    Type(D::IDC_A_MULT, "two");
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(CString("Please enter a number."), boxes.Shown()[0].text);
    // The list includes the refused edit itself, so leaving it again with the same text must stay
    // silent as well.
    for (UINT id : {D::IDC_B_MULT, D::IDC_LAYERS, D::IDC_A_MULT, D::IDC_MILLER})
        view->dlg.OnCommand(id, EN_KILLFOCUS);
    view->dlg.Refresh();
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(view->Etc().planeShown, 0);
    // The record is not cleared in this test, so the counts add up: one for the first refusal, two
    // after Preview, three after the new wrong text.
    view->dlg.OnCommand(D::IDC_PREVIEW, BN_CLICKED);
    EXPECT_EQ(boxes.Shown().size(), 2u);
    // Mended, the slab is back; a new wrong text is said again.
    Type(D::IDC_A_MULT, "2");
    EXPECT_EQ(view->Etc().planeShown, 1);
    Type(D::IDC_LAYERS, "thick");
    EXPECT_EQ(boxes.Shown().size(), 3u);
}

TEST_F(CleaveSurfaceDlgTest, CloseBoxHidesTheSlabAndShowingAgainRestoresIt)
{
    view->dlg.ShowDialog();
    auto* given = dynamic_cast<QAbstractButton*>(view->dlg.GetDlgItem(D::IDC_GIVEN_ORIGIN)->GetWidget());
    ASSERT_NE(given, nullptr);
    // A click on the Qt button takes the same path as the user's, so the dialog itself enables the
    // origin edits.
    given->click();
    EXPECT_TRUE(view->dlg.GetDlgItem(D::IDC_ORIGIN_X)->IsWindowEnabled());
    view->dlg.SetDlgItemText(D::IDC_ORIGIN_X, "0.25");
    Type(D::IDC_MILLER, "0 0 1");
    ASSERT_EQ(view->Etc().planeShown, 1);
    // The typed x of 0.25 comes back as the x of the first corner, so the given origin was used.
    EXPECT_TRUE(view->Etc().planeCorner[0] == velt::base::Vertex3D(0.25, 0, 1));

    view->dlg.GetWidget()->close();
    EXPECT_FALSE(view->dlg.IsWindowVisible());
    EXPECT_EQ(view->dlg.IsShown(), 0);
    EXPECT_EQ(view->m_cleavePreview, 0);
    EXPECT_EQ(view->Etc().planeShown, 0) << "the slab leaves the view at once";
    // Draw calls DrawPreview even while the dialog is hidden, and that call must not bring the
    // slab back.
    view->Draw();
    EXPECT_EQ(view->Etc().planeShown, 0);

    // The same dialog object is shown again, so its texts and the choice of a given origin must
    // have outlived the close.
    view->dlg.ShowDialog();
    EXPECT_TRUE(view->dlg.IsWindowVisible());
    EXPECT_EQ(Text(D::IDC_MILLER), "0 0 1");
    EXPECT_EQ(Text(D::IDC_ORIGIN_X), "0.25");
    EXPECT_EQ(view->Etc().planeShown, 1);
    EXPECT_TRUE(view->Etc().planeCorner[0] == velt::base::Vertex3D(0.25, 0, 1));
}

TEST_F(CleaveSurfaceDlgTest, BuildAsksFirstAndOnlyYesReplacesTheSystem)
{
    view->dlg.ShowDialog();
    Type(D::IDC_A_MULT, "2");
    Type(D::IDC_B_MULT, "2");

    boxes.Answer(IDNO);
    view->dlg.OnCommand(IDOK, BN_CLICKED);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    // The view keeps the replaced system for Undo: the question says so.
    EXPECT_EQ(boxes.Shown()[0].text.Find("cannot be undone"), -1) << boxes.Shown()[0].text.GetString();
    EXPECT_NE(boxes.Shown()[0].text.Find("Undo"), -1) << boxes.Shown()[0].text.GetString();
    // After No the system, the modified flag and the model must be untouched, which the next four
    // checks cover.
    EXPECT_EQ(view->doc.GetSystem().GetAtomCount(), 4);
    EXPECT_EQ(view->doc.GetSystem().a, 4.0);
    EXPECT_FALSE(view->doc.IsModified());
    EXPECT_EQ(view->recreated, 0);

    boxes.Answer(IDYES);
    view->dlg.OnCommand(IDOK, BN_CLICKED);
    // The (1 1 1) cell has the volume of the cube and so holds 4 atoms; 2 × 2 of them make 16, and
    // a doubles from 5.656854 to 11.313708.
    EXPECT_EQ(view->doc.GetSystem().GetAtomCount(), 16);
    EXPECT_NEAR(view->doc.GetSystem().a, 11.313708, 1e-6);
    EXPECT_TRUE(view->doc.IsModified());
    EXPECT_EQ(view->recreated, 1);
    // The model must point at the system the document holds now, not at one that the build
    // replaced.
    EXPECT_EQ(view->GetModel()->GetDb(), &view->doc.GetSystem());
    // The dialog stays; its slab comes back at the next refresh.
    EXPECT_TRUE(view->dlg.IsWindowVisible());
    EXPECT_EQ(view->dlg.IsShown(), 1);
    EXPECT_EQ(view->Etc().planeShown, 0);
    view->dlg.Refresh();
    EXPECT_EQ(view->Etc().planeShown, 1);
}

// The preview viewer draws through OpenGL: the program's test of the
// cleaving command covers it.
TEST_F(CleaveSurfaceDlgTest, BoundaryOptionsCancelKeepsAndOkTakesTheFace)
{
    view->dlg.ShowDialog();
    auto& options = view->dlg.GetOptions();
    platform::ui::SetModalDriver([&](CWnd& window) {
        // Windows other than the options dialog pass through without an answer from this driver.
        if (&window != &options)
            return;
        options.CheckRadioButton(options.IDC_LOWER, options.IDC_UPPER, options.IDC_UPPER);
        options.OnCommand(IDCANCEL, BN_CLICKED);
    });
    view->dlg.OnCommand(D::IDC_OPTIONS, BN_CLICKED);
    // The upper face was checked before Cancel, so 0 shows that the choice was dropped.
    EXPECT_EQ(options.m_index, 0);
    platform::ui::SetModalDriver([&](CWnd& window) {
        if (&window != &options)
            return;
        options.CheckRadioButton(options.IDC_LOWER, options.IDC_UPPER, options.IDC_UPPER);
        options.OnCommand(IDOK, BN_CLICKED);
    });
    view->dlg.OnCommand(D::IDC_OPTIONS, BN_CLICKED);
    EXPECT_EQ(options.m_index, 1);
    EXPECT_EQ(options.m_lower, 1.0);
    EXPECT_EQ(options.m_upper, 0.0);
    // The next drawing cleaves with the upper face closed.
    view->dlg.Refresh();
    EXPECT_EQ(view->dlg.m_cleaver.m_boundary, 1);
}

TEST_F(CleaveSurfaceDlgTest, EulerAngleDialogShowsSixDecimalsAndTakesAnyNumber)
{
    CChangeAnglesDlg dlg;
    dlg.m_phi = 90.0;
    dlg.m_theta = 12.3456789;
    dlg.m_psi = -5.0;
    std::string shown[3];
    platform::ui::SetModalDriver([&](CWnd& window) {
        const UINT ids[3] = {CChangeAnglesDlg::IDC_PHI, CChangeAnglesDlg::IDC_THETA, CChangeAnglesDlg::IDC_PSI};
        // The texts are read before two of them are overwritten, so they show what the dialog
        // wrote from its members.
        for (int i = 0; i < 3; ++i)
            shown[i] = window.GetDlgItemText(ids[i]).GetString();
        window.SetDlgItemText(CChangeAnglesDlg::IDC_PHI, "-30");
        window.SetDlgItemText(CChangeAnglesDlg::IDC_THETA, "400.5");
        window.OnCommand(IDOK, BN_CLICKED);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(shown[0], "90.000000");
    EXPECT_EQ(shown[1], "12.345679");
    EXPECT_EQ(shown[2], "-5.000000");
    // No angle is wrapped into one turn: -30 stays negative and 400.5 stays above 360. The psi
    // edit was not touched and returns its own value.
    EXPECT_EQ(dlg.m_phi, -30.0);
    EXPECT_EQ(dlg.m_theta, 400.5);
    EXPECT_EQ(dlg.m_psi, -5.0);

    // Cancel leaves the fields as the caller wrote them.
    CChangeAnglesDlg cancelled;
    cancelled.m_phi = 1.0;
    platform::ui::SetModalDriver([&](CWnd& window) {
        window.SetDlgItemText(CChangeAnglesDlg::IDC_PHI, "2");
        window.OnCommand(IDCANCEL, BN_CLICKED);
    });
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(cancelled.m_phi, 1.0);
}

} // namespace cleave_dlg_test

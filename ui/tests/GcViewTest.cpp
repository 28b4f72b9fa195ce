// The dialogs on the real drawables: a view made of a molecular-crystal
// drawable and an undo list.
#include "DialogTestSupport.h"
#include "FakeSystemView.h"
#include "VeltWD/EditDelAroundDlg.h"
#include "VeltWD/EditExtendCellDlg.h"
#include "VeltWD/GcSystemView.h"
#include "VeltWD/InsertAtomMolDlg.h"
#include "VeltGC/GcMolCrystal.h"
#include "VeltGC/UndoGcList.h"
#include "VeltBS/FileStream.h"
#include "VeltDB/CRegManager.h"
#include "VeltDB/KesEnv.h"
#include "VeltDB/TblAtom.h"

#include <cstdio>
#include <filesystem>

using namespace velt::wd;
using namespace velt::base;
using namespace velt::db;
using namespace velt::gc;
using namespace wd_test;

namespace fs = std::filesystem;

namespace {

// Supplies GcSystemView with a real drawable and undo list, so the edits and their undoing run in
// the drawing library. The commands, previews and import do nothing here, as these tests do not
// use them.
class DrawableView : public GcSystemView {
public:
    DrawableView()
    {
        // The crystal is filled first because the drawable is built from its contents.
        FillWaterArgon(crystal);
        gc = std::make_unique<GcMolCrystal>(&crystal, Color4V(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, GcComp::SHAPE_0,
                                            GcComp::STYLE_SKELETON, 0, 0);
    }
    ~DrawableView() override
    {
        // Undo entries go first, then the drawable, and the crystal it was built on goes last, as
        // a member.
        undo.ClearList();
        gc.reset();
    }
    GcMolCrystal* GetGcMolCrystal() const override { return gc.get(); }
    UndoGcList* GetUndoList() const override { return &undo; }
    void ViewRefresh() override { }
    void Redraw() override { ++redraws; }
    int InsertAtomMol() override { return 0; }
    int EditDelete() override { return 0; }
    int ViewProperty() override { return 0; }
    void PreviewMolecule(const KesDbMolecule&, const char*) override { }
    CString ImportMolecule(const char*, const char*, const char*) override { return CString(); }
    std::unique_ptr<CrystalPreview> CreatePreview(CWnd*, int, int, int) override { return nullptr; }

    // Sums the atoms over all molecules; the tests measure gains and losses against this number.
    int AtomCount() const
    {
        int n = 0;
        for (int m = 0; m < crystal.GetMolCount(); ++m)
            n += crystal.GetMolAt(m)->GetAtomCount();
        return n;
    }

    // Declared ahead of the drawable, which was given its address. Members are destroyed in
    // reverse order, so the crystal outlives it.
    KesDbMolCrystal crystal;
    std::unique_ptr<GcMolCrystal> gc;
    // Mutable because GetUndoList is const and yet has to hand out a list that can be changed.
    mutable UndoGcList undo;
    int redraws = 0;
};

class GcViewTest : public DialogTest {
protected:
    // Sets up a private folder with an ini file and one molecule file. Folder, Location4 value and
    // ini file all have to be in place before KesEnv::Read, which must report success.
    void SetUp() override
    {
        DialogTest::SetUp();
        KesEnv::ResetToDefaults();
        TblAtom::Reset();
        std::string folder = env.Path("private");
        fs::create_directories(folder + "/MolDB");
        CRegManager().WriteProfileString("Common Environment", "Location4", folder.c_str());
        env.WriteFile("private/Velt.ini", "");
        ASSERT_EQ(1, KesEnv::Read());
        // The only molecule in the folder, so it is row 0 of the molecule list in the tests below.
        KesDbMolecule n2("Nitrogen");
        n2.AppendAtom(new KesDbAtomV("N   ", Vertex3D(0, 0, 0), 14.007, 0, 1.5));
        n2.AppendAtom(new KesDbAtomV("N   ", Vertex3D(1.1, 0, 0), 14.007, 0, 1.5));
        n2.AppendBond(new DbBondV("3 ", 1, 2));
        n2.UpdateAtomTypeList();
        FILE* f = std::fopen((folder + "/MolDB/Nitrogen.mol").c_str(), "w");
        ASSERT_NE(nullptr, f);
        {
            // The inner block ends the stream before fclose, while the file it writes to is still
            // open.
            FileStream out(f, 512);
            n2.WriteMoldb(out);
        }
        std::fclose(f);
    }
    void TearDown() override
    {
        // Both hold settings beyond a single test, so they are reset here as well as in SetUp.
        KesEnv::ResetToDefaults();
        TblAtom::Reset();
        DialogTest::TearDown();
    }
    // Only installs the driver; the test opens the dialog itself with DoModal or Run. Other
    // windows are ignored. The driver is copied, but what it refers to must live until the dialog
    // has closed.
    template <class D, class F>
    void Drive(D& dlg, F driver)
    {
        platform::ui::SetModalDriver([&dlg, driver](CWnd& w) mutable {
            if (&w == &dlg)
                driver();
        });
    }

    DrawableView view;
};

} // namespace

TEST_F(GcViewTest, ExtendingBShiftsTheAtomsHalfTheIncrementAndUndoes)
{
    const DbAtomV* argon = view.crystal.GetMolAt(2)->GetAtomAt(1);
    // The position in Å, since the fraction changes with the edge: 0.1 * 10 = 1 Å.
    const double y = argon->position.y * 10.0;
    CEditExtendCellDlg dlg(&view);
    Drive(dlg, [&] {
        Click(dlg, 8011);
        dlg.SetDlgItemText(8076, "2");
        dlg.GetDlgItemAs<CComboBox>(8058)->SetCurSel(2);
        Click(dlg, IDOK);
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_DOUBLE_EQ(12.0, view.crystal.b);
    EXPECT_DOUBLE_EQ(10.0, view.crystal.a);
    EXPECT_DOUBLE_EQ(10.0, view.crystal.c);
    // Fetched again because the edit may have replaced the atom object.
    argon = view.crystal.GetMolAt(2)->GetAtomAt(1);
    // Row 2 of the direction list splits the 2 Å between both ends, so the atom moves by 1 Å: from
    // 1 Å to 2 Å, a fraction of 2 / 12 of the new edge.
    EXPECT_NEAR(y + 1.0, argon->position.y * 12.0, 1e-9) << "1 Å along b";
    // Edge a was not extended, so the fraction along it stays as it was.
    EXPECT_NEAR(0.4, argon->position.x, 1e-9);

    view.undo.Undo();
    EXPECT_DOUBLE_EQ(10.0, view.crystal.b);
    EXPECT_NEAR(y, view.crystal.GetMolAt(2)->GetAtomAt(1)->position.y * 10.0, 1e-9);
    EXPECT_EQ(0, view.undo.GetCount()) << "one group held it all";
}

// Each OK is an undo group of its own, while the dialog stays open between insertions.
TEST_F(GcViewTest, InsertionsAreUndoneOneGroupEach)
{
    const int molecules = view.crystal.GetMolCount();
    const int atoms = view.AtomCount();
    CInsertAtomMolDlg dlg(&view);
    Drive(dlg, [&] {
        Click(dlg, CInsertAtomMolDlg::IDC_ATOM);
        dlg.GetDlgItemAs<CComboBox>(CInsertAtomMolDlg::IDC_ELEMENTS)->SetCurSel(5);
        dlg.SetDlgItemText(CInsertAtomMolDlg::IDC_X, "0.25");
        Click(dlg, IDOK);
        // Only x changes; the element and the other coordinates remain from the first insertion.
        // The second carbon joins the molecule made for the first.
        dlg.SetDlgItemText(CInsertAtomMolDlg::IDC_X, "0.75");
        Click(dlg, IDOK);
        // A nitrogen molecule onto the second argon atom, clearing 1 Å.
        Click(dlg, CInsertAtomMolDlg::IDC_MOLECULE);
        dlg.GetDlgItemAs<CListBox>(CInsertAtomMolDlg::IDC_MOLECULES)->SetCurSel(0);
        dlg.SetDlgItemText(CInsertAtomMolDlg::IDC_X, "0.4");
        dlg.SetDlgItemText(CInsertAtomMolDlg::IDC_Y, "0.1");
        dlg.SetDlgItemText(CInsertAtomMolDlg::IDC_Z, "0.1");
        // The argon atoms lie at 0.1, 0.4 and 0.9 along a. From 0.4 the others are 3 Å and 5 Å
        // away, so a radius of 1 Å clears only the middle one.
        dlg.SetDlgItemText(CInsertAtomMolDlg::IDC_RADIUS, "1");
        Click(dlg, IDOK);
        Click(dlg, IDCANCEL);
    });
    // The result is 1 although Cancel closed the dialog, because insertions had been made by then.
    EXPECT_EQ(1, dlg.Run());
    // One new molecule holds both carbons and the other is the nitrogen, so three become five.
    ASSERT_EQ(molecules + 2, view.crystal.GetMolCount());
    DbMolecule* carbon = view.crystal.GetMolAt(molecules);
    EXPECT_EQ(CString("C"), carbon->GetName().Trim());
    EXPECT_EQ(2, carbon->GetAtomCount());
    EXPECT_EQ(0, carbon->GetBondCount());
    // 9 atoms, plus two carbons, less the cleared argon, plus two nitrogen atoms make 12.
    EXPECT_EQ(atoms + 2 - 1 + 2, view.AtomCount());

    view.undo.Undo(); // the nitrogen and what it cleared
    EXPECT_EQ(atoms + 2, view.AtomCount());
    EXPECT_EQ(3, view.crystal.GetMolAt(2)->GetAtomCount()) << "the cleared argon atom is back";
    view.undo.Undo(); // the second carbon
    EXPECT_EQ(1, view.crystal.GetMolAt(molecules)->GetAtomCount());
    view.undo.Undo(); // the first, with its molecule
    // Undoing the first insertion takes back the molecule created for it, not only the atom.
    EXPECT_EQ(molecules, view.crystal.GetMolCount());
    EXPECT_EQ(atoms, view.AtomCount());
}

// With a selection in the view, OK puts the chosen molecule in the place of each selected part.
TEST_F(GcViewTest, SelectionIsReplacedInPlaceAndComesBackWithOneUndo)
{
    const int atoms = view.AtomCount();
    const Vertex3D waterCentre = view.crystal.GetMolAt(0)->GetCenterOfMass();
    // One whole water and two of the three argon atoms make three places to fill.
    view.EnableSpot(0, -1, 1);
    view.EnableSpot(2, 0, 1);
    view.EnableSpot(2, 2, 1);
    CInsertAtomMolDlg dlg(&view);
    Drive(dlg, [&] {
        dlg.GetDlgItemAs<CListBox>(CInsertAtomMolDlg::IDC_MOLECULES)->SetCurSel(0);
        Click(dlg, IDOK);
    });
    EXPECT_EQ(1, dlg.Run());
    // The selected parts are gone after the replacement, so nothing may remain selected.
    EXPECT_EQ(0, view.IsOneOfSpotsEnabled());
    int nitrogens = 0;
    bool atWater = false, atArgon = false;
    for (int m = 0; m < view.crystal.GetMolCount(); ++m) {
        DbMolecule* mol = view.crystal.GetMolAt(m);
        if (mol->GetName().Trim() != CString("Nitrogen"))
            continue;
        ++nitrogens;
        Vertex3D c = mol->GetCenterOfMass();
        // Each new molecule has to sit with its centre of mass where the old part was. The order
        // of the molecules does not matter, so the flags collect matches over the whole loop.
        atWater = atWater || (c - waterCentre).GetAbsolute() < 1e-9;
        atArgon = atArgon || (c - Vertex3D(0.9, 0.1, 0.1)).GetAbsolute() < 1e-9;
    }
    EXPECT_EQ(3, nitrogens);
    EXPECT_TRUE(atWater);
    EXPECT_TRUE(atArgon);
    // 9 atoms, less the water's 3 and the 2 argon atoms, plus three nitrogen molecules of 2, make
    // 10.
    EXPECT_EQ(atoms - 3 - 2 + 6, view.AtomCount());

    view.undo.Undo();
    EXPECT_EQ(atoms, view.AtomCount());
    EXPECT_EQ(0, view.undo.GetCount());
}

TEST_F(GcViewTest, DeleteAroundWithRadiusZeroMakesNoUndoGroup)
{
    // Selects the middle argon atom, which is the centre for both deletions below.
    view.EnableSpot(2, 1, 1);
    platform::ui::SetModalDriver([&](CWnd& w) {
        w.SetDlgItemText(CEditDelAroundDlg::IDC_RADIUS, "0");
        Click(w, IDOK);
    });
    // A radius of zero counts as nothing to do, so there must be no undo step without effect.
    EXPECT_EQ(0, CEditDelAroundDlg::Run(view));
    EXPECT_EQ(0, view.undo.GetCount());
    platform::ui::SetModalDriver([&](CWnd& w) {
        w.SetDlgItemText(CEditDelAroundDlg::IDC_RADIUS, "3.5");
        Click(w, IDOK);
    });
    const int atoms = view.AtomCount();
    EXPECT_EQ(1, CEditDelAroundDlg::Run(view));
    // The argon atom at 0.1 is 3 Å from the selected one at 0.4 and falls within the radius; the
    // one at 0.9 is 5 Å away.
    EXPECT_LT(view.AtomCount(), atoms) << "the neighbours within 3.5 Å are gone";
    view.undo.Undo();
    EXPECT_EQ(atoms, view.AtomCount());
}

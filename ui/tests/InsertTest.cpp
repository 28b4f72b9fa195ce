#include "DialogTestSupport.h"
#include "FakeSystemView.h"
#include "VeltWD/InsertAtomMolDlg.h"
#include "VeltWD/PeriodicTableDlg.h"
#include "VeltBS/Calc.h"
#include "VeltBS/FileStream.h"
#include "VeltDB/CRegManager.h"
#include "VeltDB/KesEnv.h"
#include "VeltDB/TblAtom.h"

#include <cstdio>
#include <filesystem>

using namespace velt::wd;
using namespace velt::base;
using namespace velt::db;
using namespace wd_test;

namespace fs = std::filesystem;

namespace {

class InsertTest : public DialogTest {
protected:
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
        FillWaterArgon(view.system);
        WriteMolecule("Nitrogen", 1.1);
        WriteMolecule("Oxygen", 1.2);
    }
    void TearDown() override
    {
        KesEnv::ResetToDefaults();
        TblAtom::Reset();
        DialogTest::TearDown();
    }
    void WriteMolecule(const char* name, double bond)
    {
        KesDbMolecule m(name);
        m.AppendAtom(new KesDbAtomV("N   ", Vertex3D(0, 0, 0), 14.007, 0, 1.5));
        m.AppendAtom(new KesDbAtomV("N   ", Vertex3D(bond, 0, 0), 14.007, 0, 1.5));
        m.AppendBond(new DbBondV("3 ", 1, 2));
        m.UpdateAtomTypeList();
        std::string path = KesEnv::GetDir(KesEnv::DIR_PRV_MOL).str() + "/" + name + ".mol";
        FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(nullptr, f);
        {
            FileStream out(f, 512);
            m.WriteMoldb(out);
        }
        std::fclose(f);
    }
    // Opens the dialog the way the view's insert command does.
    template <class F>
    int Insert(CInsertAtomMolDlg& dlg, F driver)
    {
        platform::ui::SetModalDriver([&](CWnd& w) {
            if (&w == &dlg)
                driver();
        });
        int r = dlg.Run();
        platform::ui::SetModalDriver(nullptr);
        return r;
    }
    int AtomCount() const
    {
        int n = 0;
        for (int m = 0; m < view.system.GetMolCount(); ++m)
            n += view.system.GetMolAt(m)->GetAtomCount();
        return n;
    }

    FakeSystemView view;
};

} // namespace

TEST_F(InsertTest, CarbonTwiceGoesIntoOneBondlessMoleculeAndReopensWithTheLastValues)
{
    CInsertAtomMolDlg dlg(&view);
    const int before = view.system.GetMolCount();
    EXPECT_EQ(1, Insert(dlg, [&] {
                  EXPECT_EQ(CString("&Apply"), dlg.GetDlgItemText(IDOK));
                  EXPECT_TRUE(dlg.IsDlgButtonChecked(CInsertAtomMolDlg::IDC_MOLECULE)) << "molecule mode at first";
                  Click(dlg, CInsertAtomMolDlg::IDC_ATOM);
                  EXPECT_TRUE(dlg.GetDlgItem(CInsertAtomMolDlg::IDC_ELEMENTS)->IsWindowEnabled());
                  EXPECT_FALSE(dlg.GetDlgItem(CInsertAtomMolDlg::IDC_MOLECULES)->IsWindowEnabled());
                  dlg.GetDlgItemAs<CComboBox>(CInsertAtomMolDlg::IDC_ELEMENTS)->SetCurSel(5);
                  dlg.SetDlgItemText(CInsertAtomMolDlg::IDC_X, "0.25");
                  dlg.SetDlgItemText(CInsertAtomMolDlg::IDC_RADIUS, "0.5");
                  Click(dlg, IDOK);
                  EXPECT_TRUE(dlg.IsWindowVisible()) << "position mode stays open";
                  dlg.SetDlgItemText(CInsertAtomMolDlg::IDC_X, "0.75");
                  Click(dlg, IDOK);
                  Click(dlg, IDCANCEL);
              }));
    ASSERT_EQ(before + 1, view.system.GetMolCount());
    DbMolecule* carbon = view.system.GetMolAt(before);
    EXPECT_EQ(CString("C"), carbon->GetName().Trim());
    ASSERT_EQ(2, carbon->GetAtomCount());
    EXPECT_EQ(0, carbon->GetBondCount());
    EXPECT_EQ(CString("C  "), carbon->GetAtomAt(0)->GetName());
    EXPECT_DOUBLE_EQ(0.75, carbon->GetAtomAt(1)->position.x);
    EXPECT_DOUBLE_EQ(TblAtom::GetMass(TblAtom::FindIndex("C")), carbon->GetAtomAt(0)->mass);
    EXPECT_EQ(2u, view.undo.size()) << "one undo group per insertion";

    Insert(dlg, [&] {
        EXPECT_TRUE(dlg.IsDlgButtonChecked(CInsertAtomMolDlg::IDC_ATOM));
        EXPECT_EQ(CString("0.750000"), dlg.GetDlgItemText(CInsertAtomMolDlg::IDC_X));
        EXPECT_EQ(CString("0.500000"), dlg.GetDlgItemText(CInsertAtomMolDlg::IDC_RADIUS));
        EXPECT_EQ(5, dlg.GetDlgItemAs<CComboBox>(CInsertAtomMolDlg::IDC_ELEMENTS)->GetCurSel());
    });
    EXPECT_EQ(0, dlg.m_bInserted);
}

TEST_F(InsertTest, OneUndoTakesBackAnInsertionWithWhatItCleared)
{
    const KesDbMolCrystal before = view.system;
    const int atoms = AtomCount();
    CInsertAtomMolDlg dlg(&view);
    Insert(dlg, [&] {
        dlg.GetDlgItemAs<CListBox>(CInsertAtomMolDlg::IDC_MOLECULES)->SetCurSel(0);
        Click(dlg, CInsertAtomMolDlg::IDC_GIVEN);
        EXPECT_TRUE(dlg.GetDlgItem(CInsertAtomMolDlg::IDC_PHI)->IsWindowEnabled());
        // Onto the second argon atom, clearing 1 Å around each new atom.
        dlg.SetDlgItemText(CInsertAtomMolDlg::IDC_X, "0.4");
        dlg.SetDlgItemText(CInsertAtomMolDlg::IDC_Y, "0.1");
        dlg.SetDlgItemText(CInsertAtomMolDlg::IDC_Z, "0.1");
        dlg.SetDlgItemText(CInsertAtomMolDlg::IDC_RADIUS, "1");
        Click(dlg, IDOK);
    });
    EXPECT_EQ(atoms - 1 + 2, AtomCount()) << "one argon cleared, two nitrogen atoms added";
    DbMolecule* n2 = view.system.GetMolAt(view.system.GetMolCount() - 1);
    EXPECT_EQ(CString("Nitrogen"), n2->GetName().Trim());
    Vertex3D c = n2->GetCenterOfMass();
    EXPECT_NEAR(0.4, c.x, 1e-9);
    // Given orientation 0, 0, 0: the molecule lies along its principal axis;
    // its atoms stand 1.1 Å apart in the 10 Å cell.
    Vertex3D d = n2->GetAtomAt(1)->position - n2->GetAtomAt(0)->position;
    EXPECT_NEAR(0.11, d.GetAbsolute(), 1e-9);

    ASSERT_TRUE(view.Undo());
    EXPECT_FALSE(view.Undo()) << "one group only";
    EXPECT_EQ(before.GetMolCount(), view.system.GetMolCount());
    EXPECT_EQ(atoms, AtomCount());
}

TEST_F(InsertTest, SelectionModeReplacesEachSelectedComponentInItsPlace)
{
    Vertex3D waterCentre = view.system.GetMolAt(0)->GetCenterOfMass();
    view.spots = {{0, -1}, {2, 0}, {2, 2}};
    CInsertAtomMolDlg dlg(&view);
    Calc::SeedRandom(7);
    EXPECT_EQ(1, Insert(dlg, [&] {
                  EXPECT_EQ(CString("OK"), dlg.GetDlgItemText(IDOK));
                  EXPECT_FALSE(dlg.GetDlgItem(CInsertAtomMolDlg::IDC_X)->IsWindowEnabled());
                  dlg.GetDlgItemAs<CListBox>(CInsertAtomMolDlg::IDC_MOLECULES)->SetCurSel(1);
                  Click(dlg, IDOK);
                  EXPECT_FALSE(dlg.IsWindowVisible()) << "selection mode closes after the insertion";
              }));
    // Left: one water and the middle argon atom; added: three oxygen copies.
    ASSERT_EQ(5, view.system.GetMolCount());
    EXPECT_EQ(1, view.system.GetMolAt(1)->GetAtomCount());
    std::vector<Vertex3D> centres;
    for (int m = 2; m < 5; ++m) {
        EXPECT_EQ(CString("Oxygen"), view.system.GetMolAt(m)->GetName().Trim());
        centres.push_back(view.system.GetMolAt(m)->GetCenterOfMass());
    }
    const Vertex3D expected[] = {waterCentre, Vertex3D(0.1, 0.1, 0.1), Vertex3D(0.9, 0.1, 0.1)};
    for (const Vertex3D& e : expected) {
        bool found = false;
        for (const Vertex3D& c : centres)
            found = found || (c - e).GetAbsolute() < 1e-9;
        EXPECT_TRUE(found) << e.x << " " << e.y << " " << e.z;
    }
    // Random orientations: each copy its own.
    Vertex3D d0 = view.system.GetMolAt(2)->GetAtomAt(1)->position - view.system.GetMolAt(2)->GetAtomAt(0)->position;
    Vertex3D d1 = view.system.GetMolAt(3)->GetAtomAt(1)->position - view.system.GetMolAt(3)->GetAtomAt(0)->position;
    EXPECT_GT((d0 - d1).GetAbsolute(), 1e-6);
    EXPECT_EQ(1u, view.undo.size());
}

TEST_F(InsertTest, NothingChosenOrUnreadableRefusesWithAMessageAndChangesNothing)
{
    env.WriteFile("private/MolDB/Broken.mol", "title\n");
    struct Case {
        const char* what;
        UINT message;
    };
    const Case cases[] = {{"no element", 40102}, {"no molecule", 40103}, {"broken file", 40104}};
    for (const Case& c : cases) {
        boxes.Clear();
        view.spots = {{0, -1}};
        const int molecules = view.system.GetMolCount();
        CInsertAtomMolDlg dlg(&view);
        EXPECT_EQ(0,
                  Insert(dlg,
                         [&] {
                             auto* list = dlg.GetDlgItemAs<CListBox>(CInsertAtomMolDlg::IDC_MOLECULES);
                             if (c.message == 40102) {
                                 Click(dlg, CInsertAtomMolDlg::IDC_ATOM);
                                 dlg.GetDlgItemAs<CComboBox>(CInsertAtomMolDlg::IDC_ELEMENTS)->SetCurSel(-1);
                             } else if (c.message == 40103) {
                                 list->SetCurSel(-1);
                             } else {
                                 list->SetCurSel(list->FindStringExact(-1, "Broken"));
                             }
                             Click(dlg, IDOK);
                             EXPECT_TRUE(dlg.IsWindowVisible()) << c.what;
                         }))
            << c.what;
        EXPECT_EQ(std::vector<UINT> {c.message}, boxes.ShownIds()) << c.what;
        EXPECT_EQ(molecules, view.system.GetMolCount()) << c.what << ": the selection stays";
        EXPECT_TRUE(view.undo.empty()) << c.what;
    }
    EXPECT_NE(-1, boxes.Shown()[0].text.Find("Broken.mol"));
}

TEST_F(InsertTest, AnglesOutsideAFullTurnAreRefused)
{
    CInsertAtomMolDlg dlg(&view);
    Insert(dlg, [&] {
        Click(dlg, CInsertAtomMolDlg::IDC_GIVEN);
        dlg.SetDlgItemText(CInsertAtomMolDlg::IDC_THETA, "360.5");
        Click(dlg, IDOK);
        EXPECT_EQ(1u, boxes.Shown().size());
        dlg.SetDlgItemText(CInsertAtomMolDlg::IDC_THETA, "360");
        Click(dlg, IDOK);
    });
    EXPECT_EQ(1, dlg.m_bInserted);
}

TEST_F(InsertTest, PeriodicTableAndDatabaseButtons)
{
    view.importedName = "Oxygen";
    CInsertAtomMolDlg dlg(&view);
    platform::ui::SetModalDriver([&](CWnd& w) {
        if (auto* table = dynamic_cast<CPeriodicTableDlg*>(&w)) {
            Click(*table, CPeriodicTableDlg::ButtonId(26));
        } else if (&w == &dlg) {
            Click(dlg, CInsertAtomMolDlg::IDC_ADD);
            EXPECT_EQ(1, dlg.GetDlgItemAs<CListBox>(CInsertAtomMolDlg::IDC_MOLECULES)->GetCurSel());
            Click(dlg, CInsertAtomMolDlg::IDC_PREVIEW);
            Click(dlg, CInsertAtomMolDlg::IDC_ATOM);
            Click(dlg, CInsertAtomMolDlg::IDC_TABLE);
            EXPECT_EQ(25, dlg.GetDlgItemAs<CComboBox>(CInsertAtomMolDlg::IDC_ELEMENTS)->GetCurSel());
        }
    });
    dlg.DoModal();
    platform::ui::SetModalDriver(nullptr);
    EXPECT_EQ(1, dlg.m_nMolIndex);
    EXPECT_EQ(std::vector<CString> {CString("Preview Molecule:Oxygen")}, view.previews);
}

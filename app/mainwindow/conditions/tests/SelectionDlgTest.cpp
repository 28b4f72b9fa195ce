// The step chooser (also as the import's chooser) and random selection.
#include "ConditionTestSupport.h"
#include "SimFixtures.h"
#include "VeltConditions/CSelectRandomDlg.h"
#include "VeltConditions/CSelectStepDlg.h"
#include "VeltDB/DbBondV.h"
#include "VeltDB/KesDbAtomV.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltGC/GcAtomV.h"
#include "VeltGC/GcMolCrystal.h"
#include "testing/KeyTyping.h"

using namespace velt::base;
using namespace velt::db;
using namespace velt::gc;
using namespace velt::doc;
using namespace velt::cond;

namespace {

class SelectionTest : public ConditionDialogTest {
protected:
    void TearDown() override
    {
        CZepDoc::Ui().chooseSimStep = nullptr;
        CZepDoc::Ui().restartDialog = nullptr;
        ConditionDialogTest::TearDown();
    }
    void MoveSlider(CSelectStepDlg& d, int p)
    {
        d.GetDlgItemAs<CSliderCtrl>(CSelectStepDlg::IDC_SLIDER)->SetPos(p);
        d.OnCommand(CSelectStepDlg::IDC_SLIDER, 0);
    }
};

} // namespace

TEST_F(SelectionTest, StepChooserShowsTheTimeOfEachStepAndRefusesStepsOutside)
{
    CSelectStepDlg dlg(10, 0.1f, 1.0f);
    OnModal<CSelectStepDlg>([&](CSelectStepDlg& d) {
        EXPECT_EQ(d.GetDlgItemText(CSelectStepDlg::IDC_STEP), "10");
        EXPECT_EQ(d.GetDlgItemText(CSelectStepDlg::IDC_VALUE), "1.000000e+00");
        MoveSlider(d, 1);
        EXPECT_EQ(d.GetDlgItemText(CSelectStepDlg::IDC_STEP), "1");
        EXPECT_EQ(d.GetDlgItemText(CSelectStepDlg::IDC_VALUE), "1.000000e-01");
        MoveSlider(d, 4);
        EXPECT_EQ(d.GetDlgItemText(CSelectStepDlg::IDC_VALUE), "4.000000e-01");
        Type(d, CSelectStepDlg::IDC_STEP, "11");
        Click(d, IDOK);
        Type(d, CSelectStepDlg::IDC_STEP, "0");
        Click(d, IDOK);
        Type(d, CSelectStepDlg::IDC_STEP, "3");
        Click(d, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_nStep, 3);
    EXPECT_EQ(boxes.ShownIds(), (std::vector<UINT> {40024, 40020}));

    // One stored step: its own value, no division by zero.
    CSelectStepDlg one(1, 0.5f, 0.5f);
    OnModal<CSelectStepDlg>([&](CSelectStepDlg& d) {
        EXPECT_EQ(d.GetDlgItemText(CSelectStepDlg::IDC_VALUE), "5.000000e-01");
        Click(d, IDOK);
    });
    ASSERT_EQ(one.DoModal(), IDOK);
    EXPECT_EQ(one.m_nStep, 1);
}

// A step typed by keys moves the slider and shows its time as a drag does,
// and is the step OK takes.
TEST_F(SelectionTest, AStepTypedIntoTheChooserMovesTheSliderAndTheTime)
{
    CSelectStepDlg dlg(10, 0.1f, 1.0f);
    OnModal<CSelectStepDlg>([&](CSelectStepDlg& d) {
        QWidget* step = d.GetDlgItem(CSelectStepDlg::IDC_STEP)->GetWidget();
        auto* slider = d.GetDlgItemAs<CSliderCtrl>(CSelectStepDlg::IDC_SLIDER);
        testing_support::TypeInto(step, "4");
        EXPECT_EQ(slider->GetPos(), 4);
        EXPECT_EQ(d.GetDlgItemText(CSelectStepDlg::IDC_VALUE), "4.000000e-01");
        testing_support::TypeInto(step, "25", true); // past the last step: the last
        EXPECT_EQ(slider->GetPos(), 10);
        EXPECT_EQ(d.GetDlgItemText(CSelectStepDlg::IDC_STEP), "10");
        EXPECT_EQ(d.GetDlgItemText(CSelectStepDlg::IDC_VALUE), "1.000000e+00");
        testing_support::TypeInto(step, "7");
        Click(d, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_nStep, 7);
    EXPECT_TRUE(boxes.ShownIds().empty());
}

TEST_F(SelectionTest, TheImportAsksTheStepChooser)
{
    InstallConditionHooks();
    TrajectoryKind ar = doc_test::SimKind("AR", 1, {1, 1}, {"Ar", "Ar"}, {40, 40}, 1);
    const TrajectoryHeader h = doc_test::SimHeader(1000, 100, 1000, 100, 1.0f, {ar});
    std::vector<doc_test::SimStepData> steps;
    for (int s = 1; s <= 10; ++s) {
        doc_test::SimStepData d;
        d.cell = {10, 0, 0, 0, 10, 0, 0, 0, 10};
        d.x = {0.01f * float(s), 0.0f}, d.y = {0, 0}, d.z = {0, 0};
        steps.push_back(d);
    }
    const std::string path = env.Path("run.sim");
    doc_test::WriteSim(path, h, steps);
    OnModal<CSelectStepDlg>([&](CSelectStepDlg& d) {
        EXPECT_EQ(d.m_nCount, 10);
        EXPECT_EQ(d.GetDlgItemText(CSelectStepDlg::IDC_VALUE), "1.000000e+00");
        Type(d, CSelectStepDlg::IDC_STEP, "2");
        Click(d, IDOK);
    });
    CZepDoc doc;
    doc.ImportSimFrame(path.c_str());
    ASSERT_EQ(doc.m_molTypeCount, 1);
    EXPECT_NEAR(doc.GetMolType(0)->placementList.head->x, 10 * 0.52, 1e-5);
}

TEST_F(SelectionTest, RandomSelectionAddsNewComponentsOnly)
{
    KesDbMolCrystal crystal;
    crystal.a = crystal.b = crystal.c = 20.0;
    crystal.alpha = crystal.beta = crystal.gamma = 90.0;
    for (int i = 0; i < 2; ++i) {
        auto* w = new KesDbMolecule("WAT");
        w->AppendAtom(new KesDbAtomV("O", Vertex3D(0.1 * i, 0.1, 0.1), 16.0, 0.0, 0.5));
        w->AppendAtom(new KesDbAtomV("H", Vertex3D(0.1 * i + 0.05, 0.1, 0.1), 1.0, 0.0, 0.3));
        w->AppendBond(new DbBondV("1 ", 1, 2));
        crystal.AppendMol(w);
    }
    auto* argon = new KesDbMolecule("AR");
    for (int i = 0; i < 3; ++i)
        argon->AppendAtom(new KesDbAtomV("Ar", Vertex3D(0.5, 0.1 * i, 0.5), 40.0, 0.0, 0.7));
    crystal.AppendMol(argon);
    crystal.UpdateMolTypeList();
    GcMolCrystal gc(&crystal, Color4V(), 1.0f, GcComp::SHAPE_0, GcComp::STYLE_SOLID, 0, 0);
    auto selected = [&] {
        int n = 0;
        for (GcMolecule* m : gc.GetMolList()) {
            if (m->GetDb()->GetBondCount() > 0)
                n += m->IsSpotEnabled() ? 1 : 0;
            else
                for (GcAtomV* a : m->GetAtomList())
                    n += a->IsSpotEnabled() ? 1 : 0;
        }
        return n;
    };
    int redraws = 0;
    CSelectRandomDlg dlg([&] { return &gc; }, [&] { ++redraws; });
    OnModal<CSelectRandomDlg>([&](CSelectRandomDlg& d) {
        auto* types = d.GetDlgItemAs<CListBox>(CSelectRandomDlg::IDC_TYPES);
        ASSERT_EQ(types->GetCount(), 2);
        EXPECT_EQ(types->GetSelCount(), 2);
        Type(d, CSelectRandomDlg::IDC_COUNT, "2");
        Click(d, IDOK);
        EXPECT_EQ(selected(), 2);
        Click(d, IDOK); // two more, never the same ones
        EXPECT_EQ(selected(), 4);
        Type(d, CSelectRandomDlg::IDC_COUNT, "10");
        Click(d, IDOK); // more than there are: all the rest
        EXPECT_EQ(d.GetLastSelected(), 1);
        EXPECT_EQ(selected(), 5);
        Click(d, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(redraws, 3);
}

TEST_F(SelectionTest, RandomSelectionKeepsToTheChosenTypes)
{
    KesDbMolCrystal crystal;
    crystal.a = crystal.b = crystal.c = 20.0;
    crystal.alpha = crystal.beta = crystal.gamma = 90.0;
    auto* w = new KesDbMolecule("WAT");
    w->AppendAtom(new KesDbAtomV("O", Vertex3D(0.1, 0.1, 0.1), 16.0, 0.0, 0.5));
    w->AppendAtom(new KesDbAtomV("H", Vertex3D(0.15, 0.1, 0.1), 1.0, 0.0, 0.3));
    w->AppendBond(new DbBondV("1 ", 1, 2));
    crystal.AppendMol(w);
    auto* argon = new KesDbMolecule("AR");
    for (int i = 0; i < 3; ++i)
        argon->AppendAtom(new KesDbAtomV("Ar", Vertex3D(0.5, 0.1 * i, 0.5), 40.0, 0.0, 0.7));
    crystal.AppendMol(argon);
    crystal.UpdateMolTypeList();
    GcMolCrystal gc(&crystal, Color4V(), 1.0f, GcComp::SHAPE_0, GcComp::STYLE_SOLID, 0, 0);
    CSelectRandomDlg dlg([&] { return &gc; }, nullptr);
    OnModal<CSelectRandomDlg>([&](CSelectRandomDlg& d) {
        auto* types = d.GetDlgItemAs<CListBox>(CSelectRandomDlg::IDC_TYPES);
        for (int i = 0; i < types->GetCount(); ++i) {
            CString t;
            types->GetText(i, t);
            types->SetSel(i, t == "AR");
        }
        Type(d, CSelectRandomDlg::IDC_COUNT, "5");
        Click(d, IDOK);
        EXPECT_EQ(d.GetLastSelected(), 3);
        Click(d, IDCANCEL);
    });
    dlg.DoModal();
    for (GcMolecule* m : gc.GetMolList()) {
        if (m->GetDb()->GetBondCount() > 0) {
            EXPECT_FALSE(m->IsSpotEnabled());
        }
    }
}

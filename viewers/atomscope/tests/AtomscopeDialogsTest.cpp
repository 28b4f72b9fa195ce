// The display dialogs as tables of cases, and the recordings of shown steps.
#include "SimFixture.h"
#include "atomscope/AtomscopeCommands.h"
#include "atomscope/AtomscopeIds.h"
#include "atomscope/CAtomscopeApp.h"
#include "atomscope/CDrawAtomDlg.h"
#include "atomscope/CDrawCenterDlg.h"
#include "atomscope/CDrawTrajectoryDlg.h"
#include "atomscope/CEditAreacutDlg.h"
#include "atomscope/CEditArrowDlg.h"
#include "atomscope/KindColourList.h"
#include "VeltDB/KesDbSim.h"
#include "VeltDB/SimDbAtomV.h"
#include "VeltGC/KesGcSim.h"
#include "VeltGC/SimGcAtomV.h"
#include "VeltGC/SimGcMolecule.h"
#include "VeltWD/MeasureDlg.h"
#include "VeltWD/VeltWD.h"
#include "platform/ui/Application.h"
#include "testing/TestEnvironment.h"

#include <QSlider>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

using namespace velt::atomscope;
using velt::base::Color4V;

namespace atomscope_dialogs_test {

// Moves a slider as the user does: the dialog hears of it.
void DragSliderTo(CWnd& dlg, UINT id, int pos)
{
    auto* slider = qobject_cast<QSlider*>(dlg.GetDlgItem(id)->GetWidget());
    ASSERT_NE(slider, nullptr);
    slider->setValue(pos);
}

class AtomscopeDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.InstallShippedFiles();
        ASSERT_TRUE(velt::wd::VwdStartup());
        Open(5);
    }
    void TearDown() override
    {
        platform::ui::SetModalDriver(nullptr);
        app.reset();
        velt::wd::VwdShutdown();
    }
    void Open(int steps)
    {
        const std::string path =
            atomscope_test::WriteSmallSim(env.Path("run" + std::to_string(steps) + ".sim"), steps);
        if (!app) {
            app = std::make_unique<CAtomscopeApp>();
            std::string program = "Atomscope";
            char* argv[] = {program.data(), const_cast<char*>(path.c_str()), nullptr};
            ASSERT_TRUE(app->InitInstance(2, argv).run);
            frame = app->GetMainFrame();
            view = frame->GetView();
        } else {
            ASSERT_TRUE(app->OpenDocumentFile(path.c_str()));
        }
    }
    // Runs a modal dialog of the view; driver acts while it is open.
    template <class F>
    void WhileOpen(CDialog& dlg, F driver)
    {
        platform::ui::SetModalDriver([&dlg, driver](CWnd& w) {
            if (&w == &dlg)
                driver();
        });
    }
    std::vector<velt::gc::SimGcAtomV*> FrameAtoms()
    {
        std::vector<velt::gc::SimGcAtomV*> atoms;
        for (velt::gc::GcMolecule* m : view->GetSnapshot()->GetMolList())
            if (auto* molecule = dynamic_cast<velt::gc::SimGcMolecule*>(m))
                for (int pos = molecule->GetAtomHeadPosition(); pos;)
                    atoms.push_back(molecule->GetAtomNext(pos));
        return atoms;
    }

    bool qt = platform::ui::EnsureApplication() != nullptr;
    testing_support::TempEnvironment env;
    testing_support::ScriptedMessageBoxes boxes;
    std::unique_ptr<CAtomscopeApp> app;
    CMainFrame* frame = nullptr;
    CAtomscopeView* view = nullptr;
};

TEST_F(AtomscopeDialogs, ConnectionDistancesAreOrderedAndNeverNegative)
{
    CDAConnectionDlg* dlg = view->GetAtomDlg()->GetConnectionDlg();
    const struct {
        const char* first;
        const char* second;
        double lower, upper;
    } cases[] = {{"3.0", "1.5", 1.5, 3.0}, {"-2", "1", 0, 1}, {"abc", "", 0, 0}, {"2", "2.5", 2, 2.5}};
    for (int r = 0; r < 4; ++r) {
        dlg->SetDlgItemText(CDAConnectionDlg::Id(r, 3), cases[r].first);
        dlg->SetDlgItemText(CDAConnectionDlg::Id(r, 4), cases[r].second);
    }
    dlg->ReadRanges();
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(dlg->m_rows[r].lower, cases[r].lower) << cases[r].first;
        EXPECT_EQ(dlg->m_rows[r].upper, cases[r].upper) << cases[r].first;
    }
    // A new trajectory checks every row and empties every atom choice.
    EXPECT_EQ(dlg->IsDlgButtonChecked(CDAConnectionDlg::Id(9, 0)), 1u);
    EXPECT_EQ(dlg->GetDlgItemAs<CComboBox>(CDAConnectionDlg::Id(0, 1))->GetCurSel(), -1);
    EXPECT_EQ(dlg->GetDlgItemAs<CComboBox>(CDAConnectionDlg::Id(0, 1))->GetCount(), 3); // C, O of AB; Ar
}

TEST_F(AtomscopeDialogs, AttributeColouringFollowsTheAtomFlag)
{
    CDrawAtomDlg* dlg = view->GetAtomDlg();
    dlg->SetColouringMode(CDAColoringDlg::Attribute);
    velt::gc::SimGcAtomV* atom = FrameAtoms().front();
    auto* db = atom->GetDb();
    const struct {
        int flag;
        velt::base::Vertex3D vector;
        Color4V colour;
    } cases[] = {{0, {}, Color4V(0, 255, 0, 255)},
                 {1, {}, Color4V(255, 255, 0, 255)},
                 {2, {0, 0, 0}, Color4V(0, 0, 255, 255)},
                 {2, {0, 0.5, 0}, Color4V(0, 255, 255, 255)},
                 {3, {}, Color4V(255, 0, 255, 255)}};
    for (const auto& c : cases) {
        db->flag = c.flag;
        db->vectorA = c.vector;
        atom->EnableAtom(0);
        dlg->ColourAtom(*atom);
        const Color4V got = atom->GetColor();
        EXPECT_TRUE(got.r == c.colour.r && got.g == c.colour.g && got.b == c.colour.b) << "flag " << c.flag;
        EXPECT_EQ(atom->IsAtomEnabled(), 1);
    }
}

TEST_F(AtomscopeDialogs, OnlyInRangeKeepsTheAtomsAtTheScaleEnds)
{
    CDrawAtomDlg* dlg = view->GetAtomDlg();
    dlg->SetColouringMode(CDAColoringDlg::Temperature);
    dlg->GetColoringDlg()->m_onlyInRange = 1;
    dlg->GetColoringDlg()->UpdateData(FALSE);
    frame->ShowStep(2); // a rebuild applies the dialog; the first stored step moves
    std::vector<velt::gc::SimGcAtomV*> atoms = FrameAtoms();
    ASSERT_EQ(atoms.size(), 7u);
    ASSERT_LT(app->GetDocument().GetSim().temperatureMin, app->GetDocument().GetSim().temperatureMax);
    for (auto* a : atoms)
        EXPECT_EQ(a->IsAtomEnabled(), 1);

    // A typed range that leaves out the hottest atom.
    auto* colouring = dlg->GetColoringDlg();
    colouring->CheckDlgButton(CDAColoringDlg::IDC_STEP_RANGE, 0);
    colouring->CheckDlgButton(CDAColoringDlg::IDC_USER_RANGE, 1);
    colouring->SetDlgItemText(CDAColoringDlg::IDC_LOWER, "0");
    char upper[32];
    std::snprintf(upper, sizeof upper, "%g", app->GetDocument().GetSim().temperatureMax * 0.99);
    colouring->SetDlgItemText(CDAColoringDlg::IDC_UPPER, upper);
    frame->ShowStep(2);
    int hidden = 0;
    for (auto* a : FrameAtoms())
        hidden += a->IsAtomEnabled() ? 0 : 1;
    EXPECT_GE(hidden, 1);
}

TEST_F(AtomscopeDialogs, KindsAreListedCheckedInTurningColours)
{
    CDrawCenterDlg* dlg = view->GetCentreDlg();
    KindColourList::Fill(*dlg, {"a", "b", "c", "d", "e", "f", "g"});
    const int expected[] = {2, 3, 4, 5, 6, 7, 2}; // red, green, blue, yellow, cyan, magenta, red
    ASSERT_EQ(KindColourList::Count(*dlg), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(KindColourList::ColourIndex(*dlg, i), expected[i]);
        EXPECT_TRUE(KindColourList::IsChecked(*dlg, i));
    }
    // Without a selected line the colour commands do nothing.
    EXPECT_FALSE(KindColourList::SetColour(*dlg, 0));
}

TEST_F(AtomscopeDialogs, TrajectoryRangeSlidersFollowTheStoredSteps)
{
    const struct {
        int steps;
        int points;
    } cases[] = {{250, 100}, {40, 40}};
    for (const auto& c : cases) {
        Open(c.steps);
        CDrawTrajectoryDlg* dlg = view->GetTrajDlg();
        EXPECT_EQ(dlg->GetStart(), 0);
        EXPECT_EQ(dlg->GetEnd(), c.steps);
        EXPECT_EQ(dlg->GetPoints(), c.points);
        auto* points = dlg->GetDlgItemAs<CSliderCtrl>(CDrawTrajectoryDlg::IDC_POINTS);
        DragSliderTo(*dlg, CDrawTrajectoryDlg::IDC_POINTS, 1);
        EXPECT_EQ(points->GetPos(), 2);
        DragSliderTo(*dlg, CDrawTrajectoryDlg::IDC_POINTS, 100000);
        EXPECT_EQ(points->GetPos(), c.steps);
        EXPECT_EQ(dlg->GetDlgItemText(CDrawTrajectoryDlg::IDC_POINTS_EDIT), std::to_string(c.steps).c_str());
    }
    // Start and end never meet.
    CDrawTrajectoryDlg* dlg = view->GetTrajDlg();
    auto* start = dlg->GetDlgItemAs<CSliderCtrl>(CDrawTrajectoryDlg::IDC_START);
    auto* end = dlg->GetDlgItemAs<CSliderCtrl>(CDrawTrajectoryDlg::IDC_END);
    DragSliderTo(*dlg, CDrawTrajectoryDlg::IDC_END, 10);
    DragSliderTo(*dlg, CDrawTrajectoryDlg::IDC_START, 25);
    EXPECT_EQ(start->GetPos(), 9);
    EXPECT_EQ(dlg->GetDlgItemText(CDrawTrajectoryDlg::IDC_START_STEP), "9");
    DragSliderTo(*dlg, CDrawTrajectoryDlg::IDC_END, 3);
    EXPECT_EQ(end->GetPos(), 10);
    EXPECT_EQ(dlg->GetDlgItemText(CDrawTrajectoryDlg::IDC_END_TIME), "2.000000e-01");
}

TEST_F(AtomscopeDialogs, AreaCutBoundsStopAtTheirPartnerAndCancelRestores)
{
    CEditAreacutDlg* dlg = view->GetAreacutDlg();
    WhileOpen(*dlg, [&] {
        dlg->GetDlgItemAs<CButton>(CEditAreacutDlg::IDC_CUT)->Click();
        auto* aMin = dlg->GetDlgItemAs<CSliderCtrl>(CEditAreacutDlg::IDC_A_MIN);
        DragSliderTo(*dlg, CEditAreacutDlg::IDC_A_MIN, 180);
        EXPECT_EQ(aMin->GetPos(), 150);
        EXPECT_EQ(dlg->GetDlgItemText(CEditAreacutDlg::IDC_A_MIN_EDIT), "100");
        DragSliderTo(*dlg, CEditAreacutDlg::IDC_B_MAX, 110);
        dlg->OnOK();
    });
    frame->OnCommand(ID_AREA_CUT, 0);
    EXPECT_EQ(dlg->m_cut, 1);
    EXPECT_EQ(dlg->m_box[0], 100);
    EXPECT_EQ(dlg->m_box[3], 60);
    EXPECT_EQ(view->GetSnapshot()->GetDispAreaType(), velt::gc::SimGcMolCrystal::AREA_BOX);
    EXPECT_DOUBLE_EQ(view->GetSnapshot()->GetMaxDispArea().y, 0.1);

    // Reset and Cancel: the box of the opening comes back.
    WhileOpen(*dlg, [&] {
        dlg->GetDlgItemAs<CButton>(CEditAreacutDlg::IDC_RESET)->Click();
        EXPECT_EQ(dlg->m_cut, 0);
        dlg->OnCancel();
    });
    frame->OnCommand(ID_AREA_CUT, 0);
    EXPECT_EQ(dlg->m_cut, 1);
    EXPECT_EQ(dlg->m_box[3], 60);
    EXPECT_EQ(view->GetSnapshot()->GetDispAreaType(), velt::gc::SimGcMolCrystal::AREA_BOX);
}

TEST_F(AtomscopeDialogs, ArrowScaleAndShapeReachTheArrows)
{
    CEditArrowDlg* dlg = view->GetArrowDlg();
    EXPECT_EQ(view->GetSnapshot()->GetVectorScale(), 10);
    WhileOpen(*dlg, [&] {
        dlg->SetDlgItemText(CEditArrowDlg::IDC_SCALE_EDIT, "20");
        dlg->CheckDlgButton(CEditArrowDlg::IDC_SHAPE_LINE, 0);
        dlg->CheckDlgButton(CEditArrowDlg::IDC_SHAPE_SOLID, 1);
        dlg->OnOK();
    });
    frame->OnCommand(ID_ARROW, 0);
    EXPECT_EQ(view->GetSnapshot()->GetVectorScale(), 20);
    EXPECT_EQ(view->GetSnapshot()->GetVectorShape(), velt::gc::GcComp::SHAPE_9);
}

// ------------------------------------------------------------ recordings

TEST_F(AtomscopeDialogs, BitmapSeriesAndFilmOfShownSteps)
{
    const std::string folder = env.Path("films");
    std::filesystem::create_directories(folder);
    frame->m_bitmapFolder = folder.c_str();
    ASSERT_TRUE(frame->StartBitmaps());
    for (int step = 0; step < 3; ++step)
        frame->ShowStep(step);
    frame->StopRecording();
    for (const char* name : {"BmpTest_00000.bmp", "BmpTest_00001.bmp", "BmpTest_00002.bmp"})
        EXPECT_TRUE(std::filesystem::exists(folder + "/" + name)) << name;
    EXPECT_FALSE(std::filesystem::exists(folder + "/BmpTest_00003.bmp"));

    ASSERT_TRUE(frame->StartAvi());
    for (int step = 0; step <= 5; ++step)
        frame->ShowStep(step);
    EXPECT_FALSE(frame->IsRecording()); // one pass fills the film
    std::ifstream avi(folder + "/AviTest.avi", std::ios::binary);
    ASSERT_TRUE(avi.good());
    unsigned char total[4] = {};
    avi.seekg(48);
    avi.read(reinterpret_cast<char*>(total), 4);
    EXPECT_EQ(total[0] | total[1] << 8 | total[2] << 16 | total[3] << 24, 6);
    // The film asked about compression and nothing went wrong.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].type & MB_TYPEMASK, UINT(MB_YESNOCANCEL));
}

TEST_F(AtomscopeDialogs, DistanceRecordingKeepsEveryShownStep)
{
    const std::string folder = env.Path("distances");
    std::filesystem::create_directories(folder);
    frame->m_bitmapFolder = folder.c_str();
    // Atoms 1 and 3 are the C atoms of the two molecules: 2, 0.4 and 0 Å
    // apart in the initial configuration, 2, 1.8 and 3 Å in every stored
    // step of the fixture (10 Å cube).
    velt::wd::CMeasureDlg* measure = view->GetMeasureDlg();
    measure->Show();
    measure->SetDlgItemText(velt::wd::CMeasureDlg::IDC_ATOM1, "1");
    measure->SetDlgItemText(velt::wd::CMeasureDlg::IDC_ATOM2, "3");
    ASSERT_TRUE(frame->StartDistances());
    for (int step = 0; step <= 5; ++step)
        frame->ShowStep(step);
    frame->StopRecording();

    std::ifstream in(folder + "/Dist.txt");
    ASSERT_TRUE(in.good());
    std::string title;
    std::getline(in, title);
    EXPECT_EQ(title, "Distance 1 - 3");
    std::vector<std::pair<double, double>> rows;
    for (double t, d; in >> t >> d;)
        rows.emplace_back(t, d);
    // Step 0 at time 0, then stored step s at 10 s × 2 fs.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_DOUBLE_EQ(rows[0].first, 0.0);
    EXPECT_NEAR(rows[0].second, std::sqrt(4.16), 1e-5);
    for (int s = 1; s <= 5; ++s) {
        EXPECT_NEAR(rows[std::size_t(s)].first, 0.02 * s, 1e-9) << s;
        EXPECT_NEAR(rows[std::size_t(s)].second, std::sqrt(16.24), 1e-5) << s;
    }
}

TEST_F(AtomscopeDialogs, ARecordingThatCannotWriteStopsWithAMessage)
{
    frame->m_bitmapFolder = env.Path("no/such/folder").c_str();
    ASSERT_TRUE(frame->StartBitmaps());
    frame->ShowStep(1);
    EXPECT_FALSE(frame->IsRecording());
    EXPECT_EQ(boxes.Shown().size(), 1u);
    frame->ShowStep(2); // nothing more is tried
    EXPECT_EQ(boxes.Shown().size(), 1u);

    // While a distance recording runs the window stays.
    ASSERT_TRUE(frame->StartDistances());
    boxes.Clear();
    frame->OnClose();
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {IDS_CLOSE_WHILE_BUSY});
    // The measuring dialog is closed: nothing is recorded.
    EXPECT_FALSE(view->RecordDistance());
}

} // namespace atomscope_dialogs_test

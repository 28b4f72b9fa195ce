// The tools of the molecular-crystal view: measuring, searching atoms by
// number, attribute colours and saving the selection.
#include "DialogTestSupport.h"
#include "VeltDB/KesDbAtomV.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltGC/GcAtomV.h"
#include "VeltGC/GcMolCrystal.h"
#include "VeltGC/GcMolecule.h"
#include "VeltGC/KesGcEtc.h"
#include "VeltWD/McrView.h"
#include "VeltWD/MeasureDlg.h"
#include "VeltWD/SearchAtomDlg.h"
#include "VeltWD/ViewAttrDlg.h"
#include "platform/File.h"
#include "platform/ui/CommonDialogs.h"
#include "testing/DrawnRuns.h"

#include <cmath>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPageSize>
#include <QPrinter>

using namespace velt::base;
using namespace velt::db;
using namespace velt::gc;
using namespace velt::wd;
using namespace wd_test;

using velt::wd::CMeasureDlg;
using velt::wd::CSearchAtomDlg;

namespace {

// Builds a chain in which each link refers to the one before: the crystal data, the drawn crystal
// made from it, and the view that shows it. Tests that only use dialogs and commands stop after
// Build; those that click or print also call Show.
class McrToolsTest : public DialogTest {
protected:
    // One molecule of loose atoms at the given cell fractions.
    void Build(const double h[3][3], std::initializer_list<Vertex3D> atoms, const char* name = "Ar  ")
    {
        crystal = std::make_unique<KesDbMolCrystal>();
        crystal->SetHmatrix(h);
        auto* mol = new KesDbMolecule("Ar");
        for (const Vertex3D& p : atoms)
            mol->AppendAtom(new KesDbAtomV(name, p, 39.948, 0, 1.0));
        // The type lists are brought up to date after the atoms and the molecule are in, and
        // before the drawn crystal is made from them.
        mol->UpdateAtomTypeList();
        crystal->AppendMol(mol);
        crystal->UpdateMolTypeList();
        gc = std::make_unique<GcMolCrystal>(crystal.get(), Color4V(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, GcComp::SHAPE_0,
                                            GcComp::STYLE_SOLID, 0, 0);
        view = std::make_unique<CMcrView>();
        // The view gets plain pointers to the drawn crystal and to etc; the fixture keeps both and
        // has to outlast the view's use of them.
        view->SetGcMcr(gc.get());
        view->SetGcEtc(&etc);
    }
    void Show()
    {
        view->Create(nullptr, 300, 300);
        view->GetWidget()->show();
        gc->SetStyle(GcComp::STYLE_SOLID);
        view->FitProjection();
        // The picture itself is dropped. Taking it draws the scene once, and the printing test
        // depends on a picture having been taken.
        velt::base::Dib24 d;
        view->Capture(d);
    }
    void TearDown() override
    {
        // Takes the chain down from its far end: the view points to the drawn crystal, which was
        // made from the crystal data.
        view.reset();
        gc.reset();
        crystal.reset();
        DialogTest::TearDown();
    }
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The left button is the one that changes, while buttons says what is held during the
        // event. sendEvent delivers at once, so the effect can be checked on the next line.
        QMouseEvent e(type, QPointF(at), QPointF(at), Qt::LeftButton, buttons, mods);
        QApplication::sendEvent(view->GetWidget(), &e);
    }
    void Click(QPoint at)
    {
        Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        // By the time of a release no button is held any more, hence NoButton.
        Mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
    // Gives one character per atom of the first molecule, in atom order: "101" means that atoms 1
    // and 3 are selected and atom 2 is not.
    std::string Selection() const
    {
        std::string s;
        for (GcAtomV* a : gc->GetMolList().at(0)->GetAtomList())
            s += a->IsSpotEnabled() ? '1' : '0';
        return s;
    }
    CString Text(CWnd* w, UINT id) { return w->GetDlgItemText(id); }

    std::unique_ptr<KesDbMolCrystal> crystal;
    std::unique_ptr<GcMolCrystal> gc;
    std::unique_ptr<CMcrView> view;
    KesGcEtc etc;
};

const double kCube[3][3] = {{10, 0, 0}, {0, 10, 0}, {0, 0, 10}};

} // namespace

TEST_F(McrToolsTest, MeasuresTypedAtomsInATriclinicCell)
{
    // a = 2, b = 3, c = 4, gamma = 120 degrees: the columns are a, b, c.
    const double h[3][3] = {{2, 3 * std::cos(2 * M_PI / 3), 0}, {0, 3 * std::sin(2 * M_PI / 3), 0}, {0, 0, 4}};
    // The fractions differ by (0.5, 0.5, 0.25). In x this gives 0.5 * 2 - 0.5 * 1.5 = 0.25, in y
    // 0.5 * 3 * 0.866 = 1.29904, in z 0.25 * 4 = 1. The squares add up to 2.75, so the distance is
    // 1.65831.
    Build(h, {Vertex3D(0, 0, 0), Vertex3D(0.5, 0.5, 0.25)});
    view->OnUpdate();
    CMeasureDlg* m = view->GetMeasureDlg();
    m->SetDlgItemText(CMeasureDlg::IDC_ATOM1, "1");
    m->SetDlgItemText(CMeasureDlg::IDC_ATOM2, "2");
    m->OnCommand(CMeasureDlg::IDC_APPLY, BN_CLICKED);
    EXPECT_EQ("0.25", Text(m, CMeasureDlg::IDC_DX));
    EXPECT_EQ("1.29904", Text(m, CMeasureDlg::IDC_DY));
    EXPECT_EQ("1", Text(m, CMeasureDlg::IDC_DZ));
    EXPECT_EQ("1.65831", Text(m, CMeasureDlg::IDC_DIST));
    // The box shows a rounded text, while GetDist keeps the full value.
    EXPECT_NEAR(std::sqrt(2.75), m->GetDist(), 1e-12);
    EXPECT_TRUE(etc.lineShown);
    EXPECT_EQ("11", Selection());

    // A number that names no atom gives no measurement.
    m->SetDlgItemText(CMeasureDlg::IDC_ATOM2, "7");
    m->OnCommand(CMeasureDlg::IDC_APPLY, BN_CLICKED);
    // Atom 1 is still found and stays selected; atom 2 loses its mark because number 7 replaced
    // it.
    EXPECT_EQ("10", Selection());

    // A document update clears everything.
    view->OnUpdate();
    EXPECT_EQ("", Text(m, CMeasureDlg::IDC_ATOM1));
    EXPECT_EQ("", Text(m, CMeasureDlg::IDC_DIST));
    EXPECT_FALSE(etc.lineShown);
}

TEST_F(McrToolsTest, WithTheMeasureDialogShownClicksOnlyMeasure)
{
    Build(kCube, {Vertex3D(0.5, 0.2, 0.5), Vertex3D(0.5, 0.5, 0.5), Vertex3D(0.5, 0.8, 0.5)});
    Show();
    view->OnUpdate();
    view->RotateF();
    view->Measure(); // switches to select mode
    CMeasureDlg* m = view->GetMeasureDlg();
    ASSERT_TRUE(m->IsShown());
    EXPECT_EQ(VIEW_SELECT, view->GetViewing()->GetViewMode());
    // Whole-molecule picking has to be off, or a click would select all three atoms, which belong
    // to one molecule.
    EXPECT_FALSE(gc->IsWholeMolEnabled());

    // The cell's b axis runs across the screen: the atoms are the long runs
    // of drawn pixels along the middle row, left to right.
    const std::vector<QPoint> runs = testing_support::DrawnRunsOnMiddleRow(view->GetHost()->RenderImage(), 10);
    // Must hold before the runs are indexed below; fewer runs would mean an atom that was not
    // drawn or two that overlap.
    ASSERT_EQ(3u, runs.size());
    // Turns an atom's b fraction into its place on the screen: 0.2 is the first run, 0.5 the
    // second and 0.8 the third.
    auto screen = [&](double fy) { return fy < 0.3 ? runs[0] : fy < 0.6 ? runs[1] : runs[2]; };
    Click(screen(0.2));
    EXPECT_EQ("1", Text(m, CMeasureDlg::IDC_ATOM1));
    EXPECT_EQ("100", Selection());
    Click(screen(0.8));
    EXPECT_EQ("3", Text(m, CMeasureDlg::IDC_ATOM2));
    EXPECT_EQ("101", Selection());
    // (0.8 - 0.2) * 10 = 6; with atom 2 in place of atom 3 it becomes (0.5 - 0.2) * 10 = 3.
    EXPECT_EQ("6", Text(m, CMeasureDlg::IDC_DIST));

    // Fix 1 keeps atom 1: a click changes atom 2 only.
    m->CheckDlgButton(CMeasureDlg::IDC_FIX1, BST_CHECKED);
    m->OnCommand(CMeasureDlg::IDC_FIX1, BN_CLICKED);
    Click(screen(0.5));
    EXPECT_EQ("1", Text(m, CMeasureDlg::IDC_ATOM1));
    EXPECT_EQ("2", Text(m, CMeasureDlg::IDC_ATOM2));
    EXPECT_EQ("3", Text(m, CMeasureDlg::IDC_DIST));
    // Both fixed: clicks do nothing.
    m->CheckDlgButton(CMeasureDlg::IDC_FIX2, BST_CHECKED);
    Click(screen(0.8));
    EXPECT_EQ("2", Text(m, CMeasureDlg::IDC_ATOM2));
    // Neither fixed and both filled: the next click starts again.
    m->CheckDlgButton(CMeasureDlg::IDC_FIX1, BST_UNCHECKED);
    m->CheckDlgButton(CMeasureDlg::IDC_FIX2, BST_UNCHECKED);
    Click(screen(0.8));
    // The clicked atom goes into the first box and the second is emptied, so a new pair begins
    // instead of one end being replaced.
    EXPECT_EQ("3", Text(m, CMeasureDlg::IDC_ATOM1));
    EXPECT_EQ("", Text(m, CMeasureDlg::IDC_ATOM2));
    // A band drag selects nothing while measuring.
    Mouse(QEvent::MouseButtonPress, QPoint(2, 2), Qt::LeftButton);
    // The drag spans almost the whole 300 by 300 view and so passes over all the atoms; a band
    // would be sure to show.
    Mouse(QEvent::MouseMove, QPoint(298, 298), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, QPoint(298, 298), Qt::NoButton);
    EXPECT_FALSE(view->IsBandShown());

    // The same command closes the dialog again, and with it whole-molecule picking comes back.
    view->Measure();
    EXPECT_FALSE(m->IsShown());
    EXPECT_TRUE(gc->IsWholeMolEnabled());
}

TEST(SearchAtomList, FlagsTheListedNumbers)
{
    // Numbers count from 1. A reversed range is read both ways round, an open end runs to the
    // first or last number, and numbers beyond the count are dropped: "9-15" of 10 flags 9 and 10.
    // A list with no usable number, such as "x", still answers 1 with no flag set; an empty list
    // or a count of 0 answers 0.
    const struct {
        const char* list;
        int count;
        const char* flags; // "" when the answer is 0
    } cases[] = {
        {"1,3,5-8", 10, "1010111100"},
        {"8-5", 10, "0000111100"},
        {"-3", 10, "1110000000"},
        {"7-", 10, "0000001111"},
        {"-", 10, "1111111111"},
        {"0,12", 10, "0000000000"},
        {"9-15", 10, "0000000011"},
        {",,2,,", 3, "010"},
        {"x", 3, "000"},
        {"", 10, ""},
        {"1", 0, ""},
    };
    for (const auto& c : cases) {
        // Holds at least one character, so there is a place to write to even when the count is 0.
        std::string flags(static_cast<size_t>(std::max(c.count, 1)), '\0');
        const int r = CSearchAtomDlg::GetPageFlag(c.list, c.count, flags.data());
        if (!*c.flags) {
            EXPECT_EQ(0, r) << c.list;
            continue;
        }
        ASSERT_EQ(1, r) << c.list;
        // Makes whatever marks an unflagged number into '0', so the result can be compared as
        // readable text.
        for (char& f : flags)
            f = f == '1' ? '1' : '0';
        EXPECT_EQ(c.flags, flags) << c.list;
    }
    EXPECT_EQ(0, CSearchAtomDlg::GetPageFlag(nullptr, 3, nullptr));
}

TEST_F(McrToolsTest, SearchSelectsExactlyTheListedAtoms)
{
    Build(kCube, {Vertex3D(0.1, 0.1, 0.1), Vertex3D(0.2, 0.2, 0.2), Vertex3D(0.3, 0.3, 0.3), Vertex3D(0.4, 0.4, 0.4)});
    view->OnUpdate();
    view->Search();
    CSearchAtomDlg* s = view->GetSearchDlg();
    ASSERT_TRUE(s->IsShown());
    // Atom 4 is selected beforehand to show that applying a list replaces the selection: "1010"
    // and not "1011".
    gc->GetMolList()[0]->GetAtomList()[3]->EnableSpot(1);
    s->SetDlgItemText(CSearchAtomDlg::IDC_LIST, "1,3");
    s->OnCommand(CSearchAtomDlg::IDC_APPLY, BN_CLICKED);
    EXPECT_EQ("1010", Selection());
    // An empty list leaves the selection as it was.
    s->SetDlgItemText(CSearchAtomDlg::IDC_LIST, "");
    s->OnApply();
    EXPECT_EQ("1010", Selection());
    view->Search();
    EXPECT_FALSE(s->IsShown());
}

TEST_F(McrToolsTest, AttributeColoursAndBackAgain)
{
    Build(kCube,
          {Vertex3D(0.1, 0.1, 0.1), Vertex3D(0.2, 0.2, 0.2), Vertex3D(0.3, 0.3, 0.3), Vertex3D(0.4, 0.4, 0.4),
           Vertex3D(0.5, 0.5, 0.5)});
    auto atoms = gc->GetMolList()[0]->GetAtomList();
    // Atoms 2 and 4, counted from 0, share attribute 2 but should not share a colour: the
    // displacement given to atom 4 turns it cyan, where atom 2 is blue.
    const int attrs[] = {0, 1, 2, 3, 2};
    for (size_t i = 0; i < atoms.size(); ++i)
        atoms[i]->SetAttr(attrs[i]);
    atoms[4]->SetDisplace(Vertex3D(0, 0, 1));
    view->ViewRefresh();
    // Taken before the attribute colours go on. All five atoms are argon, so atom 0's colour also
    // serves to check atom 1 later.
    const Color4V element = atoms[0]->GetColor();

    view->ViewAttributes();
    EXPECT_TRUE(view->GetViewAttrDlg()->IsShown());
    const Color4V expected[] = {Color4V(0, 255, 0, 255), Color4V(255, 255, 0, 255), Color4V(0, 0, 255, 255),
                                Color4V(255, 0, 255, 255), Color4V(0, 255, 255, 255)};
    for (size_t i = 0; i < atoms.size(); ++i) {
        EXPECT_FLOAT_EQ(expected[i].r, atoms[i]->GetColor().r) << i;
        EXPECT_FLOAT_EQ(expected[i].g, atoms[i]->GetColor().g) << i;
        EXPECT_FLOAT_EQ(expected[i].b, atoms[i]->GetColor().b) << i;
    }
    view->ViewAttributes();
    EXPECT_FALSE(view->GetViewAttrDlg()->IsShown());
    // Atom 1 was yellow a moment ago, so this shows a real change back; atom 0 could not show it
    // as clearly if its element colour were green too.
    EXPECT_FLOAT_EQ(element.r, atoms[1]->GetColor().r);
    EXPECT_FLOAT_EQ(element.g, atoms[1]->GetColor().g);
    EXPECT_FLOAT_EQ(element.b, atoms[1]->GetColor().b);

    // The legend closed by the user leaves the colours; the command then
    // takes them back rather than showing a legend over element colours.
    view->ViewAttributes();
    // Closing the legend hides the dialog but leaves the colouring on, so the next command has to
    // go by the colouring and not by whether the legend is shown.
    view->GetViewAttrDlg()->OnCancel();
    EXPECT_TRUE(view->IsAttrColoring());
    view->ViewAttributes();
    EXPECT_FALSE(view->IsAttrColoring());
    EXPECT_FALSE(view->GetViewAttrDlg()->IsShown());
    EXPECT_FLOAT_EQ(element.g, atoms[1]->GetColor().g);
}

TEST_F(McrToolsTest, SavesTheSelectionInCartesianCoordinates)
{
    Build(kCube, {Vertex3D(0.1, 0.1, 0.1), Vertex3D(0.3, 0.1, 0.1), Vertex3D(0.9, 0.9, 0.9)});
    const std::string dir = env.Home() + "/out";
    std::filesystem::create_directories(dir);
    const std::string mol = dir + "/pair.mol";

    // Nothing selected: nothing written, no message.
    EXPECT_EQ(0, view->SaveSelectionTo(mol.c_str(), 1));
    EXPECT_FALSE(std::filesystem::exists(mol));
    EXPECT_TRUE(boxes.Shown().empty());

    auto atoms = gc->GetMolList()[0]->GetAtomList();
    atoms[0]->EnableSpot(1);
    atoms[1]->EnableSpot(1);
    KesDbMolecule merged;
    ASSERT_TRUE(view->MergeSelection(merged));
    ASSERT_EQ(2, merged.GetAtomCount());
    // The merged molecule is in Å about its own centre: the atoms stand at x = 1 and 3, the middle
    // is 2, so they come out at -1 and 1. Both have y = 1, which becomes 0. The third atom is not
    // selected and has no part in this.
    EXPECT_NEAR(-1.0, merged.GetAtomAt(0)->position.x, 1e-9);
    EXPECT_NEAR(1.0, merged.GetAtomAt(1)->position.x, 1e-9);
    EXPECT_NEAR(0.0, merged.GetAtomAt(1)->position.y, 1e-9);

    // The path keeps its .mol ending on each round, so the number alone chooses the format; each
    // round also writes over the file of the one before.
    for (int filter : {1, 2, 3}) {
        EXPECT_EQ(1, view->SaveSelectionTo(mol.c_str(), filter)) << filter;
        std::string text;
        ASSERT_TRUE(platform::ReadWholeFile(mol, text));
        EXPECT_NE(std::string::npos, text.find("Ar")) << filter;
    }
    EXPECT_TRUE(boxes.Shown().empty());

    // A folder that cannot be written: reported, nothing left behind.
    const std::string bad = dir + "/missing/pair.mol";
    EXPECT_EQ(-1, view->SaveSelectionTo(bad.c_str(), 1));
    EXPECT_EQ(std::vector<UINT> {40111}, boxes.ShownIds());
    EXPECT_FALSE(std::filesystem::exists(bad));
}

// Save Selection as Molecule as a user does it: the type picked in the
// dialog's own box (which shows short descriptions) decides the format, and
// a bare name takes the type's extension.
TEST_F(McrToolsTest, TheTypePickedInTheBoxDecidesTheMoleculeFormat)
{
    Build(kCube, {Vertex3D(0.1, 0.1, 0.1), Vertex3D(0.3, 0.1, 0.1)});
    gc->EnableSpot(1);
    const std::string dir = env.Home() + "/out";
    std::filesystem::create_directories(dir);
    // Written straight in the third format, as the pattern that the file saved through the dialog
    // must match.
    ASSERT_EQ(1, view->SaveSelectionTo((dir + "/expected.csf").c_str(), 3));
    std::string expected;
    ASSERT_TRUE(platform::ReadWholeFile(dir + "/expected.csf", expected));

    platform::ui::SetModalDriver([&](CWnd& w) {
        auto* types = w.GetWidget()->findChild<QComboBox*>("fileTypeCombo");
        auto* field = w.GetWidget()->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(types && field);
        auto press = [](QWidget* to, int key, const QString& text = {}) {
            QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
            QApplication::sendEvent(to, &event);
        };
        static_cast<CFileDialog&>(w).SetFolderPath(dir.c_str());
        // Two steps down from the first entry reach the third type, the one used for the expected
        // file.
        press(types, Qt::Key_Down);
        press(types, Qt::Key_Down);
        // The letters are sent as key events with text but no key code; the field takes in the
        // text as if typed.
        for (QChar c : QString("pair"))
            press(field, 0, c);
        press(field, Qt::Key_Return);
    });
    view->SaveMcrToFile();
    // The driver refers to local variables of this test, so it must not stay set after they are
    // gone.
    platform::ui::SetModalDriver(nullptr);
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(dir + "/pair.csf", text));
    EXPECT_EQ(expected, text);
}

TEST_F(McrToolsTest, MdlLimitIsCheckedBeforeTheFileIsTouched)
{
    const std::string dir = env.Home() + "/out";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/big.mdl";
    // Gives the refused save something to destroy: if the file were opened before the count is
    // checked, this text would be lost.
    ASSERT_TRUE(platform::WriteFileAtomically(path, "keep me\n"));

    // One atom over the limit, then the limit itself. The refusal has to come first, while the
    // file still holds the old text.
    for (int n : {1000, 999}) {
        crystal = nullptr;
        Build(kCube, {});
        auto* mol = static_cast<KesDbMolecule*>(crystal->GetMolAt(0));
        // Steps of 0.001 keep even the last of 1000 atoms inside the cell, at 0.999.
        for (int i = 0; i < n; ++i)
            mol->AppendAtom(new KesDbAtomV("Ar  ", Vertex3D(0.001 * i, 0.5, 0.5), 39.948, 0, 1.0));
        mol->UpdateAtomTypeList();
        // Build made the drawn crystal while the molecule was still empty, so it is made again
        // with the atoms in. That frees the one the view was given, and the view must be pointed
        // to the new one before it is used.
        gc = std::make_unique<GcMolCrystal>(crystal.get(), Color4V(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, GcComp::SHAPE_0,
                                            GcComp::STYLE_SOLID, 0, 0);
        view->SetGcMcr(gc.get());
        gc->EnableSpot(1);
        // Drops the message of the round before, so that each round is judged by its own.
        boxes.Clear();
        if (n == 1000) {
            EXPECT_EQ(0, view->SaveSelectionTo(path.c_str(), 2));
            EXPECT_EQ(std::vector<UINT> {40043}, boxes.ShownIds());
            std::string text;
            ASSERT_TRUE(platform::ReadWholeFile(path, text));
            EXPECT_EQ("keep me\n", text); // the old file is untouched
        } else {
            EXPECT_EQ(1, view->SaveSelectionTo(path.c_str(), 2));
            EXPECT_TRUE(boxes.Shown().empty());
        }
    }
}

TEST_F(McrToolsTest, PrintsTheViewAsDrawnToAPdfPage)
{
    Build(kCube, {Vertex3D(0.5, 0.5, 0.5)});
    Show();
    const std::string pdf = env.Home() + "/view.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    // A page twice as tall as wide.
    printer.setPageSize(QPageSize(QSizeF(100, 200), QPageSize::Millimeter));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    ASSERT_TRUE(view->Print(printer));
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(pdf, text));
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the file begins with the PDF mark.
    EXPECT_EQ(0u, text.rfind("%PDF-", 0));
    // Without a picture taken, nothing prints.
    CMcrView blank;
    EXPECT_FALSE(blank.OnPrint(printer));
}

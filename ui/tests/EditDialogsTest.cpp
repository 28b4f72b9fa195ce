/*
 * Drives the edit dialogs against an in-memory FakeSystemView and checks what they show, what they
 * ask of the view and which files they write. A test builds a dialog on the view and hands Run a
 * driver that fills controls and clicks buttons while the dialog is open; the results are then
 * read from the fake's counters, its undo list, the message ids in boxes, or the material files.
 * Each test starts from the system that FillWaterArgon builds, in a private folder of its own, so
 * expected rows and atom counts follow from those two waters and three argon atoms.
 */
#include "DialogTestSupport.h"
#include "FakeSystemView.h"
#include "VeltWD/EditDelAroundDlg.h"
#include "VeltWD/EditExtendCellDlg.h"
#include "VeltWD/EditImageCellDlg.h"
#include "VeltWD/EditLightingDlg.h"
#include "VeltWD/EditMirrorDlg.h"
#include "VeltWD/EditSymmetryDlg.h"
#include "VeltWD/SelEachCompDlg.h"
#include "VeltWD/UpDownCtrl.h"
#include "VeltWD/ViewCompDlg.h"
#include "VeltDB/CRegManager.h"
#include "VeltDB/KesEnv.h"
#include "VeltDB/MaterialEnv.h"
#include "platform/NumericLocale.h"

#include <filesystem>

using namespace velt::wd;
using namespace velt::base;
using namespace velt::db;
using namespace wd_test;

namespace fs = std::filesystem;

namespace {

// The view is a member, so every test gets a fresh system, selection and set of counters.
class EditDialogTest : public DialogTest {
protected:
    void SetUp() override
    {
        // The base SetUp comes first because the lines below already use env. The Location4 value
        // must be written before a dialog asks for the materials folder, since the tests expect
        // that folder below this private one.
        DialogTest::SetUp();
        KesEnv::ResetToDefaults();
        folder = env.Path("private");
        fs::create_directories(folder);
        CRegManager().WriteProfileString("Common Environment", "Location4", folder.c_str());
        FillWaterArgon(view.system);
    }
    void TearDown() override
    {
        KesEnv::ResetToDefaults();
        // The limit is static and outlives the dialog. Putting it back here keeps a test that
        // lowered it from affecting the next one.
        CEditSymmetryDlg::SetAtomLimit(1000000);
        DialogTest::TearDown();
    }
    // Asks MaterialEnv for the folder on each call, so the path follows the location that SetUp
    // wrote.
    std::string MaterialFile(const char* name) const { return MaterialEnv::GetFolder().str() + "/" + name + ".ini"; }

    FakeSystemView view;
    std::string folder;
};

// Only text ended by a newline counts as a line: "a\nb" gives just "a". A count of four therefore
// also proves that the last line of the file is terminated.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t from = 0;
    // The condition finds the next newline and the step moves just past it. An empty line yields
    // an empty string, and the loop ends when no newline is left.
    for (size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
        lines.push_back(text.substr(from, nl - from));
    return lines;
}

} // namespace

// Apply must touch the selected kind alone. The list starts on row 0, the waters, so WAT gets a
// file and Ar gets none.
TEST_F(EditDialogTest, MaterialEditorShowsTheDefaultAndWritesTheChosenKindOnly)
{
    CEditLightingDlg dlg(&view);
    Run(dlg, [&] {
        auto* list = dlg.GetDlgItemAs<CListBox>(CEditLightingDlg::IDC_KINDS);
        ASSERT_EQ(2, list->GetCount());
        EXPECT_EQ(0, list->GetCurSel());
        // Colour parts are shown with six decimals and the shininess, control 3047, with two, so
        // the texts are compared exactly rather than as numbers.
        const std::pair<UINT, const char*> shown[] = {
            {3017, "0.231250"}, {3021, "1.000000"}, {3018, "0.277500"}, {3030, "0.773911"}, {3047, "10.00"}};
        for (auto [id, text] : shown)
            EXPECT_EQ(CString(text), dlg.GetDlgItemText(id)) << id;
        Click(dlg, 1027); // preset 12
        // The preset sets the same alpha in all three colours, not only in the first.
        for (UINT alpha : {3021, 3029, 3035})
            EXPECT_EQ(CString("0.550000"), dlg.GetDlgItemText(alpha)) << alpha;
        EXPECT_EQ(CString("76.80"), dlg.GetDlgItemText(3047));
        EXPECT_EQ(0, view.material) << "nothing before Apply";
        Click(dlg, CEditLightingDlg::IDC_APPLY);
        Click(dlg, IDCANCEL);
    });
    // The file holds one line for each of the three colours and a last one for the shininess.
    // Numbers are padded to fixed widths, which is why the expected strings begin with spaces.
    auto lines = Lines(testing_support::TempEnvironment::ReadFile(MaterialFile("WAT")));
    ASSERT_EQ(4u, lines.size());
    EXPECT_EQ("  0.021500   0.174500   0.021500   0.550000", lines[0]);
    EXPECT_EQ(" 76.80", lines[3]);
    EXPECT_FALSE(fs::exists(MaterialFile("Ar")));
    // One Apply switches material drawing on and redraws once; the Cancel after it adds nothing.
    EXPECT_EQ(1, view.material);
    EXPECT_EQ(1, view.redraws);

    // Reopened, the kind shows its file; the other kind still the default.
    CEditLightingDlg again(&view);
    Run(again, [&] {
        EXPECT_EQ(CString("0.021500"), again.GetDlgItemText(3017));
        // Selecting a row from code sends no LBN_SELCHANGE, so the notification is passed by hand
        // to make the dialog load the other kind.
        again.GetDlgItemAs<CListBox>(CEditLightingDlg::IDC_KINDS)->SetCurSel(1);
        again.OnCommand(CEditLightingDlg::IDC_KINDS, LBN_SELCHANGE);
        EXPECT_EQ(CString("0.231250"), again.GetDlgItemText(3017));
    });
}

// Three refusals in turn: no kind at all, a kind whose name is no file name, and a folder that
// cannot be made. In each of them material drawing must stay off.
TEST_F(EditDialogTest, MaterialEditorRefusesWhatItCannotStore)
{
    // No kinds: Apply is disabled and OK writes nothing.
    view.system.ClearMol();
    // Brings the type list in step with the emptied molecule list before the dialog reads the
    // kinds.
    view.system.UpdateMolTypeList();
    CEditLightingDlg empty(&view);
    EXPECT_EQ(IDOK, Run(empty, [&] {
                  EXPECT_FALSE(empty.GetDlgItem(CEditLightingDlg::IDC_APPLY)->IsWindowEnabled());
                  Click(empty, IDOK);
              }));
    // Not even the folder may be created when there is nothing to store.
    EXPECT_FALSE(fs::exists(MaterialEnv::GetFolder().str()));
    EXPECT_EQ(0, view.material);

    // A kind name that names no file in the materials folder.
    view.system.AppendMol(new KesDbMolecule("../etc"));
    view.system.UpdateMolTypeList();
    CEditLightingDlg refused(&view);
    Run(refused, [&] {
        Click(refused, IDOK);
        // A refused OK leaves the dialog open, so the user can still read or cancel it.
        EXPECT_TRUE(refused.IsWindowVisible());
    });
    EXPECT_EQ(std::vector<UINT> {40105}, boxes.ShownIds());
    EXPECT_EQ(0, view.material) << "material drawing only after a good write";

    // A write that fails.
    boxes.Clear();
    // Water and argon come back so that the names are valid again and only the write itself can
    // fail.
    view.system.ClearMol();
    FillWaterArgon(view.system);
    // A plain file takes the place of the materials folder, so the folder cannot be created. This
    // works only because the earlier steps have left that path unused.
    env.WriteFile("private/Materials", "not a folder");
    CEditLightingDlg failed(&view);
    Run(failed, [&] { Click(failed, CEditLightingDlg::IDC_APPLY); });
    EXPECT_EQ(std::vector<UINT> {40106}, boxes.ShownIds());
    EXPECT_EQ(0, view.material);
}

// Covers the picker for stored materials, first on its own with no files, then opened from the
// material editor.
TEST_F(EditDialogTest, UserMaterialsAreListedByNameWithTheirValues)
{
    CEditLightUserDlg none;
    EXPECT_EQ(IDOK, Run(none, [&] {
                  EXPECT_EQ(0, none.GetDlgItemAs<CListBox>(CEditLightUserDlg::IDC_FILES)->GetCount());
                  Click(none, IDOK);
              }));
    // With no file to choose, OK still closes the picker, and the values it hands back are zeros.
    EXPECT_EQ(0.0f, none.m_values[0][0]);
    EXPECT_EQ(0.0f, none.m_shininess);

    MaterialEnv b;
    b.m_shininess = 50;
    // Beta is written before alpha, so finding alpha in row 0 shows sorting by name and not by
    // time of creation.
    ASSERT_TRUE(b.WriteMaterial("beta"));
    MaterialEnv a;
    a.m_ambient = Color4V(0.5f, 0.25f, 0.125f, 1.0f);
    ASSERT_TRUE(a.WriteMaterial("alpha"));
    // The upper-case extension checks that files are matched without regard to case. The text file
    // written next must not be listed, which leaves two entries.
    fs::rename(MaterialFile("alpha"), MaterialEnv::GetFolder().str() + "/alpha.INI");
    env.WriteFile("private/Materials/notes.txt", "x");

    CEditLightingDlg dlg(&view);
    // One driver serves two windows. The picker opens inside the click on IDC_USER, so the driver
    // is entered again for it, and the cast tells which window is asking.
    platform::ui::SetModalDriver([&](CWnd& w) {
        if (auto* user = dynamic_cast<CEditLightUserDlg*>(&w)) {
            auto* list = user->GetDlgItemAs<CListBox>(CEditLightUserDlg::IDC_FILES);
            ASSERT_EQ(2, list->GetCount());
            CString first;
            list->GetText(0, first);
            EXPECT_EQ(CString("alpha"), first);
            EXPECT_EQ(CString("0.500000"), user->GetDlgItemText(3017));
            Click(*user, IDOK);
        } else if (&w == &dlg) {
            Click(dlg, CEditLightingDlg::IDC_USER);
            // The click returns only after the picker has closed, so the editor already shows
            // alpha here: 0.25 is the second ambient part. The shininess of 10.00 is the default
            // that alpha was stored with, not the 50 of beta.
            EXPECT_EQ(CString("0.250000"), dlg.GetDlgItemText(3019)) << "the user material is shown";
            EXPECT_EQ(CString("10.00"), dlg.GetDlgItemText(3047));
        }
    });
    dlg.DoModal();
}

// An edge takes part only if its box is checked, and an increment that leaves an edge without
// length is refused before anything reaches the view.
TEST_F(EditDialogTest, ExtendCellPassesCheckedAxesOnlyAndRefusesAVanishingEdge)
{
    CEditExtendCellDlg dlg(&view);
    EXPECT_EQ(IDOK, Run(dlg, [&] {
                  EXPECT_FALSE(dlg.GetDlgItem(8076)->IsWindowEnabled());
                  // The 5 is typed into a field whose axis stays off. It must reach the view as 0,
                  // not as 5.
                  dlg.SetDlgItemText(8075, "5"); // a stays unchecked
                  Click(dlg, 8011);
                  EXPECT_TRUE(dlg.GetDlgItem(8076)->IsWindowEnabled());
                  dlg.SetDlgItemText(8076, "2");
                  dlg.GetDlgItemAs<CComboBox>(8058)->SetCurSel(2);
                  Click(dlg, IDOK);
              }));
    // The arguments come in pairs of direction and increment for a, b and c. Only b is set:
    // direction 2 from the combo box row and an increment of 2.
    EXPECT_EQ((std::vector<double> {0, 0, 2, 2, 0, 0}), view.extendArgs);
    EXPECT_EQ(1u, view.undo.size()) << "one undo group";

    view.undo.clear();
    view.extendArgs.clear();
    CEditExtendCellDlg shrink(&view);
    EXPECT_EQ(IDCANCEL, Run(shrink, [&] {
                  Click(shrink, 8010);
                  // The edge is 10 Å long, so -10 would leave 10 - 10 = 0. The dialog answers with
                  // message 40108 and stays open, and the run then ends as IDCANCEL.
                  shrink.SetDlgItemText(8075, "-10");
                  Click(shrink, IDOK);
                  EXPECT_TRUE(shrink.IsWindowVisible());
              }));
    EXPECT_EQ(std::vector<UINT> {40108}, boxes.ShownIds());
    EXPECT_TRUE(view.extendArgs.empty());
    // The undo group must not be opened before the input has been checked, or a refused edit would
    // leave an empty step behind.
    EXPECT_TRUE(view.undo.empty());
}

// The row number in each list is the image count itself, so six rows stand for the counts 0 to 5.
TEST_F(EditDialogTest, ImageCellsSetTheCountsOfListsWithASelection)
{
    view.images[0] = 1;
    view.images[1] = 7; // beyond the list: no selection, kept
    CEditImageCellDlg dlg(&view);
    EXPECT_EQ(IDOK, Run(dlg, [&] {
                  EXPECT_EQ(1, dlg.GetDlgItemAs<CComboBox>(8024)->GetCurSel());
                  // A count of 7 has no row among 0 to 5, so the list shows no selection. OK then
                  // skips that axis and the 7 survives.
                  EXPECT_EQ(CB_ERR, dlg.GetDlgItemAs<CComboBox>(8026)->GetCurSel());
                  EXPECT_EQ(6, dlg.GetDlgItemAs<CComboBox>(8028)->GetCount());
                  dlg.GetDlgItemAs<CComboBox>(8028)->SetCurSel(5);
                  Click(dlg, IDOK);
              }));
    EXPECT_EQ(1, view.images[0]);
    EXPECT_EQ(7, view.images[1]);
    EXPECT_EQ(5, view.images[2]);
    EXPECT_EQ(1, view.redraws);
}

// The counts multiply the 9 atoms and the edges of the system. Each accepted change shows the
// preview again; a refused one leaves it as it was.
TEST_F(EditDialogTest, RepetitionPreviewFollowsTheCountsWithinTheAtomLimit)
{
    CEditSymmetryDlg dlg(&view);
    EXPECT_EQ(IDOK, Run(dlg, [&] {
                  EXPECT_EQ(CString("1"), dlg.GetDlgItemText(8024));
                  EXPECT_EQ(CString("(10.000000)"), dlg.GetDlgItemText(1268));
                  // Two waters of three atoms and three argon atoms make 9, shown as soon as the
                  // dialog opens.
                  EXPECT_EQ(9, view.preview.atoms);
                  EXPECT_GE(view.previewSize, 300) << "the preview is as wide as its place";
                  dlg.SetDlgItemText(8024, "3");
                  // The preview is updated when the field loses the focus. Setting text from code
                  // does not move the focus, so the notification is sent by hand.
                  dlg.OnCommand(8024, EN_KILLFOCUS);
                  EXPECT_EQ(27, view.preview.atoms);
                  EXPECT_DOUBLE_EQ(30.0, view.preview.a);
                  EXPECT_EQ(CString("30.000000"), dlg.GetDlgItemText(1265));

                  // The arrows step the count and update.
                  dlg.GetDlgItemAs<CUpDownCtrl>(8027)->Step(1);
                  EXPECT_EQ(CString("2"), dlg.GetDlgItemText(8026));
                  // 9 atoms times 3 along a and 2 along b make 54.
                  EXPECT_EQ(54, view.preview.atoms);

                  // The number of shows is kept because an equal atom count alone would not reveal
                  // that the preview had been shown again.
                  int shows = view.preview.shows;
                  dlg.SetDlgItemText(8028, "0");
                  dlg.OnCommand(8028, EN_KILLFOCUS);
                  EXPECT_EQ(std::vector<UINT> {40018}, boxes.ShownIds());
                  EXPECT_EQ(shows, view.preview.shows) << "the preview keeps its last state";

                  boxes.Clear();
                  // The limit drops only after 54 atoms are on show. The next count asks for 9 * 3
                  // * 2 * 4 = 216, above 100, and is refused with its own message.
                  CEditSymmetryDlg::SetAtomLimit(100);
                  dlg.SetDlgItemText(8028, "4");
                  dlg.OnCommand(8028, EN_KILLFOCUS);
                  EXPECT_EQ(std::vector<UINT> {40107}, boxes.ShownIds()) << "216 atoms are over the limit";
                  EXPECT_EQ(54, view.preview.atoms);
                  CEditSymmetryDlg::SetAtomLimit(1000000);

                  boxes.Clear();
                  // No focus notification is sent here, so OK has to check the count itself. It
                  // gives the same message as the zero did and keeps the dialog open.
                  dlg.SetDlgItemText(8028, "-2");
                  Click(dlg, IDOK);
                  EXPECT_TRUE(dlg.IsWindowVisible());
                  EXPECT_EQ(std::vector<UINT> {40018}, boxes.ShownIds());
                  dlg.SetDlgItemText(8028, "1");
                  Click(dlg, IDOK);
              }));
    // The members hold the counts accepted by the last OK, not the refused 0, 4 or -2 for c.
    EXPECT_EQ(3, dlg.m_na);
    EXPECT_EQ(2, dlg.m_nb);
    EXPECT_EQ(1, dlg.m_nc);
}

TEST_F(EditDialogTest, DeleteAroundAndMirrorCommandsMakeOneUndoGroupOrNone)
{
    // The result serves three checks: the value returned by Run, the number of undo groups and the
    // number of calls that reached the view.
    struct Case {
        const char* radius;
        int result;
    };
    // Zero and negative radii close the dialog without a command. Only 1.5 leads to one undo group
    // and one deletion.
    for (Case c : {Case {"0", 0}, Case {"-1", 0}, Case {"1.5", 1}}) {
        view.undo.clear();
        view.deleteAroundSpot.clear();
        platform::ui::SetModalDriver([&](CWnd& w) {
            w.SetDlgItemText(CEditDelAroundDlg::IDC_RADIUS, c.radius);
            Click(w, IDOK);
        });
        EXPECT_EQ(c.result, CEditDelAroundDlg::Run(view)) << c.radius;
        EXPECT_EQ(size_t(c.result), view.undo.size()) << c.radius;
        EXPECT_EQ(size_t(c.result), view.deleteAroundSpot.size()) << c.radius;
    }
    platform::ui::SetModalDriver([&](CWnd& w) {
        // Only x and z are clicked, so the view must receive 1, 0, 1 with y left off.
        Click(w, CEditMirrorDlg::IDC_X);
        Click(w, CEditMirrorDlg::IDC_Z);
        Click(w, IDOK);
    });
    EXPECT_EQ(1, CEditMirrorDlg::Run(view));
    EXPECT_EQ((std::vector<std::vector<int>> {{1, 0, 1}}), view.mirrors);
    // The driver is shared by all dialogs, so it is removed before the test ends.
    platform::ui::SetModalDriver(nullptr);
}

// The list and the view's selection mirror each other in both directions, and the command buttons
// follow the selection.
TEST_F(EditDialogTest, ComponentListFollowsAndSetsTheSelection)
{
    CViewCompDlg dlg(&view);
    view.spots.insert({2, 1}); // the second argon atom
    Run(dlg, [&] {
        auto* list = dlg.GetDlgItemAs<CListBox>(CViewCompDlg::IDC_LIST);
        // A bonded molecule takes one row, while an unbonded one takes a row per atom: two waters
        // and three argon atoms make 5.
        ASSERT_EQ(5, list->GetCount());
        Vertex3D c = view.system.GetMolAt(1)->GetCenterOfMass();
        // The water centres are computed because they depend on the atom masses. Argon rows carry
        // the atom name padded to four characters, hence the three spaces before the bracket.
        const std::string lines[5] = {
            platform::FormatC("1. WAT (%f, %f, %f)", view.system.GetMolAt(0)->GetCenterOfMass().x,
                              view.system.GetMolAt(0)->GetCenterOfMass().y,
                              view.system.GetMolAt(0)->GetCenterOfMass().z),
            platform::FormatC("2. WAT (%f, %f, %f)", c.x, c.y, c.z), "3. Ar   (0.100000, 0.100000, 0.100000)",
            "4. Ar   (0.400000, 0.100000, 0.100000)", "5. Ar   (0.900000, 0.100000, 0.100000)"};
        for (int i = 0; i < 5; ++i) {
            CString text;
            list->GetText(i, text);
            EXPECT_EQ(lines[i], text.str()) << i;
            // Rows 0 and 1 are the waters and the argon atoms begin at row 2, so atom 1 of
            // molecule 2 is row 3.
            EXPECT_EQ(i == 3 ? 1 : 0, list->GetSel(i)) << i;
        }
        EXPECT_TRUE(dlg.GetDlgItem(CViewCompDlg::IDC_DELETE)->IsWindowEnabled());
        EXPECT_FALSE(dlg.GetDlgItem(CViewCompDlg::IDC_REPLACE)->IsWindowEnabled()) << "replace needs permission";

        Click(dlg, CViewCompDlg::IDC_NONE);
        EXPECT_TRUE(view.spots.empty());
        for (UINT id : {CViewCompDlg::IDC_DELETE, CViewCompDlg::IDC_PROPERTY, CViewCompDlg::IDC_REPLACE})
            EXPECT_FALSE(dlg.GetDlgItem(id)->IsWindowEnabled()) << id;
        Click(dlg, CViewCompDlg::IDC_ALL);
        EXPECT_EQ(5u, view.spots.size());
        // Selecting everything enables replace as well, although EnableReplace has not been
        // called.
        for (UINT id : {CViewCompDlg::IDC_DELETE, CViewCompDlg::IDC_PROPERTY, CViewCompDlg::IDC_REPLACE})
            EXPECT_TRUE(dlg.GetDlgItem(id)->IsWindowEnabled()) << id;

        // A click in the list: the view follows, and replace is off again.
        Click(dlg, CViewCompDlg::IDC_NONE);
        list->SetSel(1, TRUE);
        dlg.OnCommand(CViewCompDlg::IDC_LIST, LBN_SELCHANGE);
        // Row 1 is the second water. It comes back as a whole molecule, which the view marks with
        // atom -1.
        EXPECT_EQ((std::set<std::pair<int, int>> {{1, -1}}), view.spots);
        EXPECT_FALSE(dlg.GetDlgItem(CViewCompDlg::IDC_REPLACE)->IsWindowEnabled());
        dlg.EnableReplace(1);
        // With the permission given, the same notification that turned replace off now leaves it
        // on.
        dlg.OnCommand(CViewCompDlg::IDC_LIST, LBN_SELCHANGE);
        EXPECT_TRUE(dlg.GetDlgItem(CViewCompDlg::IDC_REPLACE)->IsWindowEnabled());

        // Cancelled commands change nothing.
        Click(dlg, CViewCompDlg::IDC_DELETE);
        Click(dlg, CViewCompDlg::IDC_PROPERTY);
        // The delete command did reach the view. Its result of 0 is what keeps m_bChanged at 0.
        EXPECT_EQ(1, view.deleteCalls);
        EXPECT_EQ(0, dlg.m_bChanged);
        Click(dlg, IDCANCEL);
    });
    EXPECT_EQ(0, dlg.m_bChanged);
}

// The checkbox decides between selecting all rows of the chosen kind and narrowing the selection
// to those rows of the kind already selected.
TEST_F(EditDialogTest, EachKindSelectsTheKindOrKeepsOnlyItsSelectedLines)
{
    struct Case {
        int flag;
        std::set<std::pair<int, int>> before, after;
    };
    // Both cases start with the second water and one argon atom selected, and the kind is water.
    // Flag 0 gives both waters; flag 1 keeps only the second one. The argon atom drops out either
    // way.
    const Case cases[] = {
        {0, {{1, -1}, {2, 0}}, {{0, -1}, {1, -1}}},
        {1, {{1, -1}, {2, 0}}, {{1, -1}}},
    };
    for (const Case& c : cases) {
        view.spots = c.before;
        CViewCompDlg dlg(&view);
        platform::ui::SetModalDriver([&](CWnd& w) {
            if (auto* each = dynamic_cast<CSelEachCompDlg*>(&w)) {
                each->GetDlgItemAs<CListBox>(CSelEachCompDlg::IDC_KINDS)->SetCurSel(0);
                each->CheckDlgButton(CSelEachCompDlg::IDC_FLAG, c.flag);
                Click(*each, IDOK);
            } else if (&w == &dlg) {
                // The click opens the kind dialog, which the first branch answers. The rows are
                // read only after it has closed.
                Click(dlg, CViewCompDlg::IDC_EACH);
                auto* list = dlg.GetDlgItemAs<CListBox>(CViewCompDlg::IDC_LIST);
                for (int i = 0; i < 5; ++i)
                    EXPECT_EQ(i < 2 && c.after.count({i, -1}) ? 1 : 0, list->GetSel(i)) << c.flag << " line " << i;
            }
        });
        dlg.DoModal();
        // The driver refers to the dialog and case of this round, so it is taken out before they
        // go.
        platform::ui::SetModalDriver(nullptr);
        EXPECT_EQ(c.after, view.spots) << c.flag;
    }

    // A command that changes the system refills the list and reports it.
    view.spots = {{0, -1}};
    view.deleteResult = 1;
    CViewCompDlg dlg(&view);
    Run(dlg, [&] {
        // The fake's EditDelete only counts and returns deleteResult, so the test removes the
        // molecule itself before the click. The refilled list then has 4 rows.
        view.system.DeleteMol(0);
        Click(dlg, CViewCompDlg::IDC_DELETE);
        EXPECT_EQ(4, dlg.GetDlgItemAs<CListBox>(CViewCompDlg::IDC_LIST)->GetCount());
    });
    EXPECT_EQ(1, dlg.m_bChanged);
}

/*
 * Opens the dialogs and property pages, works their controls from code and checks what comes out:
 * members, registry values, clipboard kinds and message boxes. Members set before opening are the
 * input, and members read after closing are the result. Modal dialogs go through the fixture's
 * Run, whose driver acts while the dialog is open; the others are created, examined and destroyed
 * directly. Each test has its own fixture and so its own temporary environment, which is why
 * defaults can be checked before anything is stored.
 */
#include "DialogTestSupport.h"
#include "FakeSystemView.h"
#include "VeltWD/PasteSpecialDlg.h"
#include "VeltWD/PeriodicTableDlg.h"
#include "VeltWD/PreferenceDlg.h"
#include "VeltWD/PropertyCellDlg.h"
#include "VeltWD/PropertyCompAttrPg.h"
#include "VeltWD/PropertyCompDlg.h"
#include "VeltWD/PropertyCompGenPg.h"
#include "VeltWD/SaveMolDlg.h"
#include "VeltWD/SelEachCompDlg.h"
#include "VeltDB/CRegManager.h"
#include "VeltDB/UDataTransEx.h"
#include "platform/Clipboard.h"

#include <QLineEdit>

using namespace velt::wd;
using namespace velt::base;
using namespace velt::db;
using namespace wd_test;

namespace {

// Reads a value through a new registry manager, past any dialog's members. A missing value comes
// back as 0xABCDEF, which no test here writes, so "never written" can be told from a stored 0.
DWORD Stored(const char* name)
{
    CRegManager reg;
    return reg.GetProfileDword("Common Environment", name, 0xABCDEF);
}

} // namespace

TEST_F(DialogTest, PeriodicTableButtonsGiveTheirAtomicNumber)
{
    // The pairs lie on both sides of a gap in the ids: up to 1043 the number is the id less 1015
    // (1043 gives 28), from 1045 on it is the id less 1016 (1045 gives 29, 1119 gives 103).
    const std::pair<UINT, int> cases[] = {{1016, 1}, {1043, 28}, {1045, 29}, {1119, 103}};
    for (const auto& c : cases) {
        // Plain names: clang 14 lets no lambda capture a structured binding.
        const UINT id = c.first;
        const int z = c.second;
        CPeriodicTableDlg dlg;
        EXPECT_EQ(IDOK, Run(dlg, [&] { Click(dlg, id); })) << id;
        EXPECT_EQ(z, dlg.m_nAtomicNumber) << id;
    }
    EXPECT_EQ(nullptr, [] {
        CPeriodicTableDlg dlg;
        CWnd* unused = nullptr;
        // The id is looked up in the driver, while the dialog and its controls exist.
        platform::ui::SetModalDriver([&](CWnd&) { unused = dlg.GetDlgItem(1044); });
        dlg.DoModal();
        return unused;
    }()) << "1044 is no element";
    CPeriodicTableDlg cancelled;
    EXPECT_EQ(IDCANCEL, Run(cancelled, [&] { Click(cancelled, IDCANCEL); }));
    // Cancel leaves the number at 0, which no element has, so callers can tell that nothing was
    // picked.
    EXPECT_EQ(0, cancelled.m_nAtomicNumber);
}

TEST_F(DialogTest, ColourPreferencesDefaultsAndWritesOnlyChangedColours)
{
    // Nothing is stored yet, so these are the built-in defaults.
    CPreferenceDlg fresh;
    EXPECT_EQ(0x000000u, fresh.m_colBg);
    EXPECT_EQ(0xFFFFFFu, fresh.m_colFg);
    EXPECT_EQ(0x00FF00u, fresh.m_colMd);
    EXPECT_EQ(0x0000FFu, fresh.m_colHl);
    EXPECT_EQ(1, fresh.m_nStyle);
    EXPECT_EQ(0, fresh.m_nMaterial);

    fresh.WriteBackgroundColor(0x112233);
    fresh.WriteMaterial(5);
    // The 5 passed in is stored as 1, so the value is not written as given.
    EXPECT_EQ(1u, Stored("Material"));
    EXPECT_EQ(0x000000u, fresh.m_colBg) << "the write operations leave the members";

    CPreferenceDlg cancelled;
    // A new dialog picks up the stored colour in its constructor, before it is opened.
    EXPECT_EQ(0x112233u, cancelled.m_colBg);
    // The Default button changes only the working copy, m_colWorkBg. Cancel drops that copy, so
    // both the member and the registry keep 0x112233.
    Run(cancelled, [&] {
        Click(cancelled, CPreferenceDlg::IDC_DEFAULT);
        EXPECT_EQ(0x000000u, cancelled.m_colWorkBg);
        Click(cancelled, IDCANCEL);
    });
    EXPECT_EQ(0x112233u, Stored("BackgroundColor"));
    EXPECT_EQ(0x112233u, cancelled.m_colBg);

    // The same click followed by OK carries the working copy into the member and the registry. The
    // background really changes here, from 0x112233 to 0.
    CPreferenceDlg dlg;
    EXPECT_EQ(IDOK, Run(dlg, [&] {
                  Click(dlg, CPreferenceDlg::IDC_DEFAULT);
                  Click(dlg, IDOK);
              }));
    EXPECT_EQ(0x000000u, Stored("BackgroundColor"));
    EXPECT_EQ(0x000000u, dlg.m_colBg);
    // These colours already had their default values. Had OK written them all the same, Stored
    // would give for example 0xFFFFFF for the foreground instead of 0xABCDEF.
    for (const char* unchanged : {"ForegroundColor", "MdCellColor", "HighlightColor"})
        EXPECT_EQ(0xABCDEFu, Stored(unchanged)) << unchanged << " was not changed and must not be written";
}

TEST_F(DialogTest, PasteSpecialOffersTheKindsOnTheClipboard)
{
    // An in-memory clipboard replaces the current service, so the test neither sees nor changes
    // the user's clipboard; the old service is put back at the end.
    auto previous = platform::SetClipboardService(std::make_shared<platform::MemoryClipboard>());
    UDataTransEx::Init();
    {
        CPasteSpecialDlg empty;
        // The refused OK leaves the dialog open when the driver ends, and the run then gives
        // IDCANCEL with the kind still at -1.
        EXPECT_EQ(IDCANCEL, Run(empty, [&] {
                      EXPECT_EQ(0, empty.GetDlgItemAs<CListBox>(CPasteSpecialDlg::IDC_KINDS)->GetCount());
                      Click(empty, IDOK);
                      EXPECT_TRUE(empty.IsWindowVisible()) << "OK without a kind keeps the dialog open";
                  }));
        EXPECT_EQ(-1, empty.m_nKind);
    }
    std::unique_ptr<KesDbMolecule> water(Water(0.2));
    ASSERT_TRUE(UDataTransEx().CbSetData(water.get(), Vertex3D()));
    CPasteSpecialDlg dlg;
    EXPECT_EQ(IDOK, Run(dlg, [&] {
                  auto* list = dlg.GetDlgItemAs<CListBox>(CPasteSpecialDlg::IDC_KINDS);
                  ASSERT_EQ(1, list->GetCount());
                  CString text;
                  list->GetText(0, text);
                  EXPECT_EQ(CString("Molecule"), text);
                  EXPECT_FALSE(dlg.GetDlgItem(CPasteSpecialDlg::IDC_REPLACE)->IsWindowEnabled());
                  list->SetCurSel(0);
                  // Setting the selection from code sends no notification in a list box, so the
                  // test sends it by hand; the Replace box is enabled in answer to it.
                  dlg.OnCommand(CPasteSpecialDlg::IDC_KINDS, LBN_SELCHANGE);
                  EXPECT_TRUE(dlg.GetDlgItem(CPasteSpecialDlg::IDC_REPLACE)->IsWindowEnabled());
                  dlg.CheckDlgButton(CPasteSpecialDlg::IDC_REPLACE, BST_CHECKED);
                  Click(dlg, IDOK);
              }));
    EXPECT_EQ(CPasteSpecialDlg::KIND_MOLECULE, dlg.m_nKind);
    EXPECT_EQ(1, dlg.m_bReplace);
    platform::SetClipboardService(previous);
}

TEST_F(DialogTest, SaveMoleculeRefusesNamesOverSixteenCharacters)
{
    CSaveMolDlg dlg;
    EXPECT_EQ(IDOK, Run(dlg, [&] {
                  dlg.SetDlgItemText(CSaveMolDlg::IDC_FILE, "water");
                  // The edit takes no 17th character.
                  dlg.SetDlgItemText(CSaveMolDlg::IDC_NAME, "ABCDEFGHIJKLMNOPQ");
                  // Seventeen letters, A to Q, go in and the Q is cut off. The result after OK is
                  // the cut text, not a refusal.
                  EXPECT_EQ(CString("ABCDEFGHIJKLMNOP"), dlg.GetDlgItemText(CSaveMolDlg::IDC_NAME));
                  Click(dlg, IDOK);
              }));
    EXPECT_EQ(CString("ABCDEFGHIJKLMNOP"), dlg.m_strMolName);
    EXPECT_EQ(CString("water"), dlg.m_strFileName);
}

TEST_F(DialogTest, KindChoiceListsTheKindsAndGivesTheChosenOne)
{
    FakeSystemView view;
    FillWaterArgon(view.system);
    // OK without a choice is accepted here and gives an empty kind, unlike the paste dialog, which
    // stays open.
    CSelEachCompDlg none(&view);
    EXPECT_EQ(IDOK, Run(none, [&] {
                  EXPECT_EQ(2, none.GetDlgItemAs<CListBox>(CSelEachCompDlg::IDC_KINDS)->GetCount());
                  Click(none, IDOK);
              }));
    EXPECT_TRUE(none.m_strKind.IsEmpty());

    CSelEachCompDlg dlg(&view);
    EXPECT_EQ(IDOK, Run(dlg, [&] {
                  dlg.GetDlgItemAs<CListBox>(CSelEachCompDlg::IDC_KINDS)->SetCurSel(1);
                  dlg.CheckDlgButton(CSelEachCompDlg::IDC_FLAG, BST_CHECKED);
                  Click(dlg, IDOK);
              }));
    // Row 1 of the list is type 1 of the system, so the list keeps the order of the system's
    // types.
    EXPECT_EQ(*view.system.GetMolTypeAt(1), dlg.m_strKind);
    EXPECT_EQ(1, dlg.m_bFlag);
}

TEST_F(DialogTest, LatticeConstantsAreCheckedInOrder)
{
    // A message of 0 means the values are accepted; a focus of 0 means the focus is not checked.
    struct Case {
        double v[6];
        UINT message;
        UINT focus;
    };
    // Angles must lie between 0 and 180 without the ends, each must be less than the sum of the
    // other two, and all three together must stay under 360. Equality is refused: 100 = 30 + 70,
    // and 3 x 120 = 360, while 3 x 119 = 357 passes. The first two rows also show the order: 90,
    // 90, 180 breaks all three rules, yet only the range message 40014 is expected.
    const Case cases[] = {
        {{5, 5, 5, 90, 90, 180}, 40014, 1005}, {{5, 5, 5, 0, 90, 90}, 40014, 1003},
        {{5, 5, 5, 100, 30, 70}, 40015, 0},    {{5, 5, 5, 30, 100, 70}, 40016, 0},
        {{5, 5, 5, 30, 70, 100}, 40017, 0},    {{0, 5, 5, 90, 90, 90}, 40019, 1000},
        {{5, 5, -1, 90, 90, 90}, 40019, 1002}, {{5, 5, 5, 170, 170, 170}, 40100, 0},
        {{5, 5, 5, 120, 120, 120}, 40100, 0},  {{5, 5, 5, 119, 119, 119}, 0, 0},
        {{5, 5, 5, 60, 60, 60}, 0, 0},         {{3, 4, 5, 90, 90, 90}, 0, 0},
    };
    FakeSystemView view;
    CPropertyCellDlg dlg(&view);
    dlg.Create();
    // The dialog is shown because the focus is checked further down.
    dlg.ShowWindow(SW_SHOW);
    auto e = [&](UINT id) { return dlg.GetDlgItemAs<CEdit>(id); };
    for (const Case& c : cases) {
        // Cleared for each case, so that the comparison of ids below sees only this case's
        // message.
        boxes.Clear();
        // Ids 1000 to 1005 are the three lengths and then the three angles, in the order of v. The
        // texts have six decimals, which hold these whole numbers exactly.
        for (int i = 0; i < 6; ++i)
            dlg.SetDlgItemText(1000 + i, CString(std::to_string(c.v[i]).c_str()));
        double out[6] = {};
        int ok = CPropertyCellDlg::CheckLatticeConstants(e(1000), e(1001), e(1002), e(1003), e(1004), e(1005), out[0],
                                                         out[1], out[2], out[3], out[4], out[5]);
        const std::string what = std::to_string(c.v[3]) + "," + std::to_string(c.v[4]) + "," + std::to_string(c.v[5]);
        if (!c.message) {
            EXPECT_EQ(1, ok) << what;
            EXPECT_TRUE(boxes.Shown().empty()) << what;
            for (int i = 0; i < 6; ++i)
                EXPECT_DOUBLE_EQ(c.v[i], out[i]) << what;
            continue;
        }
        EXPECT_EQ(0, ok) << what;
        // Comparing the whole vector also makes sure that checking stops at the first broken rule,
        // with one message.
        EXPECT_EQ(std::vector<UINT> {c.message}, boxes.ShownIds()) << what;
        if (c.focus) {
            EXPECT_EQ(dlg.GetDlgItem(c.focus)->GetWidget(), dlg.GetWidget()->focusWidget()) << what;
        }
    }
    dlg.DestroyWindow();
}

TEST_F(DialogTest, CellDialogListsMoleculeKindsAndLooseAtomKinds)
{
    FakeSystemView view;
    FillWaterArgon(view.system);
    CPropertyCellDlg dlg(&view);
    dlg.m_a = dlg.m_b = dlg.m_c = 10;
    dlg.m_alpha = dlg.m_beta = dlg.m_gamma = 90;
    dlg.SetReadOnly(1);
    Run(dlg, [&] {
        EXPECT_EQ(CString("10.000000"), dlg.GetDlgItemText(1000));
        auto* list = dlg.GetDlgItemAs<CListCtrl>(CPropertyCellDlg::IDC_COMPOSITION);
        // Loose atoms are gathered by kind: three argon atoms make one row with the count 3, next
        // to one row for the two water molecules.
        ASSERT_EQ(2, list->GetItemCount());
        EXPECT_EQ(CString("WAT"), list->GetItemText(0, 0).Trim());
        EXPECT_EQ(CString("2"), list->GetItemText(0, 1));
        EXPECT_EQ(CString("Molecule"), list->GetItemText(0, 3));
        EXPECT_EQ(CString("Ar"), list->GetItemText(1, 0).Trim());
        EXPECT_EQ(CString("3"), list->GetItemText(1, 1));
        EXPECT_EQ(CString("Atom"), list->GetItemText(1, 3));
        // 3 argon atoms in 1000 Å3: 3 × 39.948 / 6.022e23 g in 1e-21 cm3.
        EXPECT_NEAR(0.199, std::atof(list->GetItemText(1, 2).GetString()), 0.001);
    });
}

// The control states of the general page: 0 editable, 1 disabled, 2 read-only.
TEST_F(DialogTest, GeneralPageEnablesOnlyWhatTheSelectionAllows)
{
    struct Case {
        int atoms, molecules, readOnly;
        int coordOpen, orientOpen, chargeOpen;
    };
    const Case cases[] = {
        {2, 0, 0, 1, 1, 1}, // two atoms: no position, no orientation
        {1, 0, 0, 0, 1, 2}, // one atom: position editable, charge shown
        {0, 1, 0, 0, 0, 1}, // one molecule: position and angles
        {0, 1, 1, 2, 2, 1}, // read-only: shown, not editable
        {0, 2, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        CPropertyCompGenPg page;
        page.m_nAtoms = c.atoms;
        page.m_nMolecules = c.molecules;
        page.m_bReadOnly = c.readOnly;
        page.Create();
        const std::string what =
            std::to_string(c.atoms) + "/" + std::to_string(c.molecules) + "/" + std::to_string(c.readOnly);
        // Disabled is tested first, so an edit that is both disabled and read-only counts as 1.
        auto state = [&](UINT id) {
            auto* e = page.GetDlgItemAs<CEdit>(id);
            if (!e->IsWindowEnabled())
                return 1;
            return qobject_cast<QLineEdit*>(e->GetWidget())->isReadOnly() ? 2 : 0;
        };
        EXPECT_EQ(c.coordOpen, state(8010)) << what;
        EXPECT_EQ(c.orientOpen, state(8016)) << what;
        EXPECT_EQ(c.chargeOpen, state(1005)) << what;
        EXPECT_EQ(c.chargeOpen, state(1006)) << what;
        // Untouched after opening: nothing is applied.
        EXPECT_NE(0, page.GetCoordStatus()) << what;
        EXPECT_NE(0, page.GetOrientStatus()) << what;
        EXPECT_NE(0, page.GetChargeStatus()) << what;
        page.DestroyWindow();
    }

    CPropertyCompGenPg page;
    page.m_nMolecules = 1;
    // The angle is set before Create, so that 30 is the opening value against which the typed 45
    // counts as a change.
    page.m_angle2 = 30;
    page.Create();
    page.SetDlgItemText(8016, "45");
    // Leaving the page is what moves the typed text into m_angle2.
    EXPECT_TRUE(page.OnKillActive());
    EXPECT_EQ(0, page.GetOrientStatus()) << "a changed angle applies the angles";
    EXPECT_EQ(2, page.GetCoordStatus()) << "but not the position";
    EXPECT_DOUBLE_EQ(45.0, page.m_angle2);
    page.DestroyWindow();

    CPropertyCompDlg dlg;
    dlg.m_nMolecules = 1;
    // With one molecule and nothing typed the status is already 0, where the page above gave a
    // non-zero one; read-only turns it into 2.
    EXPECT_EQ(0, dlg.GetCoordStatus()) << "the dialog edits without change tracking";
    EXPECT_EQ(0, dlg.GetOrientStatus());
    dlg.SetReadOnly(1);
    EXPECT_EQ(2, dlg.GetCoordStatus());
}

TEST_F(DialogTest, AttributePageFollowsTheSurfaceFlag)
{
    struct Case {
        int surface, attr;
        int shownAttr;
        bool disp, force, radio1, radio3;
    };
    // The surface flag decides which choices are open: with it 8033 is enabled and 8035 disabled,
    // without it the reverse. An attribute whose button is disabled falls back to 0, as in rows
    // 1/3 and 0/1. The displacement field opens only for attribute 2 without the flag, the force
    // field only for attribute 3 without it.
    const Case cases[] = {
        {1, 3, 0, false, false, true, false}, {1, 2, 2, false, false, true, false},
        {0, 1, 0, false, false, false, true}, {0, 2, 2, true, false, false, true},
        {0, 3, 3, false, true, false, true},
    };
    for (const Case& c : cases) {
        CPropertyCompAttrPg page;
        page.m_bEnabled = 1;
        page.m_bSurface = c.surface;
        page.m_nAttr = c.attr;
        page.m_dx = 1.5;
        page.Create();
        const std::string what = std::to_string(c.surface) + "/" + std::to_string(c.attr);
        EXPECT_EQ(c.shownAttr, page.m_nAttr) << what;
        // The radio buttons have consecutive ids from 8032, so the attribute is the offset.
        EXPECT_TRUE(page.IsDlgButtonChecked(8032 + c.shownAttr)) << what;
        EXPECT_EQ(c.disp, bool(page.GetDlgItem(8054)->IsWindowEnabled())) << what;
        EXPECT_EQ(c.force, bool(page.GetDlgItem(8057)->IsWindowEnabled())) << what;
        EXPECT_EQ(c.radio1, bool(page.GetDlgItem(8033)->IsWindowEnabled())) << what;
        EXPECT_EQ(c.radio3, bool(page.GetDlgItem(8035)->IsWindowEnabled())) << what;
        if (c.surface && c.attr == 2) {
            EXPECT_EQ(0.0, page.m_dx) << "displacement dropped with the surface flag";
        }
        // Opening the page counts as no change, even where the attribute or the displacement was
        // corrected on the way; the status becomes 0 only after the edit below.
        EXPECT_EQ(2, page.GetAttrStatus()) << what;
        page.SetDlgItemText(8055, "0.5");
        EXPECT_EQ(0, page.GetAttrStatus()) << what;
        page.DestroyWindow();
    }
    // This page was neither enabled nor created, and it reports 1 rather than the 2 of an
    // unchanged page.
    CPropertyCompAttrPg idle;
    EXPECT_EQ(1, idle.GetAttrStatus());
}

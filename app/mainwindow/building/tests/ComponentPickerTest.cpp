// The component picker on its page: sorted listings with folder rows, the
// kept folder, damaged files that never become the choice, elements, and
// the polymer picker.
#include "BuildingDialogTestSupport.h"
#include "VeltBuildingDialogs/CNaviCellComponentPg.h"

#include "VeltDB/KesEnv.h"
#include "VeltWD/PeriodicTableDlg.h"
#include "VeltWD/VeltWD.h"
#include "platform/FolderBrowser.h"
#include "platform/Resources.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace velt::builddlg;
using velt::db::KesEnv;

namespace building_test {

// A fixture whose folder tree gives the page one case of each kind: a readable file, a damaged
// one, a subfolder with a file and a subfolder without. Rows reads the list back and Choose acts
// as the user's click, so the tests go through the page's own command handling.
class ComponentPickerTest : public BuildingDialogTest {
protected:
    void SetUp() override
    {
        BuildingDialogTest::SetUp();
        env.WriteFile("mols/water.mol", SeedText("FuzzMoldb/water.mol"));
        // The upper-case extension is deliberate: the row must still read "Broken", with the tail
        // matched and cut off regardless of case.
        env.WriteFile("mols/Broken.MOL", SeedText("FuzzMoldb/cut-water.mol"));
        // The content is water again, as only the file name matters for the row "argon".
        env.WriteFile("mols/sub/argon.mol", SeedText("FuzzMoldb/water.mol"));
        std::filesystem::create_directories(env.Path("mols/empty"));
    }
    std::vector<std::string> Rows(CWnd& page)
    {
        std::vector<std::string> rows;
        auto* list = page.GetDlgItemAs<CListBox>(CNaviCellComponentPg::IDC_LIST);
        for (int i = 0; i < list->GetCount(); ++i) {
            CString t;
            list->GetText(i, t);
            rows.push_back(t.str());
        }
        return rows;
    }
    // Setting the selection and telling the page are separate steps, so LBN_SELCHANGE is sent by
    // hand after SetCurSel. A missing row ends this helper only; the calling test goes on with the
    // old selection.
    void Choose(CNaviCellComponentPg& page, const char* row)
    {
        auto* list = page.GetDlgItemAs<CListBox>(CNaviCellComponentPg::IDC_LIST);
        const int i = list->FindStringExact(-1, row);
        ASSERT_GE(i, 0) << row;
        list->SetCurSel(i);
        page.OnCommand(CNaviCellComponentPg::IDC_LIST, LBN_SELCHANGE);
    }
};

TEST_F(ComponentPickerTest, KeptFolderIsAnEntryAndFolderRowsOpenAndCannotBeLeft)
{
    // The kept folder has to be in the settings before Create, which fills the folder box and
    // selects the entry.
    settings.values[kMolRefDir] = env.Path("mols");
    CNaviCellComponentPg page;
    page.Create();
    auto* combo = page.GetDlgItemAs<CComboBox>(CNaviCellComponentPg::IDC_FOLDER);
    ASSERT_EQ(combo->GetCount(), 5) << "four fixed entries and the kept folder";
    EXPECT_EQ(combo->GetCurSel(), 4);
    EXPECT_EQ(page.m_strFolder, env.Path("mols").c_str());

    // Sorted, tails without case, then the folder rows; row 0 is a damaged
    // file: its message, and nothing chosen.
    EXPECT_EQ(Rows(page), (std::vector<std::string> {"Broken", "water", "<..>", "<empty>", "<sub>"}));
    // Creating the page already reads row 0, so the message for "Broken" appears without any
    // click.
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {IDS_MSG_MOLECULE_UNREADABLE});
    EXPECT_EQ(page.m_molecule.GetAtomCount(), 0);
    EXPECT_EQ(page.UpdateDataEx(1), 0) << "an unreadable file is no choice";

    Choose(page, "water");
    EXPECT_EQ(page.m_molecule.GetAtomCount(), 3);
    EXPECT_EQ(page.UpdateDataEx(1), 1);

    // The folder rows keep the page, and a double click opens them; the
    // opened folder is kept in the profile.
    Choose(page, "<sub>");
    // The answer depends on the selected row, not on the molecule held: water's three atoms are
    // still there, yet a folder row is refused.
    EXPECT_EQ(page.UpdateDataEx(1), 0);
    EXPECT_EQ(page.m_molecule.GetAtomCount(), 3) << "a folder row changes nothing";
    // The double click opens the row that Choose left selected, so the two calls belong together.
    page.OnCommand(CNaviCellComponentPg::IDC_LIST, LBN_DBLCLK);
    EXPECT_EQ(page.m_strFolder, env.Path("mols/sub").c_str());
    EXPECT_EQ(settings.values[kMolRefDir], env.Path("mols/sub"));
    EXPECT_EQ(Rows(page), (std::vector<std::string> {"argon", "<..>"}));
    EXPECT_EQ(page.UpdateDataEx(1), 1) << "row 0 was read";
    Choose(page, "<..>");
    page.OnCommand(CNaviCellComponentPg::IDC_LIST, LBN_DBLCLK);
    EXPECT_EQ(page.m_strFolder, env.Path("mols").c_str());
    // Four fixed entries, mols and mols/sub make 6. Going back to mols selects its existing entry
    // 4 and adds no seventh.
    EXPECT_EQ(combo->GetCount(), 6) << "each opened folder becomes an entry";
    EXPECT_EQ(combo->GetCurSel(), 4);

    // A damaged file after a good one: the choice is emptied, not kept.
    boxes.Clear();
    // Water is loaded first so that the count of 0 after "Broken" shows a molecule being emptied,
    // not one that was empty anyway.
    Choose(page, "water");
    Choose(page, "Broken");
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {IDS_MSG_MOLECULE_UNREADABLE});
    EXPECT_EQ(page.m_molecule.GetAtomCount(), 0);
    EXPECT_EQ(page.UpdateDataEx(1), 0);
    page.DestroyWindow();
}

TEST_F(ComponentPickerTest, FixedEntriesResolveAndTheBrowserCanBeCancelled)
{
    // With no kept folder in the settings, only the four fixed entries appear. Entry 0 must
    // resolve to DIR_MOL and entry 1 to DIR_PRV_MOL, and two different folders make a mix-up
    // visible.
    KesEnv::SetDir(KesEnv::DIR_MOL, env.Path("mols").c_str());
    KesEnv::SetDir(KesEnv::DIR_PRV_MOL, env.Path("mols/sub").c_str());
    CNaviCellComponentPg page;
    page.Create();
    auto* combo = page.GetDlgItemAs<CComboBox>(CNaviCellComponentPg::IDC_FOLDER);
    EXPECT_EQ(combo->GetCount(), 4);
    EXPECT_EQ(page.GetPicker()->GetFolder(), env.Path("mols").c_str());
    combo->SetCurSel(1);
    page.OnCommand(CNaviCellComponentPg::IDC_FOLDER, CBN_SELCHANGE);
    EXPECT_EQ(Rows(page), (std::vector<std::string> {"argon", "<..>"}));
    // For a fixed entry the profile keeps the entry's label, not the path it resolves to, unlike
    // the opened folder in the test above.
    EXPECT_EQ(settings.values[kMolRefDir], platform::LoadResourceString(IDS_FOLDER_PRIVATE).str());

    // The browse entry, cancelled: the entry before is selected again.
    auto old = platform::SetFolderBrowserHandler([](const platform::FolderBrowseRequest&, std::string&) { return false; });
    // Index 3 is the browse entry. It is an action and not a folder, so after a cancel the
    // selection must return to 1, the private folder chosen before.
    combo->SetCurSel(3);
    page.OnCommand(CNaviCellComponentPg::IDC_FOLDER, CBN_SELCHANGE);
    EXPECT_EQ(combo->GetCurSel(), 1);
    // Chosen: the folder becomes an entry.
    const std::string chosen = env.Path("mols/empty");
    // The result of this second call is dropped because it is only the cancelling handler; the
    // handler to put back is already in old.
    platform::SetFolderBrowserHandler([chosen](const platform::FolderBrowseRequest&, std::string& out) {
        out = chosen;
        return true;
    });
    combo->SetCurSel(3);
    page.OnCommand(CNaviCellComponentPg::IDC_FOLDER, CBN_SELCHANGE);
    platform::SetFolderBrowserHandler(old);
    // The chosen folder lands directly behind the fixed entries 0 to 3, hence index 4.
    EXPECT_EQ(combo->GetCurSel(), 4);
    EXPECT_EQ(page.m_strFolder, chosen.c_str());
    EXPECT_EQ(Rows(page), (std::vector<std::string> {"<..>"}));
    page.DestroyWindow();
}

TEST_F(ComponentPickerTest, ElementsAndTheKeepRow)
{
    CNaviCellComponentPg page;
    // The keep row is switched on before Create so that it is there when the list is first filled.
    page.EnableKeepEntry(TRUE);
    page.Create();
    page.OnCommand(CNaviCellComponentPg::IDC_ATOM, BN_CLICKED);
    EXPECT_EQ(page.m_nMode, CNaviWidgetCompList::MODE_ATOM);
    EXPECT_FALSE(page.GetPicker()->IsMoleculeMode());
    const std::vector<std::string> rows = Rows(page);
    // More than 105 rows means the keep row and at least 105 elements. The assertion also guards
    // the indexes 0, 1 and 6 used below.
    ASSERT_GT(rows.size(), 105u);
    EXPECT_EQ(rows[0], platform::LoadResourceString(IDS_KEEP_ROW).str());
    EXPECT_EQ(page.m_nKeepChosen, 1) << "row 0 keeps";
    EXPECT_EQ(page.UpdateDataEx(1), 1);

    Choose(page, rows[1].c_str());
    EXPECT_EQ(page.m_nKeepChosen, 0);
    // The atom's name carries two more spaces than the row's text, so the padding has to be added
    // before comparing.
    EXPECT_EQ(std::string(page.m_atom.GetName().GetString()), rows[1] + "  ");
    EXPECT_GT(page.m_atom.mass, 0.9);

    // The periodic table's element 1 is list row 1 behind the keep row.
    platform::ui::SetModalDriver([](CWnd& w) {
        // The cast to a reference throws if the window that opened is not the periodic table, so a
        // wrong dialog cannot pass unnoticed.
        auto& table = dynamic_cast<velt::wd::CPeriodicTableDlg&>(w);
        table.OnCommand(velt::wd::CPeriodicTableDlg::ButtonId(6), BN_CLICKED);
    });
    // The click opens the table modally and returns only when it has closed, so the driver must be
    // set before it. Button 6 must give row 6: the keep row at 0 makes element numbers and row
    // indexes equal.
    page.OnCommand(CNaviCellComponentPg::IDC_NEW, BN_CLICKED);
    auto* list = page.GetDlgItemAs<CListBox>(CNaviCellComponentPg::IDC_LIST);
    EXPECT_EQ(list->GetCurSel(), 6);
    EXPECT_EQ(std::string(page.m_atom.GetName().GetString()), rows[6] + "  ");
    page.DestroyWindow();
}

} // namespace building_test

// The cell-kind page of the navigator's build step: the template folders and
// files, previews that survive a damaged file, and the choice handed to the
// template wizard.
#include "CellWizardTestSupport.h"
#include "VeltBuildingDialogs/CNaviCellTemplateDlg.h"
#include "VeltBuildingDialogs/CNaviCellTopPg.h"
#include "VeltBuildingDialogs/CellWizards.h"
#include "VeltDB/KesEnv.h"
#include "VeltDocument/CZepDoc.h"

#include <filesystem>
#include <fstream>
#include <vector>

using namespace velt::builddlg;
using velt::db::KesEnv;

namespace cell_wizard_test {

namespace {

std::vector<std::string> KindPageRows(CWnd& page, UINT id)
{
    std::vector<std::string> rows;
    auto* list = page.GetDlgItemAs<CListBox>(id);
    for (int i = 0; i < list->GetCount(); ++i) {
        CString t;
        list->GetText(i, t);
        rows.push_back(t.str());
    }
    return rows;
}

void WriteKindPageFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

TEST_F(CellWizardTest, CellKindPageListsTemplatesAndKeepsAReadablePreview)
{
    namespace fs = std::filesystem;
    using T = CNaviCellTopPg;
    const std::string templates = env.Path("templates");
    fs::create_directories(templates);
    fs::create_directories(env.Path("own"));
    KesEnv::SetDir(KesEnv::DIR_TEMPLATE, templates.c_str());
    KesEnv::SetDir(KesEnv::DIR_PRV_TEMPLATE, env.Path("own").c_str());
    const std::string mine = platform::LoadResourceString(5105).str();
    {
        // No sub-folders: only the user's own entry.
        T page;
        ASSERT_TRUE(page.Create());
        EXPECT_EQ(page.m_nKind, T::KIND_TEMPLATE);
        EXPECT_EQ(KindPageRows(page, T::IDC_TEMPLATE_FOLDERS), std::vector<std::string> {mine});
        page.DestroyWindow();
    }
    WriteKindPageFile(templates + "/Metal/b.bdl", SeedText("FuzzBdl/cut-twokinds.bdl"));
    WriteKindPageFile(templates + "/Metal/a.bdl", SeedText("FuzzBdl/twokinds.bdl"));
    WriteKindPageFile(templates + "/Alloy/c.bdl", SeedText("FuzzBdl/twokinds.bdl"));
    WriteKindPageFile(templates + "/notes.txt", "not a folder");

    T page;
    ASSERT_TRUE(page.Create());
    EXPECT_EQ(KindPageRows(page, T::IDC_TEMPLATE_FOLDERS), (std::vector<std::string> {"Alloy", "Metal", mine}));
    ChooseRow(page, T::IDC_TEMPLATE_FOLDERS, "Metal");
    EXPECT_EQ(KindPageRows(page, T::IDC_TEMPLATE_FILES), (std::vector<std::string> {"a", "b"}));
    const int shownAtoms = page.PreviewSystem().GetAtomCount();
    EXPECT_GT(shownAtoms, 0) << "the first file is previewed";

    // A damaged file says so and leaves the preview as it was.
    boxes.Clear();
    ChooseRow(page, T::IDC_TEMPLATE_FILES, "b");
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {202});
    EXPECT_EQ(page.PreviewSystem().GetAtomCount(), shownAtoms);

    // The choice: folder 7 and the sub-folder joined to the file with "/".
    ChooseRow(page, T::IDC_TEMPLATE_FILES, "a");
    ASSERT_EQ(page.UpdateDataEx(1), 1);
    EXPECT_EQ(page.m_strFolder, KesEnv::GetDir(KesEnv::DIR_TEMPLATE));
    EXPECT_EQ(page.m_strName, CString("Metal/a"));
    int wizards = 0;
    OnModal<CNaviCellTemplateDlg>([&](CNaviCellTemplateDlg& w) {
        ++wizards;
        EXPECT_EQ(w.GetKindCount(), 2);
        Click(w, IDCANCEL);
    });
    velt::doc::CZepDoc doc;
    EXPECT_FALSE(RunCellWizard(page, &doc, nullptr));
    EXPECT_EQ(wizards, 1);

    // The user's entry stands for folder 19 and names the file alone.
    WriteKindPageFile(KesEnv::GetDir(KesEnv::DIR_PRV_TEMPLATE).str() + "/own.bdl", SeedText("FuzzBdl/twokinds.bdl"));
    ChooseRow(page, T::IDC_TEMPLATE_FOLDERS, mine.c_str());
    EXPECT_EQ(KindPageRows(page, T::IDC_TEMPLATE_FILES), std::vector<std::string> {"own"});
    ASSERT_EQ(page.UpdateDataEx(1), 1);
    EXPECT_EQ(page.m_strFolder, KesEnv::GetDir(KesEnv::DIR_PRV_TEMPLATE));
    EXPECT_EQ(page.m_strName, CString("own"));

    // The polymer list: the choice follows the selection; OK needs one.
    page.OnCommand(T::IDC_POLYMER, BN_CLICKED);
    EXPECT_TRUE(KindPageRows(page, T::IDC_TEMPLATE_FOLDERS).empty());
    auto* polymers = page.GetDlgItemAs<CListBox>(T::IDC_POLYMER_KINDS);
    polymers->SetCurSel(1);
    page.OnPolymerClicked();
    ASSERT_EQ(page.UpdateDataEx(1), 1);
    EXPECT_EQ(page.m_nPolymer, 1);
    polymers->SetCurSel(-1);
    EXPECT_EQ(page.UpdateDataEx(1), 0);
    page.DestroyWindow();
}

// The kinds without a file show the small systems shipped in folder 8.
TEST_F(CellWizardTest, CellKindPagePreviewsTheShippedSystemOfEachKind)
{
    using T = CNaviCellTopPg;
    KesEnv::SetDir(KesEnv::DIR_BITMAP, VELT_SOURCE_DIR "/data/Bitmaps");
    T page;
    ASSERT_TRUE(page.Create());
    struct Case {
        int kind, polymer, atoms;
        double a;
    };
    for (const Case& c : {Case {T::KIND_BLANK, 0, 0, 20.0}, Case {T::KIND_RANDOM, 0, 60, 20.0},
                          Case {T::KIND_POLYMER, 0, 24, 8.0}, Case {T::KIND_POLYMER, 1, 112, 20.0},
                          Case {T::KIND_LIQUID_CRYSTAL, 0, 160, 20.0}}) {
        page.SelectKind(T::KIND_TEMPLATE); // a kind that shows no shipped system
        page.GetDlgItemAs<CListBox>(T::IDC_POLYMER_KINDS)->SetCurSel(c.polymer);
        page.SelectKind(c.kind);
        EXPECT_EQ(page.PreviewSystem().GetAtomCount(), c.atoms) << "kind " << c.kind << " polymer " << c.polymer;
        EXPECT_DOUBLE_EQ(page.PreviewSystem().a, c.a) << "kind " << c.kind << " polymer " << c.polymer;
    }
    EXPECT_TRUE(boxes.ShownIds().empty());
    page.DestroyWindow();
}

} // namespace cell_wizard_test

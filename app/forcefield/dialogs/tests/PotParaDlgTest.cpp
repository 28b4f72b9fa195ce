// The assignment trace dialog: the trace's lines, and the save of the
// assigned potentials as personal libraries with its refusals.
#include "VeltForcefieldDialogs/CPotParaDlg.h"

#include "VeltDB/KesEnv.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltWD/VeltWD.h"
#include "platform/Resources.h"
#include "platform/ui/Application.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using velt::ffdlg::CPotParaDlg;

namespace ffdlg_test {

class PotParaDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.InstallShippedFiles();
        ASSERT_TRUE(velt::wd::VwdStartup());
        auto res = std::make_shared<platform::ResourceFile>();
        std::string error;
        ASSERT_TRUE(res->Load(std::string(VELT_SOURCE_LANG_DIR) + "/zep.lang", &error)) << error;
        platform::SetCurrentResources(res);
        personal = env.Path("home/PotLib");
        std::filesystem::create_directories(personal);
        velt::db::KesEnv::SetDir(velt::db::KesEnv::DIR_PRV_POTLIB, personal.c_str());
    }
    void TearDown() override
    {
        velt::db::KesEnv::ResetToDefaults();
        velt::wd::VwdShutdown();
    }
    std::vector<std::string> Lines(CPotParaDlg& dlg)
    {
        std::vector<std::string> lines;
        auto* list = dlg.GetDlgItemAs<CListBox>(CPotParaDlg::IDC_LINES);
        for (int i = 0; i < list->GetCount(); ++i) {
            CString s;
            list->GetText(i, s);
            lines.push_back(s.GetString());
        }
        return lines;
    }

    bool app = platform::ui::EnsureApplication() != nullptr;
    testing_support::TempEnvironment env;
    testing_support::ScriptedMessageBoxes boxes;
    std::string personal;
    velt::doc::CZepDoc doc;
};

TEST_F(PotParaDlgTest, ShowsTheTraceLineByLine)
{
    const struct {
        const char* text; // null: no file
        std::vector<std::string> lines;
    } cases[] = {
        {"Ethane: C-C torsion\r\n  found 9 of 9\n\nlast", {"Ethane: C-C torsion", "  found 9 of 9", "", "last"}},
        {"", {}},
        {nullptr, {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "trace" + std::to_string(n++) + ".txt";
        const std::string path = env.Path(name);
        if (c.text)
            env.WriteFile(name, c.text);
        CPotParaDlg dlg(doc);
        dlg.m_strFile = path.c_str();
        ASSERT_TRUE(dlg.Create());
        EXPECT_EQ(Lines(dlg), c.lines) << path;
        dlg.DestroyWindow();
    }
}

TEST_F(PotParaDlgTest, SavingAsksAndNeverWritesOverAFolder)
{
    CPotParaDlg dlg(doc);
    ASSERT_TRUE(dlg.Create());
    const std::filesystem::path target = std::filesystem::path(personal) / doc.GetZeputName().GetString();

    // No: nothing happens.
    boxes.Answer(IDNO);
    dlg.OnCommand(CPotParaDlg::IDC_SAVE_LIBRARY, BN_CLICKED);
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {1550});
    EXPECT_FALSE(std::filesystem::exists(target));

    // A document without potentials: the export fails with 601.
    boxes.Clear();
    boxes.Answer(IDYES);
    dlg.OnSaveLibrary();
    EXPECT_EQ(boxes.ShownIds(), (std::vector<UINT> {1550, 601}));

    // Something of that name exists: 600 with the name, and it stays.
    std::filesystem::create_directories(target);
    std::ofstream(target / "mine.txt") << "kept";
    boxes.Clear();
    boxes.Answer(IDYES);
    dlg.OnSaveLibrary();
    ASSERT_EQ(boxes.ShownIds(), (std::vector<UINT> {1550, 600}));
    EXPECT_NE(boxes.Shown()[1].text.Find(doc.GetZeputName()), -1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target), {}), 1);
    dlg.DestroyWindow();
}

} // namespace ffdlg_test

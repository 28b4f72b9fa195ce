// The shipped help: every window that asks for help by its template id finds
// a page, and every link and picture of the pages is there.
#include "CommandIds.h"
#include "VeltBuildingDialogs/CNaviCellComponentPg.h"
#include "VeltBuildingDialogs/CNaviCellLayerDlg.h"
#include "VeltBuildingDialogs/CNaviCellLayerFilePg.h"
#include "VeltBuildingDialogs/CNaviCellLayerMultPg.h"
#include "VeltBuildingDialogs/CNaviCellLcMultPg.h"
#include "VeltBuildingDialogs/CNaviCellLcTypePg.h"
#include "VeltBuildingDialogs/CNaviCellMolOrientPg.h"
#include "VeltBuildingDialogs/CNaviCellPolyDlg.h"
#include "VeltBuildingDialogs/CNaviCellPropPg.h"
#include "VeltBuildingDialogs/CNaviCellRandomCompPg.h"
#include "VeltBuildingDialogs/CNaviCellSizePg.h"
#include "VeltBuildingDialogs/CNaviCellTopPg.h"
#include "VeltBuildingDialogs/CNaviSpDlg.h"
#include "VeltConditions/CCondMoreDlg.h"
#include "VeltConditions/CCondTemplateDlg.h"
#include "VeltConditions/CMdCondScheduleDlg.h"
#include "VeltConditions/CMdCondSchedulePropDlg.h"
#include "VeltConditions/CMdOptionFilePg.h"
#include "VeltConditions/CMdOptionGenPg.h"
#include "VeltConditions/CMdOptionOther2Pg.h"
#include "VeltConditions/CMdOptionOtherPg.h"
#include "VeltConditions/CMdOptionPotentialPg.h"
#include "VeltConditions/CMdOptionShakePg.h"
#include "VeltConditions/CMdOptionTransPg.h"
#include "VeltConditions/NaviCondPages.h"
#include "platform/ui/HelpBook.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <utility>

namespace {

std::string HelpDir()
{
    return VELT_SOURCE_HELP_DIR;
}

} // namespace

TEST(ShippedHelp, EveryWindowWithHelpFindsItsPage)
{
    const platform::ui::HelpBook help(HelpDir() + "/Velt.html");
    ASSERT_TRUE(help.Exists());
    const struct {
        const char* window;
        DWORD templateId;
        const char* page;
    } windows[] = {
        {"main window (F1)", velt::mainwin::IDR_ACCEL, "main-window.html"},
        {"sheet: General", CMdOptionGenPg::IDD, "conditions.html"},
        {"sheet: External Fields", CMdOptionOther2Pg::IDD, "conditions.html"},
        {"sheet: Trans", CMdOptionTransPg::IDD, "conditions.html"},
        {"sheet: Files", CMdOptionFilePg::IDD, "conditions.html"},
        {"sheet: Others", CMdOptionOtherPg::IDD, "conditions.html"},
        {"sheet: Potential Options", CMdOptionPotentialPg::IDD, "conditions.html"},
        {"sheet: Constraints", CMdOptionShakePg::IDD, "conditions.html"},
        {"wizard: summary", CNaviCondTopPg::IDD, "conditions.html"},
        {"wizard: time", CNaviCondTimePg::IDD, "conditions.html"},
        {"wizard: output", CNaviCondOutputPg::IDD, "conditions.html"},
        {"wizard: ensemble", CNaviCondEnsemblePg::IDD, "conditions.html"},
        {"wizard: temperature and pressure", CNaviCondTempPg::IDD, "conditions.html"},
        {"wizard: others", CNaviCondOthersPg::IDD, "conditions.html"},
        {"templates", CCondTemplateDlg::IDD, "conditions.html"},
        {"schedule", CMdCondScheduleDlg::IDD, "conditions.html"},
        {"schedule point", CMdCondSchedulePropDlg::IDD, "conditions.html"},
        {"condition details", CCondMoreDlg::IDD, "conditions.html"},
        {"Build the System: kind", velt::builddlg::CNaviCellTopPg::IDD, "building.html"},
        {"random cell: components", velt::builddlg::CNaviCellRandomCompPg::IDD, "building.html"},
        {"random cell: size", velt::builddlg::CNaviCellSizePg::IDD, "building.html"},
        {"template: component", velt::builddlg::CNaviCellComponentPg::IDD, "building.html"},
        {"template, chain, layer: multiplication", velt::builddlg::CNaviCellLayerMultPg::IDD, "building.html"},
        {"chain, layer: file", velt::builddlg::CNaviCellLayerFilePg::IDD, "building.html"},
        {"layer: direction", velt::builddlg::CNaviCellLayerDirPg::IDD, "building.html"},
        {"layer: distance", velt::builddlg::CNaviCellLayerDistPg::IDD, "building.html"},
        {"amorphous polymer: chains", velt::builddlg::CNaviCellPolyCompPg::IDD, "building.html"},
        {"amorphous polymer: conditions", velt::builddlg::CNaviCellCondPg::IDD, "building.html"},
        {"liquid crystal: orientation", velt::builddlg::CNaviCellMolOrientPg::IDD, "building.html"},
        {"liquid crystal: cell", velt::builddlg::CNaviCellPropPg::IDD, "building.html"},
        {"liquid crystal: arrangement", velt::builddlg::CNaviCellLcTypePg::IDD, "building.html"},
        {"liquid crystal: layers", velt::builddlg::CNaviCellLcMultPg::IDD, "building.html"},
        {"supply molecule settings", velt::builddlg::CNaviSpCondPg::IDD, "deposition.html"},
    };
    for (const auto& w : windows)
        EXPECT_EQ(std::filesystem::path(help.PageOf(0x20000 + w.templateId)).filename(), w.page) << w.window;
}

TEST(ShippedHelp, EveryLinkAndPictureOfThePagesIsThere)
{
    const std::regex reference(R"((?:href|src)="([^"#:]+)(?:#[^"]*)?")");
    // The pages lie in Help/ and Tutorial/ side by side in the program
    // folder and reach each other through ../Help/ and ../Tutorial/.
    const std::pair<std::string, std::string> shipped[] = {{"../Help/", HelpDir()},
                                                           {"../Tutorial/", VELT_SOURCE_TUTORIAL_DIR}};
    int pages = 0, references = 0;
    for (const std::string& dir : {HelpDir(), std::string(VELT_SOURCE_TUTORIAL_DIR)}) {
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (entry.path().extension() != ".html")
                continue;
            ++pages;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string html = text.str();
            for (std::sregex_iterator it(html.begin(), html.end(), reference), end; it != end; ++it) {
                ++references;
                const std::string name = (*it)[1].str();
                std::filesystem::path target = std::filesystem::path(dir) / name;
                for (const auto& [prefix, source] : shipped)
                    if (name.starts_with(prefix))
                        target = std::filesystem::path(source) / name.substr(prefix.size());
                EXPECT_TRUE(std::filesystem::is_regular_file(target)) << entry.path() << " names " << target;
            }
        }
    }
    EXPECT_GE(pages, 12);
    EXPECT_GT(references, pages);
}

// No label of the suite's windows stands in for a name: the language files,
// the dialog declarations of the programs and the help pages name what each
// value is, or that the engine does not use it.
TEST(ShippedTexts, NoPlaceholderLabelIsLeft)
{
    const std::filesystem::path root = std::filesystem::path(HelpDir()) / ".." / ".." / "..";
    const std::regex placeholder(
        R"((Option [0-9]+( on| off)?:?|Value [0-9]+:?|Other value [0-9]+|Potential value [0-9]+|Scale factor [0-9]+:?|)"
        R"(Field value [0-9]+:?|Energy term [0-9]+|Additional value [0-9]+|Third value|Switch [AB]\b|)"
        R"((First|Second) output (switch|method)|Sixth monitored|^"Switch"$|Switch: %s))",
        std::regex::ECMAScript);
    const std::regex quoted(R"("([^"\\]|\\.)*")");
    int files = 0;
    for (const char* folder : {"lang", "app", "ui", "viewers", "frontends", "analysis", "graph2d", "platform/ui"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            const std::string path = entry.path().generic_string();
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || path.find("/tests/") != std::string::npos ||
                path.find("/fuzz/") != std::string::npos ||
                (ext != ".cpp" && ext != ".h" && ext != ".lang" && ext != ".html"))
                continue;
            ++files;
            std::ifstream in(entry.path());
            std::string line;
            for (int n = 1; std::getline(in, line); ++n) {
                if (ext == ".html") {
                    EXPECT_FALSE(std::regex_search(line, placeholder)) << path << ":" << n << ": " << line;
                    continue;
                }
                for (std::sregex_iterator it(line.begin(), line.end(), quoted), end; it != end; ++it)
                    EXPECT_FALSE(std::regex_search(it->str(), placeholder)) << path << ":" << n << ": " << it->str();
            }
        }
    }
    EXPECT_GT(files, 100);
}

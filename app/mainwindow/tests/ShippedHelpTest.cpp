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
#include "VeltBuildingDialogs/CMolGeneratorDlg.h"
#include "VeltForcefieldDialogs/CAssignPotDlg.h"
#include "VeltForcefieldDialogs/CPhysicalProperties.h"
#include "VeltMdRun/CFileEstimateDlg.h"
#include "VeltMdRun/CFileHistoryDlg.h"
#include "VeltMdRun/CMdStatusDlg.h"
#include "VeltConditions/CMdOptionDlg.h"
#include "VeltConditions/CNaviCondDlg.h"
#include "VeltDocument/CZepDoc.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/Resources.h"
#include "platform/ui/HelpBook.h"
#include "testing/KeyTyping.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace {

std::string HelpDir()
{
    return VELT_SOURCE_HELP_DIR;
}

} // namespace

namespace {

// The shipped help pages by file name: the main program's, the viewers'
// and the front ends' lie side by side in Help/, the tutorial in Tutorial/.
std::map<std::string, std::filesystem::path> ShippedPages()
{
    // The main program's help folder lies three levels below the source root, from which the
    // folders of the other programs are reached.
    const std::filesystem::path root = std::filesystem::path(HelpDir()) / ".." / ".." / "..";
    std::vector<std::filesystem::path> folders {HelpDir()};
    // A program without a help folder is passed over.
    for (const char* group : {"viewers", "frontends"})
        for (const auto& program : std::filesystem::directory_iterator(root / group))
            if (std::filesystem::is_directory(program.path() / "help"))
                folders.push_back(program.path() / "help");
    // The key is the place a page has once installed, the value is where it lies in the sources.
    // If two folders hold a page of the same name, the later one takes the entry, as both would
    // need the same place.
    std::map<std::string, std::filesystem::path> pages;
    for (const auto& folder : folders)
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".html")
                pages["Help/" + entry.path().filename().string()] = entry.path();
    pages["Tutorial/index.html"] = std::filesystem::path(VELT_SOURCE_TUTORIAL_DIR) / "index.html";
    return pages;
}

// A file that cannot be opened gives an empty text and no error, so a missing page shows up in the
// callers as a missing link or place.
std::string ReadPage(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// Ties the dialogs' template ids to the context map of the help, so that a renumbered dialog or a
// renamed page is noticed here.
TEST(ShippedHelp, EveryWindowWithHelpFindsItsPage)
{
    const platform::ui::HelpBook help(HelpDir() + "/Velt.html");
    ASSERT_TRUE(help.Exists());
    // The window column serves the failure message only. The page may carry a place after a #,
    // where one page covers several windows.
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
        {"potential sheet: Potential Options", CMdOptionPotentialPg::IDD, "potentials.html#options"},
        {"potential sheet: Constraints", CMdOptionShakePg::IDD, "potentials.html#constraints"},
        {"potential sheet: Cut-off", velt::ffdlg::CAssignPotCommonPg::IDD, "potentials.html#cutoff"},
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
        {"molecule generator", velt::builddlg::CMolGeneratorDlg::IDD, "deposition.html"},
        {"supply molecule", velt::builddlg::CSpCompPropertyDlg::IDD, "deposition.html"},
        {"physical properties", velt::ffdlg::CPhysicalProperties::IDD, "properties.html"},
        {"run status", velt::mainwin::CMdStatusDlg::IDD, "running.html"},
        {"trajectory size", velt::mainwin::CFileEstimateDlg::IDD, "running.html"},
        {"run history", velt::mainwin::CFileHistoryDlg::IDD, "running.html"},
    };
    // A window asks for help with 0x20000 added to its template id, so template 100 would ask for
    // 0x20064. Taking the file name drops the folder but keeps the place, as in
    // "potentials.html#options".
    for (const auto& w : windows)
        EXPECT_EQ(std::filesystem::path(help.PageOf(0x20000 + w.templateId)).filename(), w.page) << w.window;
}


// Every shipped page is reached from the contents by following links, and
// every place a link or the context map names ("page.html#place") is on
// its page.
TEST(ShippedHelp, EveryPageIsReachedFromTheContentsAndEveryPlaceIsThere)
{
    const auto pages = ShippedPages();
    // The pattern takes no link with a colon, which leaves out addresses with a scheme such as
    // http. The re marks around it are needed because the pattern itself contains a parenthesis
    // followed by a quote.
    const std::regex link(R"re(href="([^":]*)")re");
    // The walk keeps two collections: reached holds every page seen so far, open holds those still
    // to be read. A page enters open only when it is new to reached, so pages that link to each
    // other do not keep the loop going.
    std::set<std::string> reached {"Help/Velt.html"};
    std::vector<std::string> open {"Help/Velt.html"};
    // Turns a link into a key of the page map. From "Help/Velt.html", "running.html" becomes
    // "Help/running.html", while "../Tutorial/index.html" loses its "../" and takes its folder
    // from the link: "Tutorial/index.html".
    auto target = [](const std::string& from, std::string name) {
        std::string folder = from.substr(0, from.find('/'));
        if (name.starts_with("../")) {
            name = name.substr(3);
            folder = name.substr(0, name.find('/'));
            name = name.substr(name.find('/') + 1);
        }
        return folder + "/" + name;
    };
    // The closing quote belongs to the search, so a place is not taken as found when it is only
    // the beginning of a longer id. An unknown page counts as a missing place.
    auto hasPlace = [&](const std::string& page, const std::string& place) {
        const auto it = pages.find(page);
        return it != pages.end() && ReadPage(it->second).find("id=\"" + place + "\"") != std::string::npos;
    };
    while (!open.empty()) {
        const std::string page = open.back();
        open.pop_back();
        // Pages added later were looked up in the map before, so at() finds them. If the contents
        // page itself is missing, it throws and the test fails.
        const std::string html = ReadPage(pages.at(page));
        for (std::sregex_iterator it(html.begin(), html.end(), link), end; it != end; ++it) {
            std::string name = (*it)[1].str(), place;
            if (const auto mark = name.find('#'); mark != std::string::npos) {
                place = name.substr(mark + 1);
                name = name.substr(0, mark);
            }
            // A link that is only "#place" leaves no name and points into the page it stands on.
            const std::string to = name.empty() ? page : target(page, name);
            if (!pages.contains(to))
                continue; // a picture or a style sheet: the link test looks at those
            // Checked before the test for a new page, because a page already reached may be linked
            // again with another place.
            if (!place.empty()) {
                EXPECT_TRUE(hasPlace(to, place)) << page << " links to " << to << "#" << place;
            }
            if (reached.insert(to).second)
                open.push_back(to);
        }
    }
    for (const auto& [name, path] : pages)
        EXPECT_TRUE(reached.contains(name)) << name << " is linked from no page the contents lead to";

    // A line of the map holds an id and a page. Lines with fewer than two fields and those
    // starting with # are skipped, and only entries that name a place are checked here.
    std::ifstream map(std::filesystem::path(HelpDir()) / "Velt.map");
    std::string line;
    while (std::getline(map, line)) {
        std::istringstream fields(line);
        std::string id, page;
        if (!(fields >> id >> page) || id[0] == '#')
            continue;
        if (const auto mark = page.find('#'); mark != std::string::npos) {
            EXPECT_TRUE(hasPlace("Help/" + page.substr(0, mark), page.substr(mark + 1))) << line;
        }
    }
}


// The index has an entry for every page of the guide: the windows of the
// main road (Build the System, Potentials) and the five viewers included.
TEST(ShippedHelp, TheIndexLeadsToEveryPage)
{
    // Works on the text of the index page alone, without following any link.
    const std::string index = ReadPage(std::filesystem::path(HelpDir()) / "index.html");
    for (const auto& [name, path] : ShippedPages()) {
        const std::string file = path.filename().string();
        // The index and the search page need no entry for themselves, and the tutorial is not part
        // of the guide.
        if (file == "index.html" || file == "search.html" || name.starts_with("Tutorial/"))
            continue;
        // The search stops before the closing quote, so an entry that leads to a place on the
        // page, such as "potentials.html#options", counts too.
        EXPECT_NE(index.find("href=\"" + file), std::string::npos) << file << " has no entry in the index";
    }
    // The angle brackets make sure that the words are the complete text of an element and not part
    // of a longer one.
    for (const char* entry : {">Potentials<", ">Build the System<", ">Atomscope, the trajectory viewer<",
                              ">Gauge, the monitoring graphs<", ">Curvist, the result viewer<",
                              ">pair, pair correlation<", ">Drift, mean square displacement<"})
        EXPECT_NE(index.find(entry), std::string::npos) << entry;
}

TEST(ShippedHelp, EveryLinkAndPictureOfThePagesIsThere)
{
    // The first group ends before a #, and the place after it is matched but not kept. Links into
    // the same page have nothing before the # and do not match, nor do addresses with a colon.
    const std::regex reference(R"((?:href|src)="([^"#:]+)(?:#[^"]*)?")");
    // The pages lie in Help/ and Tutorial/ side by side in the program
    // folder and reach each other through ../Help/ and ../Tutorial/.
    const std::pair<std::string, std::string> shipped[] = {{"../Help/", HelpDir()},
                                                           {"../Tutorial/", VELT_SOURCE_TUTORIAL_DIR}};
    const auto pages = ShippedPages();
    int pageCount = 0, references = 0;
    for (const std::string& dir : {HelpDir(), std::string(VELT_SOURCE_TUTORIAL_DIR)}) {
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (entry.path().extension() != ".html")
                continue;
            ++pageCount;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string html = text.str();
            for (std::sregex_iterator it(html.begin(), html.end(), reference), end; it != end; ++it) {
                ++references;
                const std::string name = (*it)[1].str();
                // The target is looked for in up to three places: beside the page, then in the
                // source folder that a ../Help/ or ../Tutorial/ prefix stands for, and last among
                // the pages of the other programs. The sources are not laid out like the installed
                // folders, so the plain relative path is not enough.
                std::filesystem::path target = std::filesystem::path(dir) / name;
                for (const auto& [prefix, source] : shipped)
                    if (name.starts_with(prefix))
                        target = std::filesystem::path(source) / name.substr(prefix.size());
                // The pages of the other programs lie beside these in Help/.
                if (!std::filesystem::exists(target) && dir == HelpDir())
                    if (const auto other = pages.find("Help/" + name); other != pages.end())
                        target = other->second;
                // A folder does not satisfy this check, only a file does.
                EXPECT_TRUE(std::filesystem::is_regular_file(target)) << entry.path() << " names " << target;
            }
        }
    }
    // Without these counts the test would pass on folders with no pages or with a pattern that
    // matches nothing.
    EXPECT_GE(pageCount, 12);
    EXPECT_GT(references, pageCount);
}

// F1 reaches the window in front as a key pressed in its control with the
// focus: in the MD condition sheet and in the condition wizard, it opens the
// page of what is shown, whichever page or step that is.
TEST(ShippedHelp, F1InTheConditionSheetAndWizardOpensTheirPage)
{
    using velt::cond::CMdOptionDlg;
    using velt::cond::CNaviCondDlg;
    auto* app = platform::ui::EnsureApplication();
    // The help path and the browser opener are shared by the whole process. Their old values are
    // kept here and put back at the end.
    const CString oldPath = app->GetHelpFilePath();
    app->SetHelpFilePath((HelpDir() + "/Velt.html").c_str());
    std::vector<std::string> opened;
    // Takes the place of the browser: it notes the file name of the page and returns true, as if
    // the page had been opened.
    const platform::ui::BrowserOpener oldOpener = platform::ui::SetBrowserOpener([&](const std::string& page) {
        opened.push_back(std::filesystem::path(page).filename().string());
        return true;
    });
    testing_support::ScriptedMessageBoxes boxes;
    // F1 where a user's keys go: the page's first box, or the page itself.
    auto pressF1 = [](CWnd* page) {
        // An ASSERT inside a lambda leaves only the lambda. The test goes on, but the missing
        // entry in opened makes the comparison fail as well.
        ASSERT_NE(page, nullptr);
        QWidget* w = page->GetWidget();
        ASSERT_NE(w, nullptr);
        if (auto* edit = w->findChild<QLineEdit*>())
            w = edit;
        testing_support::PressKey(w, Qt::Key_F1);
    };

    velt::doc::CZepDoc doc;
    CMdOptionDlg sheet(&doc);
    // Set inside the driver, so it remains 0 if the sheet is not shown.
    int sheetPages = 0;
    platform::ui::SetModalDriver([&](CWnd&) {
        sheetPages = sheet.GetPageCount();
        // Each page is made active before the key is pressed, as F1 must work whichever page is in
        // front.
        for (int i = 0; i < sheetPages; ++i) {
            ASSERT_TRUE(sheet.SetActivePage(i)) << i;
            pressF1(sheet.GetActivePage());
        }
        sheet.EndDialog(IDCANCEL);
    });
    // The driver is called while the sheet is shown and ends it itself, so this returns without a
    // user.
    sheet.DoModal();
    EXPECT_EQ(sheetPages, 5);
    // Comparing whole lists also shows that each key press opened exactly one page: five pages,
    // five entries.
    EXPECT_EQ(opened, std::vector<std::string>(5, "conditions.html"));

    // Emptied so that the wizard's two key presses are counted apart from the sheet's five.
    opened.clear();
    CNaviCondDlg wizard(&doc);
    platform::ui::SetModalDriver([&](CWnd&) {
        // The summary shows first; then a step chosen.
        pressF1(wizard.GetPage(CNaviCondDlg::kSummary));
        ASSERT_EQ(wizard.Select(CNaviCondDlg::kTemperature), 1);
        pressF1(wizard.GetPage(CNaviCondDlg::kTemperature));
        wizard.EndDialog(IDCANCEL);
    });
    wizard.DoModal();
    EXPECT_EQ(opened, std::vector<std::string>(2, "conditions.html"));
    EXPECT_TRUE(boxes.Shown().empty());

    // The driver and the opener refer to locals of this test, so both are replaced before those go
    // out of scope.
    platform::ui::SetModalDriver(nullptr);
    platform::ui::SetBrowserOpener(oldOpener);
    app->SetHelpFilePath(oldPath);
}

// No label of the suite's windows stands in for a name: the language files,
// the dialog declarations of the programs and the help pages name what each
// value is, or that the engine does not use it, and a label of a quantity
// gives its unit.
TEST(ShippedTexts, NoPlaceholderLabelIsLeft)
{
    const std::filesystem::path root = std::filesystem::path(HelpDir()) / ".." / ".." / "..";
    // One list of alternatives, split over several literals that the compiler joins. It catches
    // texts such as "Value 12:" or "Option 3 on". The alternative for a bare "Switch" includes the
    // quotes, since source texts are tested with their quotes on.
    const std::regex placeholder(
        R"((Option [0-9]+( on| off)?:?|Value [0-9]+:?|Other value [0-9]+|Potential value [0-9]+|Scale factor [0-9]+:?|)"
        R"(Field value [0-9]+:?|Energy term [0-9]+|Additional value [0-9]+|Third value|Switch [AB]\b|)"
        R"((First|Second) output (switch|method)|Sixth monitored|^"Switch"$|Switch: %s|)"
        R"(\b(First|Second|Third) (angle|integer)\b|Component [0-9]{2}\b|Radius R[0-9]\b))",
        std::regex::ECMAScript);
    // A label of a physical quantity that ends without its unit.
    const std::regex unitless(
        R"("[^"\[(]*\b(temperature|pressure|charge|mass|density|time step|cut-off|cutoff|radius|height|distance|)"
        R"(angle|length|energy|volume)s?:")",
        std::regex::ECMAScript | std::regex::icase);
    // Matches one string literal on a line. A backslash takes the next character with it, so an
    // escaped quote does not end the literal.
    const std::regex quoted(R"("([^"\\]|\\.)*")");
    int files = 0;
    for (const char* folder : {"lang", "app", "ui", "viewers", "frontends", "analysis", "graph2d", "platform/ui"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            // The generic form has forward slashes on each platform, which the folder tests below
            // depend on.
            const std::string path = entry.path().generic_string();
            const std::string ext = entry.path().extension().string();
            // Tests may hold such labels on purpose, this file's own patterns among them, so their
            // folders are left out.
            if (!entry.is_regular_file() || path.find("/tests/") != std::string::npos ||
                path.find("/fuzz/") != std::string::npos ||
                (ext != ".cpp" && ext != ".h" && ext != ".lang" && ext != ".html"))
                continue;
            ++files;
            std::ifstream in(entry.path());
            std::string line;
            for (int n = 1; std::getline(in, line); ++n) {
                // The text of a page is not quoted, so the whole line is searched for
                // placeholders. The check for units is left to the quoted labels of the other
                // files.
                if (ext == ".html") {
                    EXPECT_FALSE(std::regex_search(line, placeholder)) << path << ":" << n << ": " << line;
                    continue;
                }
                for (std::sregex_iterator it(line.begin(), line.end(), quoted), end; it != end; ++it) {
                    EXPECT_FALSE(std::regex_search(it->str(), placeholder)) << path << ":" << n << ": " << it->str();
                    // This has to match the whole literal, unlike the search above. "Temperature:"
                    // is reported, while "Temperature [K]:" is not, because the pattern allows no
                    // opening bracket before the quantity and wants the colon right after it.
                    EXPECT_FALSE(std::regex_match(it->str(), unitless))
                        << path << ":" << n << ": " << it->str() << " names no unit";
                }
            }
        }
    }
    // Guards against a wrong root, from which the loops would find little to check and report
    // nothing.
    EXPECT_GT(files, 100);
}

namespace {

// A menu text as the user reads it: no access letter, no accelerator, no
// trailing dots.
std::string PlainMenuText(const CString& text)
{
    // "&Open...\tCtrl+O" becomes "Open": the & is dropped first, then everything from the tab on,
    // then the dots at the end. A text without a tab is kept whole.
    std::string s;
    for (char c : text.str())
        if (c != '&')
            s += c;
    s = s.substr(0, s.find('\t'));
    while (!s.empty() && s.back() == '.')
        s.pop_back();
    return s;
}

// Walks the menu tree and collects the full path of each entry, submenus included. An entry "MD"
// with a child "MD Conditions" adds both "MD" and "MD > MD Conditions", the form in which messages
// name a command.
void CollectMenuPaths(const std::vector<platform::MenuEntry>& entries, const std::string& above,
                      std::set<std::string>& paths)
{
    for (const auto& e : entries) {
        if (e.kind == platform::MenuEntry::Separator)
            continue;
        const std::string path = above.empty() ? PlainMenuText(e.text) : above + " > " + PlainMenuText(e.text);
        paths.insert(path);
        CollectMenuPaths(e.children, path, paths);
    }
}

} // namespace

// A message that sends the user somewhere names a menu command and a page
// the program has: "(MD > MD Conditions, page "Files")", never a name the
// user finds nowhere.
TEST(ShippedTexts, EveryPlaceAMessageSendsTheUserToIsThere)
{
    // The conditions sheet built below consists of widgets, which need the application to exist
    // first.
    platform::ui::EnsureApplication();
    const std::filesystem::path lang = std::filesystem::path(HelpDir()) / ".." / ".." / ".." / "lang" / "zep.lang";
    platform::ResourceFile resources;
    std::string error;
    ASSERT_TRUE(resources.Load(lang.string(), &error)) << error;
    std::set<std::string> menus;
    // The entries of all menus go into one set, so a message may name a command from whichever
    // menu has it.
    for (UINT id : resources.MenuIds())
        CollectMenuPaths(*resources.GetMenu(id), "", menus);
    // The page check further down compares with exactly this path. If the command were renamed,
    // that check would silently be skipped, so the test stops here instead.
    ASSERT_TRUE(menus.count("MD > MD Conditions"));
    // The pages the messages name are those of the MD conditions sheet.
    velt::doc::CZepDoc doc;
    // The sheet is not shown; building it is enough to read the captions of its pages.
    velt::cond::CMdOptionDlg sheet(&doc);
    std::set<std::string> pages;
    for (int i = 0; i < sheet.GetPageCount(); ++i)
        pages.insert(sheet.GetPage(i)->GetCaption().str());
    ASSERT_TRUE(pages.count("Files"));

    // Takes the capitalized words on both sides of the > and stops at the first other thing: from
    // "MD > MD Conditions, page" it gets "MD" and "MD Conditions".
    const std::regex menu(R"(([A-Z][A-Za-z]*) > ([A-Z][A-Za-z]*( [A-Z][A-Za-z]*)*))");
    // The file is read as raw text, so a quote inside a message still has its backslash, and the
    // pattern has to match both characters.
    const std::regex pageAfter(R"re(\(([^()]*), page \\"([^"\\]+)\\"\))re");
    const std::regex pageOf(R"(the ([A-Z][A-Za-z ]*?) page of ([A-Z][A-Za-z]* > [A-Z][A-Za-z]*( [A-Z][A-Za-z]*)*))");
    // Accepts a number followed by one quoted text that fills the line. The middle part is greedy,
    // so escaped quotes inside the message stay in it.
    const std::regex text(R"re(^\s*[0-9]+ "(.*)"\s*$)re");
    // Cuts the note off the end, so "MD > MD Conditions in Expert mode" is looked up as "MD > MD
    // Conditions". The test of the length comes first and keeps the subtraction from going below
    // zero.
    const auto placeOf = [](std::string place) {
        const std::string expert = " in Expert mode";
        if (place.size() > expert.size() && place.compare(place.size() - expert.size(), expert.size(), expert) == 0)
            place.resize(place.size() - expert.size());
        return place;
    };
    std::ifstream in(lang);
    std::string line;
    int places = 0;
    for (int n = 1; std::getline(in, line); ++n) {
        std::smatch m;
        if (!std::regex_match(line, m, text))
            continue;
        // A copy with a name of its own, because the iterators below keep pointing into the string
        // while they run.
        const std::string said = m[1];
        for (std::sregex_iterator it(said.begin(), said.end(), menu), end; it != end; ++it, ++places)
            EXPECT_TRUE(menus.count((*it)[1].str() + " > " + (*it)[2].str()))
                << "zep.lang:" << n << " names the menu command " << it->str() << ", which no menu holds";
        const auto checkPage = [&](const std::string& place, const std::string& page) {
            ++places;
            EXPECT_TRUE(menus.count(place)) << "zep.lang:" << n << " names the page " << page << " of \"" << place
                                            << "\", which is no menu command";
            // Page names are known for this one sheet only. For another command it is checked just
            // that the menu has it.
            if (place == "MD > MD Conditions") {
                EXPECT_TRUE(pages.count(page)) << "zep.lang:" << n << ": the conditions sheet has no page " << page;
            }
        };
        for (std::sregex_iterator it(said.begin(), said.end(), pageAfter), end; it != end; ++it)
            checkPage(placeOf((*it)[1]), (*it)[2]);
        // The two patterns capture in opposite order: the earlier one gives the command and then
        // the page, this one the page and then the command. No suffix needs cutting here, as the
        // pattern ends with the capitalized words.
        for (std::sregex_iterator it(said.begin(), said.end(), pageOf), end; it != end; ++it)
            checkPage((*it)[2], (*it)[1]);
    }
    // Makes sure the patterns still find something. A phrase that names a page counts twice, once
    // for its menu path and once for the page.
    EXPECT_GT(places, 5);
}

// The result viewer as the front ends and a user start and drive it: the
// switch, opening results, the graph settings sheet.
#include "ResultFixture.h"
#include "curvist/CurvistApp.h"
#include "gauge/GaugeIds.h"
#include "VeltDB/KesEnv.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/PaintRecorder.h"
#include "VeltBS/Version.h"
#include "testing/HelpPageChecks.h"
#include "testing/RunEventsUntil.h"
#include "testing/TestEnvironment.h"
#include "testing/ProgramStart.h"

#include <QFontMetricsF>
#include <QMainWindow>
#include <QMetaObject>
#include <QTableWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace velt::curvist;
using namespace velt::gauge;

namespace curvist_test {

class CurvistWindow : public ::testing::Test {
protected:
    void SetUp() override { env.InstallShippedFiles(); }
    void TearDown() override
    {
        platform::ui::SetModalDriver(nullptr);
        app.reset();
    }
    bool Start(std::vector<std::string> args)
    {
        app = std::make_unique<CurvistApp>();
        std::string program = "Curvist";
        std::vector<char*> argv {program.data()};
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (!app->InitInstance(int(argv.size()) - 1, argv.data()).run)
            return false;
        view = app->GetView();
        frame = app->GetFrame();
        return view && frame;
    }
    bool qt = platform::ui::EnsureApplication() != nullptr;
    testing_support::TempEnvironment env;
    testing_support::ScriptedMessageBoxes boxes;
    std::unique_ptr<CurvistApp> app;
    CSelfDriftView* view = nullptr;
    CGaugeFrame* frame = nullptr;
};

TEST_F(CurvistWindow, TheSwitchAloneChoosesTheFilter)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string> {"-qlpair"}, std::vector<std::string> {"", "-qlpair"}}) {
        ASSERT_TRUE(Start(args));
        EXPECT_EQ(0, app->GetDocument().IsLoaded(1));
        EXPECT_EQ("PAR/RIN Files (*.par,*.rin)", view->Filter().text);
        EXPECT_EQ(std::string(velt::db::KesEnv::GetDir(velt::db::KesEnv::DIR_PRV_ANALYSIS).GetString()),
                  view->Folder());
        frame->UpdateCommands();
        EXPECT_FALSE(frame->IsCommandEnabled(ID_OPEN_SLOT3));
        EXPECT_TRUE(frame->IsCommandEnabled(ID_OPEN_SLOT1));
    }
    ASSERT_TRUE(Start({"-QLPAIR"}));
    EXPECT_EQ(AllResultsFilter().text, view->Filter().text);
}

// Help > Contents opens the shipped page, or says that no browser started
// and where the page lies.
TEST_F(CurvistWindow, HelpContentsOpensTheShippedPageOrSaysWhereItLies)
{
    ASSERT_TRUE(Start({}));
    testing_support::ExpectHelpOpensThePageOrSaysWhereItLies(env.ProgramDir() + "/Help/Curvist.html", boxes,
                                                             [&] { frame->OnCommand(ID_HELP_INDEX, 0); });
}

// F1 in the main window opens the program's page; About gives the version.
TEST_F(CurvistWindow, F1OpensItsPageAndAboutGivesTheVersion)
{
    ASSERT_TRUE(Start({}));
    testing_support::ExpectF1OpensThePage("curvist", env.ProgramDir() + "/Help/Curvist.html",
                                          [&] { frame->OnHelpKey(); });
    boxes.Clear();
    frame->OnCommand(ID_APP_ABOUT, 0);
    testing_support::ExpectOneBoxSaying(boxes, velt::base::VersionLine());
}

TEST_F(CurvistWindow, AFileBeforeTheSwitchIsOpenedIntoGraphOne)
{
    const std::string par = WritePar(env.Path("argon.par"), 3, 2, 40);
    ASSERT_TRUE(Start({par, "-qlpair"}));
    EXPECT_TRUE(boxes.Shown().empty());
    ASSERT_EQ(1, app->GetDocument().IsLoaded(1));
    EXPECT_EQ(AllResultsFilter().text, view->Filter().text);
    frame->UpdateCommands();
    EXPECT_EQ("PAR/RIN Files (*.par,*.rin)", view->Filter().text);
    auto& config = view->Page().Config();
    ASSERT_EQ(1, config.ngraph);
    EXPECT_EQ(1, config.graph[0].nline);
    EXPECT_EQ(view->GetRenderer()->getGcGraphConfig(), &config);

    // A .vsc keeps the filter; a bad file is named and graph 2 stays empty.
    view->chooseFile = [&](int) { return env.Path("missing.vsc"); };
    frame->OnCommand(ID_OPEN_SLOT2, 0);
    ASSERT_EQ(1u, boxes.Shown().size());
    EXPECT_NE(std::string::npos, std::string(boxes.Shown()[0].text.GetString()).find("missing.vsc"));
    EXPECT_EQ(0, app->GetDocument().IsLoaded(2));
    const std::string vsc = WritePar(env.Path("visc.vsc"), 1, 0, 5);
    view->chooseFile = [&](int) { return vsc; };
    frame->OnCommand(ID_OPEN_SLOT2, 0);
    frame->UpdateCommands();
    EXPECT_EQ("PAR/RIN Files (*.par,*.rin)", view->Filter().text);
    EXPECT_EQ(2, config.ngraph);
}

// A result of one row draws no curve: the user is told why.
TEST_F(CurvistWindow, AResultOfOnePointSaysWhyOnlyTheAxesShow)
{
    ASSERT_TRUE(Start({"-qlpair"}));
    for (int rows : {1, 2}) {
        boxes.Clear();
        const std::string par = WritePar(env.Path("rows" + std::to_string(rows) + ".par"), 1, 0, rows);
        ASSERT_TRUE(view->OpenInto(1, par));
        if (rows == 1) {
            ASSERT_EQ(1u, boxes.Shown().size());
            EXPECT_NE(std::string::npos, std::string(boxes.Shown()[0].text.GetString()).find("one data point"));
        } else {
            EXPECT_TRUE(boxes.Shown().empty());
        }
    }
}

// For a user who never started the main program, the open dialog starts at
// home, not among the program's files; each later one where the last ended.
TEST_F(CurvistWindow, OpenDialogsStartAtHomeAndThenWhereTheLastEnded)
{
    ASSERT_TRUE(Start({"-qlpair"}));
    std::filesystem::create_directories(env.Path("results"));
    const std::string par = WritePar(env.Path("results/argon.par"), 1, 0, 5);
    std::vector<std::string> folders;
    platform::ui::SetModalDriver([&](CWnd& w) {
        auto* dlg = dynamic_cast<CFileDialog*>(&w);
        ASSERT_NE(dlg, nullptr);
        folders.push_back(dlg->GetFolderPath().GetString());
        dlg->SetFileNameText(par.c_str());
        QMetaObject::invokeMethod(dlg->GetWidget(), "accept");
    });
    frame->OnCommand(ID_OPEN_SLOT1, 0);
    frame->OnCommand(ID_OPEN_SLOT2, 0);
    ASSERT_EQ(2u, folders.size());
    EXPECT_EQ(std::filesystem::canonical(env.Home()), std::filesystem::canonical(folders[0]));
    EXPECT_EQ(std::filesystem::canonical(env.Path("results")), std::filesystem::canonical(folders[1]));
    EXPECT_EQ(1, app->GetDocument().IsLoaded(2));
}

// Damaged results as a run that blew up or a broken disk leaves them: each
// is drawn or refused at once, a refusal naming the file and the cause.
TEST_F(CurvistWindow, DamagedResultsAreDrawnAroundOrRefusedWithTheirCause)
{
    const std::string random("\x9c\n\xff\x01\n#\n\0\n\x7f\n\n\x05z\nq\n\xe4\x11\n\x80 \x03", 23);
    const struct {
        const char* name;
        std::string bytes;
        const char* cause; // null: drawn
    } cases[] = {
        {"blown.par", "\n\n\n\n\n\n1\n3\nt\n0 1\n1 inf\n2 nan\n", nullptr},
        {"overflow.msd", "\n2\n\n\n\n\n2147483647\n2\n", "it holds fewer lines than its counts ask for"},
        {"empty.par", "", "it is empty"},
        {"random.rin", random, "it is not a text file: byte 8 is a zero byte"},
        {"random2.rin", std::string(random).replace(7, 1, "?"), "its counts give no curve"},
    };
    ASSERT_TRUE(Start({}));
    for (const auto& c : cases) {
        boxes.Clear();
        const std::string path = env.WriteFile(c.name, c.bytes);
        view->chooseFile = [&](int) { return path; };
        frame->OnCommand(ID_OPEN_SLOT1, 0);
        if (!c.cause) {
            EXPECT_TRUE(boxes.Shown().empty()) << c.name;
            const auto& config = view->Page().Config();
            ASSERT_EQ(1, config.ngraph) << c.name;
            // The range is that of the finite values.
            EXPECT_EQ(0.5, config.graph[0].vmin) << c.name;
            EXPECT_EQ(1.5, config.graph[0].vmax) << c.name;
            continue;
        }
        ASSERT_EQ(1u, boxes.Shown().size()) << c.name;
        EXPECT_EQ("The file " + path + " cannot be read: " + c.cause + ".", boxes.Shown()[0].text.str());
    }
}

// The analysis run again writes its result anew, with other curves: the
// graph follows the file, and its curves are the new file's.
TEST_F(CurvistWindow, AResultWrittenAnewIsDrawnAnew)
{
    const std::string par = WritePar(env.Path("run.par"), 1, 0, 30);
    ASSERT_TRUE(Start({par}));
    const int before = app->GetDocument().Result(1)->CurveTotal();
    ASSERT_EQ(30, app->GetDocument().Result(1)->Rows());
    std::filesystem::remove(par);
    EXPECT_TRUE(testing_support::RunEventsUntil([&] { return !app->GetDocument().IsLoaded(1); }));
    WritePar(par, 2, 1, 50);
    ASSERT_TRUE(testing_support::RunEventsUntil([&] { return app->GetDocument().IsLoaded(1) != 0; }));
    EXPECT_EQ(50, app->GetDocument().Result(1)->Rows());
    const int after = app->GetDocument().Result(1)->CurveTotal();
    EXPECT_GT(after, before) << "more type pairs";
    // The sheet lists the new file's curves.
    EXPECT_EQ(after, view->Page().counts[0]);
    view->Rebuild();
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(CurvistWindow, TheSheetTicksCurvesAndCancelRestores)
{
    const std::string par = WritePar(env.Path("argon.par"), 3, 2, 40);
    ASSERT_TRUE(Start({par}));
    auto& config = view->Page().Config();
    // Tick the third curve and press OK: two curves, named in the legend
    // as in the sheet's curve column.
    std::string title;
    platform::ui::SetModalDriver([&](CWnd& w) {
        auto* sheet = dynamic_cast<CPropertySheet*>(&w);
        ASSERT_NE(nullptr, sheet);
        // Named for what it is, not as the main window is.
        EXPECT_EQ(sheet->GetWindowText(), "Graph Settings");
        EXPECT_NE(sheet->GetWindowText(), frame->GetWindowText());
        CCurveGrid* grid = view->Sheet().page1.Grid();
        ASSERT_NE(nullptr, grid);
        ASSERT_EQ(10, grid->GetRowCount());
        EXPECT_EQ("1", grid->GetCellText(0, 2));
        grid->SetTicked(2, true);
        EXPECT_EQ("2", grid->GetCellText(2, 2));
        title = grid->GetCellText(2, 3);
        sheet->PressButton(IDOK);
    });
    frame->OnCommand(ID_GRAPH_SETTINGS, 0);
    ASSERT_EQ(2, config.graph[0].nline);
    EXPECT_EQ("T0 - T2", title);
    EXPECT_EQ(title, config.graph[0].line[1].name);
    EXPECT_EQ(kDrawn, view->Page().states[2]);

    // Untick everything, then Cancel: the ticks come back.
    platform::ui::SetModalDriver([&](CWnd& w) {
        auto* sheet = dynamic_cast<CPropertySheet*>(&w);
        ASSERT_NE(nullptr, sheet);
        view->Sheet().page1.OnCommand(CDrawGraphPage1::IDC_DRAW_NONE, 0);
        sheet->PressButton(IDCANCEL);
    });
    frame->OnCommand(ID_GRAPH_SETTINGS, 0);
    EXPECT_EQ(kDrawn, view->Page().states[0]);
    EXPECT_EQ(kDrawn, view->Page().states[2]);
    EXPECT_EQ(kNotDrawn, view->Page().states[1]);
}

// A viscosity whose title says it is not to be trusted: the legend shows
// the whole title, every row of it inside the window and inside the
// legend's column, at the window's first size and at 1366 × 768.
TEST_F(CurvistWindow, TheLegendShowsALongTitleWhole)
{
    const std::string vsc = WriteUntrustedVsc(env.Path("water.vsc"), 40);
    ASSERT_TRUE(Start({vsc}));
    ASSERT_EQ(1, app->GetDocument().IsLoaded(1));
    const std::string title = LegendName(app->GetDocument().Result(1)->Curves().first.titles.at(0), 1);
    ASSERT_NE(std::string::npos, title.find("not to be trusted: its standard error is 43 % of it; run longer"));
    const auto words = [](std::string s) {
        std::erase(s, ' ');
        return s;
    };
    for (const auto& [width, height] : {std::pair {492, 579}, std::pair {1366, 768}}) {
        frame->GetMainWindow()->resize(width, height);
        platform::ui::PumpMessages();
        CRect client;
        view->GetClientRect(&client);
        ASSERT_GT(client.Width(), 0);
        CRecordingDC dc(client.Width(), client.Height());
        view->GetRenderer()->drawGraph(&dc);
        const auto& line = view->Page().Config().graph[0].line[0];
        const QColor colour(line.rgb[0], line.rgb[1], line.rgb[2]);
        std::string shown;
        for (const auto& text : dc.Recorder().Of(platform::ui::PaintRecorder::Shape::Text)) {
            if (text.pen.color() != colour)
                continue;
            const QFontMetricsF metrics(text.font);
            const QRectF box(text.at.x(), text.at.y() - metrics.ascent(), metrics.horizontalAdvance(text.text),
                             metrics.height());
            EXPECT_TRUE(QRectF(-1, -1, client.Width() + 2, client.Height() + 2).contains(box))
                << width << "x" << height << ": " << text.text.toStdString();
            // Within a pixel: the rows start on whole pixels, the metrics are fractional.
            EXPECT_TRUE(!text.clipped || text.clip.adjusted(-1, -1, 1, 1).contains(box))
                << width << "x" << height << ": cut by the legend's column: " << text.text.toStdString();
            shown += text.text.toStdString();
        }
        EXPECT_EQ(words(title), words(shown)) << width << "x" << height;
    }
}

TEST_F(CurvistWindow, WalkThroughWithPictures)
{
    const char* dir = std::getenv("VELT_WALKTHROUGH_DIR");
    if (!dir || !*dir)
        GTEST_SKIP() << "VELT_WALKTHROUGH_DIR is not set";
    const std::string out(dir);
    int shots = 0;
    auto shot = [&](QWidget* w, const char* what) {
        platform::ui::PumpMessages();
        char name[32];
        std::snprintf(name, sizeof name, "curvist-%02d-", ++shots);
        w->grab().save(QString::fromStdString(out + "/" + name + what + ".png"));
    };
    const std::string par = WritePar(env.Path("argon.par"), 3, 2, 40);
    const std::string msd = WriteMsd(env.Path("walk.msd"), 2, 1, 30);
    ASSERT_TRUE(Start({par, "-qlpair"}));
    frame->GetMainWindow()->resize(492, 579);
    shot(frame->GetMainWindow(), "opened");
    view->chooseFile = [&](int) { return msd; };
    frame->OnCommand(ID_OPEN_SLOT2, 0);
    shot(frame->GetMainWindow(), "two-graphs");
    platform::ui::SetModalDriver([&](CWnd& w) {
        auto* sheet = dynamic_cast<CPropertySheet*>(&w);
        if (!sheet)
            return;
        view->Sheet().page1.Grid()->SetTicked(2, true);
        view->Sheet().page1.Grid()->SetTicked(11, true);
        shot(sheet->GetWidget(), "sheet-curves");
        sheet->SetActivePage(1);
        shot(sheet->GetWidget(), "sheet-axes");
        sheet->PressButton(IDOK);
    });
    frame->OnCommand(ID_GRAPH_SETTINGS, 0);
    platform::ui::SetModalDriver(nullptr);
    shot(frame->GetMainWindow(), "more-curves");
    frame->OnCommand(ID_SUPERPOSE, 0);
    shot(frame->GetMainWindow(), "superposed");
}

} // namespace curvist_test

// A result file named on the command line that is no regular file is named
// with what it is within seconds, and the program stays up: nothing waits
// on a FIFO or reads a device until memory runs out.
TEST(CurvistProgram, ASpecialFileOnTheCommandLineIsNamedAndTheProgramStays)
{
    testing_support::TempEnvironment env;
    testing_support::ExpectSpecialFilesNamedAtStart(VELT_CURVIST, env.Path("special"), "zero.par",
                                                    testing_support::kProgramStartMemoryKb);
    // A 4 GB file of zeros is judged by its head, not read.
    testing_support::ExpectSparseFileNamedAtStart(VELT_CURVIST, env.Path("special"), "zero.par",
                                                  "it is not a text file: byte 1 is a zero byte",
                                                  testing_support::kProgramStartMemoryKb);
}

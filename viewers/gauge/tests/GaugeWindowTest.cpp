// The monitoring viewer as a user drives it: start on a trajectory, the
// graph selection, export, and the live window on blocks.
#include "MonitorSim.h"
#include "gauge/CGaugeApp.h"
#include "gauge/CLineAttributeDlg.h"
#include "gauge/CMiniGaugeDlg.h"
#include "Velt2D/GlDraw.h"
#include "platform/ui/PaintRecorder.h"
#include "gauge/CSamplingDlg.h"
#include "gauge/GaugeIds.h"
#include "live/LiveServerStart.h"
#include "platform/LocalServer.h"
#include "platform/ui/Application.h"
#include "VeltBS/Version.h"
#include "testing/HelpPageChecks.h"
#include "testing/ProgramStart.h"
#include "testing/RunEventsUntil.h"
#include "testing/TestEnvironment.h"

#include <QMainWindow>
#include <QScreen>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace velt::gauge;

namespace gauge_test {

class GaugeWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.InstallShippedFiles();
        path = WriteMonitorSim(env.Path("run.sim"), 400);
        app = std::make_unique<CGaugeApp>();
        std::string program = "Gauge";
        char* argv[] = {program.data(), path.data(), nullptr};
        ASSERT_TRUE(app->InitInstance(2, argv).run);
        frame = app->GetFrame();
        view = app->GetView();
        ASSERT_TRUE(frame && view);
    }
    void TearDown() override
    {
        platform::ui::SetModalDriver(nullptr);
        app.reset();
    }
    bool qt = platform::ui::EnsureApplication() != nullptr;
    testing_support::TempEnvironment env;
    testing_support::ScriptedMessageBoxes boxes;
    std::string path;
    std::unique_ptr<CGaugeApp> app;
    CGaugeFrame* frame = nullptr;
    CStateView* view = nullptr;
};

TEST_F(GaugeWindow, StartsOnATrajectoryWithTemperaturePressureAndVolume)
{
    EXPECT_TRUE(boxes.Shown().empty());
    // Wholly on the screen, with room above for the title bar.
    const QRect at = frame->GetMainWindow()->geometry();
    const QRect free = frame->GetMainWindow()->screen()->availableGeometry();
    EXPECT_TRUE(free.contains(at)) << at.x() << "," << at.y();
    EXPECT_GE(at.top(), free.top() + 20);
    EXPECT_EQ(1, app->GetDocument().LoadedCount());
    auto& config = view->GraphDialog().Config();
    ASSERT_EQ(3, config.ngraph);
    EXPECT_STREQ("T [K]", config.graph[0].vtitle);
    EXPECT_STREQ("P [atm]", config.graph[1].vtitle);
    EXPECT_STREQ("V [A**3]", config.graph[2].vtitle);
    EXPECT_STREQ("t [ps]", config.htitle);
    EXPECT_EQ(view->GetRenderer()->getGcGraphConfig(), &config);

    // A bad file is named in a message; the next good file takes slot 2.
    const std::string junk = env.Path("junk.sim");
    std::ofstream(junk) << "junk";
    view->OpenFiles(std::vector<std::string> {junk, path});
    ASSERT_EQ(1u, boxes.Shown().size());
    EXPECT_NE(std::string::npos, std::string(boxes.Shown()[0].text.GetString()).find(junk));
    EXPECT_EQ(2, app->GetDocument().LoadedCount());
    EXPECT_EQ(2, config.graph[0].nline);

    frame->OnCommand(ID_FILE_CLOSE_ALL, 0);
    EXPECT_EQ(0, app->GetDocument().LoadedCount());
    EXPECT_EQ(nullptr, view->GetRenderer()->getGcGraphConfig());
}

// Graph Selection lists the file drawn, ticked, and names every series by
// the quantity the engine writes into it (a slot it leaves empty says so).
TEST_F(GaugeWindow, GraphSelectionListsTheFileDrawnAndNamesTheSeries)
{
    CDrawGraphDlg& dlg = view->GraphDialog();
    dlg.ShowDialog();
    auto* files = dlg.GetDlgItemAs<CListCtrl>(CDrawGraphDlg::IDC_FILES);
    auto* series = dlg.GetDlgItemAs<CListCtrl>(CDrawGraphDlg::IDC_VARIABLES);
    ASSERT_TRUE(files && series);
    ASSERT_EQ(1, files->GetItemCount());
    EXPECT_EQ(0, files->GetItemText(0, 0).Find("1. run.sim"));
    EXPECT_TRUE(files->GetCheck(0));
    const struct {
        int row;
        const char* name;
        const char* unit;
    } rows[] = {{5, "Conserved energy", "[J]"},     {15, "Kinetic energy", "[J]"},
                {16, "Potential energy", "[J]"},    {17, "Thermostat and barostat energy", "[J]"},
                {18, "Pressure tensor xx", "[atm]"}, {24, "Target temperature", "[K]"},
                {25, "Target pressure", "[GPa]"},   {27, "Time of the step", "[ps]"},
                {28, "Not written by this engine (0)", ""}};
    for (const auto& r : rows) {
        EXPECT_EQ(series->GetItemText(r.row, 0), r.name) << r.row;
        EXPECT_EQ(series->GetItemText(r.row, 2), r.unit) << r.row;
    }
    dlg.OnCancel();
}

// A new run of the trajectory's name: its old curves go while the file is
// written anew, and the window draws the new run once it is there.
TEST_F(GaugeWindow, ATrajectoryWrittenAnewIsDrawnAsTheNewRun)
{
    auto& config = view->GraphDialog().Config();
    ASSERT_EQ(3, config.ngraph);
    ASSERT_EQ(200, config.graph[0].getLine()[0].getNvertex()) << "200 of the 400 stored steps drawn";
    std::filesystem::remove(path); // the main program removes the last run's outputs
    EXPECT_TRUE(testing_support::RunEventsUntil([&] { return view->GetRenderer()->getGcGraphConfig() == nullptr; }))
        << "the last run's curves are not shown under the file's name";
    WriteMonitorSim(path, 7);
    ASSERT_TRUE(testing_support::RunEventsUntil([&] { return view->GetRenderer()->getGcGraphConfig() == &config; }));
    ASSERT_EQ(3, config.ngraph);
    EXPECT_EQ(7, config.graph[0].getLine()[0].getNvertex()) << "every stored step of the new run";
    EXPECT_EQ(1, app->GetDocument().LoadedCount());
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(GaugeWindow, ExportWritesByExtensionAndReportsFailures)
{
    boxes.Clear();
    EXPECT_TRUE(view->Export(env.Path("graphs.csv")));
    EXPECT_TRUE(std::filesystem::exists(env.Path("graphs.csv")));
    EXPECT_TRUE(view->Export(env.Path("graphs.BMP")));
    EXPECT_TRUE(std::filesystem::exists(env.Path("graphs.BMP.bmp")));
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_FALSE(view->Export(env.Path("graphs.txt")));
    EXPECT_FALSE(view->Export(env.Path("no-such-folder/graphs.csv")));
    ASSERT_EQ(2u, boxes.Shown().size());
    EXPECT_NE(std::string::npos, std::string(boxes.Shown()[0].text.GetString()).find("csv or bmp"));
    EXPECT_NE(std::string::npos, std::string(boxes.Shown()[1].text.GetString()).find("could not be written"));
}

// Help > Contents opens the shipped page, or says that no browser started
// and where the page lies.
TEST_F(GaugeWindow, HelpContentsOpensTheShippedPageOrSaysWhereItLies)
{
    testing_support::ExpectHelpOpensThePageOrSaysWhereItLies(env.ProgramDir() + "/Help/Gauge.html", boxes,
                                                             [&] { frame->OnCommand(ID_HELP_INDEX, 0); });
}

// F1 in the main window opens the program's page; About gives the version.
TEST_F(GaugeWindow, F1OpensItsPageAndAboutGivesTheVersion)
{
    testing_support::ExpectF1OpensThePage("gauge", env.ProgramDir() + "/Help/Gauge.html",
                                          [&] { frame->OnHelpKey(); });
    boxes.Clear();
    frame->OnCommand(ID_APP_ABOUT, 0);
    testing_support::ExpectOneBoxSaying(boxes, velt::base::VersionLine());
}

TEST_F(GaugeWindow, GraphSelectionPointsAreBoundedBySamples)
{
    auto& sel = view->GraphDialog().Selection();
    EXPECT_EQ(200, sel.filePoints[0]);
    // Typed values outside 1..samples are refused with their bound.
    for (const char* typed : {"0", "401"}) {
        platform::ui::SetModalDriver([&](CWnd& w) {
            auto* d = dynamic_cast<CSamplingDlg*>(&w);
            ASSERT_NE(nullptr, d);
            d->SetDlgItemText(CSamplingDlg::IDC_POINTS1, typed);
            d->OnOK();
            d->SetDlgItemText(CSamplingDlg::IDC_POINTS1, "150");
            d->OnOK();
        });
        boxes.Clear();
        view->GraphDialog().ShowDialog();
        view->GraphDialog().OnCommand(CDrawGraphDlg::IDC_POINTS, 0);
        ASSERT_EQ(1u, boxes.Shown().size()) << typed;
        EXPECT_NE(std::string::npos, std::string(boxes.Shown()[0].text.GetString()).find(typed[0] == '0' ? "1" : "400"));
        EXPECT_EQ(150, sel.filePoints[0]);
        sel.filePoints[0] = 200;
    }
}

namespace {

velt::db::LiveSnapshot Block(int step)
{
    velt::db::LiveSnapshot s;
    s.stepCount = 20000;
    s.currentStep = step;
    s.timeStep = 1.0f;
    velt::db::LiveKind ar;
    ar.name = "Ar";
    ar.molecules = 1;
    ar.atomNames = {"Ar"};
    ar.masses = {39.948f};
    s.kinds = {ar};
    s.cell = {10, 0, 0, 0, 10, 0, 0, 0, 10};
    s.x = s.y = s.z = {0.0f};
    const int c = velt::db::TailSamples(step);
    for (int k = 0; k < 6; ++k)
        for (int i = 0; i < c; ++i)
            s.series[std::size_t(k)].push_back(float(k + 1) + 0.01f * float(i % 50));
    for (int i = 0; i < c; ++i)
        s.cells.insert(s.cells.end(), {10, 0, 0, 0, 10, 0, 0, 0, 10});
    return s;
}

} // namespace

TEST(GaugeLiveWindow, DrawsEachBlockAndRefusesToClose)
{
    platform::ui::EnsureApplication();
    testing_support::TempEnvironment env;
    env.InstallShippedFiles();
    ASSERT_TRUE(platform::LoadLanguageResources("gauge"));
    testing_support::ScriptedMessageBoxes boxes;
    CMiniGaugeDlg dlg;
    const auto bytes = velt::db::WriteLiveBlock(Block(500));
    dlg.Read(bytes, velt::db::CheckLiveBlock(bytes));
    dlg.Create();
    dlg.Build();
    dlg.Show();
    ASSERT_EQ(3, dlg.Config().ngraph);
    EXPECT_TRUE(dlg.IsMenuChecked(ID_LIVE_FIRST));
    EXPECT_FALSE(dlg.IsMenuChecked(ID_LIVE_FIRST + 3));
    // Switching changes the check mark now and the graphs with the next block.
    dlg.OnCommand(ID_LIVE_FIRST + 3, 0);
    dlg.OnCommand(ID_LIVE_FIRST + 6, 0);
    EXPECT_TRUE(dlg.IsMenuChecked(ID_LIVE_FIRST + 3));
    EXPECT_EQ(3, dlg.Config().ngraph);
    dlg.Build();
    EXPECT_EQ(5, dlg.Config().ngraph);
    EXPECT_STREQ("T", dlg.Config().graph[0].vtitle);
    ASSERT_FALSE(dlg.BackBuffer().isNull());
    // The picture is drawn: not all one colour.
    const QImage& img = dlg.BackBuffer();
    bool varied = false;
    for (int y = 0; y < img.height() && !varied; y += 3)
        for (int x = 0; x < img.width() && !varied; x += 3)
            varied = img.pixel(x, y) != img.pixel(0, 0);
    EXPECT_TRUE(varied);
    dlg.OnCancel();
    EXPECT_TRUE(dlg.GetWidget()->isVisible());
    // No samples yet: nothing drawn.
    dlg.ReadMonitoring(Block(0));
    dlg.Build();
    EXPECT_EQ(0, dlg.Config().ngraph);
    EXPECT_TRUE(boxes.Shown().empty());
    // No back buffer: the message, and nothing painted.
    EXPECT_FALSE(dlg.MakeBackBuffer(0, 0));
    ASSERT_EQ(1u, boxes.Shown().size());
    EXPECT_STREQ("Creating Bitmap Failed.", boxes.Shown()[0].text.GetString());
    EXPECT_TRUE(dlg.BackBuffer().isNull());
    dlg.GetWidget()->repaint();
}

// A user's walk through the viewer with a picture of each step, for a look
// by eye: run with VELT_WALKTHROUGH_DIR under xvfb-run.
TEST_F(GaugeWindow, WalkThroughWithPictures)
{
    const char* dir = std::getenv("VELT_WALKTHROUGH_DIR");
    if (!dir || !*dir)
        GTEST_SKIP() << "VELT_WALKTHROUGH_DIR is not set";
    const std::string out(dir);
    int shots = 0;
    auto shot = [&](QWidget* w, const char* what) {
        platform::ui::PumpMessages();
        char name[32];
        std::snprintf(name, sizeof name, "gauge-%02d-", ++shots);
        w->grab().save(QString::fromStdString(out + "/" + name + what + ".png"));
    };
    frame->GetMainWindow()->resize(612, 579);
    shot(frame->GetMainWindow(), "opened");
    view->GraphDialog().ShowDialog();
    shot(view->GraphDialog().GetWidget(), "graph-selection");
    auto& sel = view->GraphDialog().Selection();
    sel.variableChecked = {1, 0, 0, 0, 0, 0, 1, 1};
    view->GraphDialog().Refresh();
    shot(frame->GetMainWindow(), "cell-graphs");
    frame->OnCommand(ID_BACK_WHITE, 0);
    shot(frame->GetMainWindow(), "white");

    CMiniGaugeDlg live;
    const auto bytes = velt::db::WriteLiveBlock(Block(3000));
    live.Read(bytes, velt::db::CheckLiveBlock(bytes));
    live.Create();
    live.Build();
    live.Show();
    shot(live.GetWidget(), "live");
}

} // namespace gauge_test

namespace gauge_test {

namespace {

bool WaitForGauge(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace

// The program started for embedding serves live windows to two runs and
// ends after both released theirs.
TEST(GaugeEmbedded, ServesTwoRunsAndEndsAfterBoth)
{
    testing_support::TempEnvironment env;
    const std::string runtime = env.Path("run");
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = oldRuntime ? oldRuntime : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ASSERT_TRUE(
        platform::RegisterServerClass({velt::live::kGaugeLiveClass.name, velt::live::kGaugeLiveClass.classId, VELT_GAUGE}));
    {
        std::unique_ptr<platform::LocalObject> a, b;
        ASSERT_EQ(platform::LocalObject::Create(velt::live::kGaugeLiveClass.name, platform::ServerUse::Multiple, a),
                  platform::S_OK);
        ASSERT_EQ(platform::LocalObject::Create(velt::live::kGaugeLiveClass.name, platform::ServerUse::Multiple, b),
                  platform::S_OK);
        const int viewer = a->ServerProcess();
        EXPECT_GT(viewer, 0);
        EXPECT_EQ(b->ServerProcess(), -1);
        for (int step : {0, 100, 12000}) {
            const auto block = velt::db::WriteLiveBlock(Block(step));
            EXPECT_EQ(a->SetData(velt::db::kLiveBlockFormat, platform::Medium::Memory, block), platform::S_OK);
            EXPECT_EQ(b->SetData(velt::db::kLiveBlockFormat, platform::Medium::Memory, block), platform::S_OK);
        }
        a.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(::kill(viewer, 0), 0) << "still serving the second run";
        b.reset();
        EXPECT_TRUE(WaitForGauge([viewer] { return ::kill(viewer, 0) != 0 && errno == ESRCH; }));
    }
    if (saved.empty())
        ::unsetenv("XDG_RUNTIME_DIR");
    else
        ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

} // namespace gauge_test

namespace gauge_test {

// Line attributes: Reset takes effect only with Apply; Cancel leaves the
// graphs as they were.
TEST_F(GaugeWindow, LineAttributesApplyToTheGraphs)
{
    frame->OnCommand(ID_LINE_ATTRIBUTES, 0);
    CLineAttributeDlg& dlg = view->LineDialog();
    ASSERT_NE(nullptr, dlg.GetWidget());
    auto& config = view->GraphDialog().Config();
    const int before = config.graph[0].line[0].rgb[0];
    dlg.SetEntry(0, {10, 20, 30, 1, 2});
    dlg.OnCancel();
    EXPECT_EQ(before, config.graph[0].line[0].rgb[0]);
    dlg.Apply();
    EXPECT_EQ(10, config.graph[0].line[0].rgb[0]);
    EXPECT_EQ(1, config.graph[0].line[0].lineStyle);
    EXPECT_EQ(-1, config.graph[0].line[0].marker) << "markers are off";
    dlg.Reset();
    EXPECT_EQ(10, config.graph[0].line[0].rgb[0]);
    dlg.OnOK();
    velt::g2d::WinColor colours;
    EXPECT_EQ(colours.getColor(2)[0], config.graph[0].line[0].rgb[0]);
    EXPECT_EQ(0, config.graph[0].line[0].lineStyle);
    EXPECT_FALSE(dlg.GetWidget()->isVisible());
}

} // namespace gauge_test

namespace gauge_test {

// The marker boxes name what the graphs draw for each entry: the kind of
// figure, whether it is filled, and its size.
TEST(LineAttributeMarkers, EachNameIsTheMarkerDrawn)
{
    platform::ui::EnsureApplication();
    using Shape = platform::ui::PaintRecorder::Shape;
    struct Drawn {
        const char* word;
        Shape::Kind kind;
        bool filled;
    };
    const Drawn figures[] = {{"asterisk", Shape::Lines, false},
                             {"circle", Shape::Ellipse, true},
                             {"square", Shape::Rects, true},
                             {"triangle", Shape::Polygon, true}};
    for (const int markers : {4, 8}) {
        CLineAttributeDlg dlg(markers);
        dlg.ShowDialog();
        auto* box = dlg.GetDlgItemAs<CComboBox>(CLineAttributeDlg::kMarkerBoxes[0]);
        ASSERT_NE(nullptr, box);
        ASSERT_EQ(markers, box->GetCount());
        std::vector<double> widths;
        for (int k = 0; k < markers; ++k) {
            CString name;
            box->GetLBText(k, name);
            const QString text = QString::fromUtf8(name.GetString()).toLower();
            CRecordingDC dc(100, 100);
            const int x[1] = {50}, y[1] = {40};
            velt::g2d::GlDraw().PolylineB(&dc, x, y, 1, 255, 0, 0, -1, k, 1);
            const auto& shapes = dc.Recorder().Shapes();
            ASSERT_FALSE(shapes.empty()) << text.toStdString() << " draws nothing";
            int named = 0;
            for (const Drawn& f : figures)
                if (text.contains(f.word)) {
                    ++named;
                    EXPECT_EQ(f.kind, shapes[0].kind) << text.toStdString();
                    if (f.kind != Shape::Lines) {
                        EXPECT_EQ(f.filled, shapes[0].brush.style() != Qt::NoBrush) << text.toStdString();
                    }
                }
            EXPECT_EQ(1, named) << text.toStdString() << " names no figure the graphs draw";
            // The last four are the first four drawn smaller, and named so.
            double width = 0;
            for (const Shape& s : shapes)
                for (const QPointF& p : s.points)
                    width = std::max(width, std::abs(p.x() - 50));
            widths.push_back(std::max(width, shapes[0].rect.width() / 2));
            EXPECT_EQ(k >= 4, text.contains("small")) << text.toStdString();
            if (k >= 4) {
                EXPECT_LT(widths[std::size_t(k)], widths[std::size_t(k - 4)]) << text.toStdString();
            }
        }
    }
}

} // namespace gauge_test

namespace gauge_test {

// A trajectory named on the command line that is no regular file is named
// with what it is within seconds, and the program stays up: nothing waits
// on a FIFO or reads a device until memory runs out.
TEST(GaugeProgram, ASpecialFileOnTheCommandLineIsNamedAndTheProgramStays)
{
    testing_support::TempEnvironment env;
    testing_support::ExpectSpecialFilesNamedAtStart(VELT_GAUGE, env.Path("special"), "run.sim",
                                                    testing_support::kProgramStartMemoryKb);
    // A 4 GB file of zeros is judged by its head, not read, and the
    // reader's words say why.
    testing_support::ExpectSparseFileNamedAtStart(VELT_GAUGE, env.Path("special"), "run.sim",
                                                  "not a trajectory (first record length 0)",
                                                  testing_support::kProgramStartMemoryKb);
}

} // namespace gauge_test

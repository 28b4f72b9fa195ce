// The graph view: picking clicks, the event wait, bitmaps, printing, the
// language file, and a picture of the view for a look.
#include "ViewFixture.h"

#include "Velt2D/DrawCommentDlg.h"
#include "Velt2D/EraseCommentDlg.h"
#include "Velt2D/GraduateDlg.h"
#include "Velt2D/InquirePointDlg.h"
#include "Velt2D/InquireStatisticsDlg.h"
#include "Velt2D/MiniGraduateDlg.h"
#include "Velt2D/Viewing2dDlg.h"
#include "Velt2D/Velt2D.h"
#include "platform/File.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <cstdlib>

using namespace velt::g2d;
using namespace g2dtest;

TEST_F(ViewTest, AClickOutsideAToolPicksTheCurveAndAnUpdateForgetsIt)
{
    Click(QPoint(150, 163));
    platform::ui::PumpMessages();
    int g = -1, l = -1;
    EXPECT_EQ(1, view.GetPick(g, l));
    EXPECT_EQ(0, g);
    EXPECT_EQ(0, l);
    // The highlight: the curve's points marked in its complementary colour.
    EXPECT_EQ(QColor(0, 255, 255), view.RenderImage().pixelColor(kPoints[1] + QPoint(0, -2)));
    view.OnUpdate(nullptr, 0, nullptr);
    EXPECT_EQ(0, view.GetPick(g, l));
    EXPECT_EQ(-1, g);
    EXPECT_EQ(-1, l);
    view.Draw();
    EXPECT_NE(QColor(0, 255, 255), view.RenderImage().pixelColor(kPoints[1] + QPoint(0, -2)));
}

TEST_F(ViewTest, TheWaitEndsAsARightPressWhenTheWindowClosesOrTheProgramQuits)
{
    CPoint p;
    CRect rc;
    Post(QEvent::MouseMove, QPoint(5, 6));
    EXPECT_EQ(CGLView::EVENT_MOVE, view.GetEvent(p, rc));
    EXPECT_EQ(CPoint(5, 6), p);
    EXPECT_EQ(CRect(0, 0, kWidth, kHeight), rc);

    // The program quits while a tool waits: the wait ends, the quit goes on.
    int event = -1;
    QTimer::singleShot(0, [&]() {
        QTimer::singleShot(0, []() { QCoreApplication::quit(); });
        event = view.GetEvent(p, rc);
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, []() { QCoreApplication::exit(7); });
    guard.start(5000);
    EXPECT_EQ(0, QCoreApplication::exec()) << "the quit reached the program's own loop";
    guard.stop();
    EXPECT_EQ(CGLView::EVENT_RDOWN, event);

    view.GetWidget()->show();
    QMetaObject::invokeMethod(
        qApp, [this]() { view.GetWidget()->close(); }, Qt::QueuedConnection);
    EXPECT_EQ(CGLView::EVENT_RDOWN, view.GetEvent(p, rc));
    EXPECT_EQ(0, view.IsWaiting());
    // A hidden view gets no clicks: a tool started now ends at once.
    EXPECT_EQ(CGLView::EVENT_RDOWN, view.GetEvent(p, rc));
}

TEST_F(ViewTest, BitmapFilesOfTheView)
{
    CGLView white;
    white.Create(nullptr, 3, 2);
    white.Init();
    white.GetRenderer()->setBackgroundWhite();
    struct Name {
        const char* given;
        const char* written;
    };
    const Name names[] = {{"out", "out.bmp"}, {"x.bmp", "x.bmp"}, {"out.BMP", "out.BMP.bmp"}};
    for (const Name& n : names) {
        ASSERT_TRUE(white.savetoBitmap(env.Path(n.given).c_str())) << n.given;
        std::string bytes;
        ASSERT_TRUE(platform::ReadWholeFile(env.Path(n.written), bytes)) << n.written;
        ASSERT_EQ(78u, bytes.size());
        EXPECT_EQ("BM", bytes.substr(0, 2));
        EXPECT_EQ(78, static_cast<unsigned char>(bytes[2]));
        EXPECT_EQ(54, static_cast<unsigned char>(bytes[10]));
        // Two rows of three white pixels, each padded with three bytes.
        const std::string row = std::string(9, '\xFF') + std::string(3, '\0');
        EXPECT_EQ(row + row, bytes.substr(54));
    }
    EXPECT_FALSE(white.savetoBitmap(env.Path("missing/out").c_str()));
    std::string none;
    EXPECT_FALSE(platform::ReadWholeFile(env.Path("missing/out.bmp"), none));
}

TEST_F(ViewTest, PrintingPutsTheWholePictureOnThePage)
{
    ASSERT_TRUE(view.OnPreparePrinting());
    platform::ui::PaintRecorder page(4000, 6000);
    QPainter painter(&page);
    view.OnPrint(painter, QRect(0, 0, 4000, 6000));
    painter.end();
    ASSERT_EQ(1u, page.Of(Shape::Image).size());
    EXPECT_EQ(QRectF(0, 1500, 4000, 3000), page.Of(Shape::Image)[0].rect);
}

TEST(GraphLibraryTest, StartsOnlyWithItsLanguageFile)
{
    platform::ui::EnsureApplication();
    testing_support::TempEnvironment env;
    testing_support::ScriptedMessageBoxes boxes;
    EXPECT_FALSE(V2dStartup());
    ASSERT_EQ(1u, boxes.Shown().size());
    // The box names the file it looked for and why it cannot serve.
    const std::string text = boxes.Shown()[0].text.GetString();
    EXPECT_EQ(0u, text.find("No resource file!")) << text;
    EXPECT_NE(std::string::npos, text.find("Lang/v2d.lang: file not found")) << text;
    env.InstallShippedFiles();
    EXPECT_TRUE(V2dStartup());
    EXPECT_NE(nullptr, V2dResources());
    V2dShutdown();
}

// A look at the view: two stacked graphs with graduations, labels, a
// legend and a comment; and at each dialog. Runs only when VELT_SCREENSHOTS names a folder;
// take it under a virtual display, for example
//   VELT_SCREENSHOTS=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a build-test/tests/Velt2DTests
//   --gtest_filter='*WithPictures*'
// (on xcb the system's D-Bus library keeps a buffer to the end, which the
// leak checker of a sanitized build reports: add ASAN_OPTIONS=detect_leaks=0).
TEST_F(ViewTest, TwoStackedGraphsWithPictures)
{
    const char* dir = std::getenv("VELT_SCREENSHOTS");
    if (!dir || !*dir)
        GTEST_SKIP() << "VELT_SCREENSHOTS is not set";
    TestGraphs stacked;
    std::vector<Vertex2D> temperature, pressure;
    for (int i = 0; i <= 200; ++i) {
        const double t = i * 0.05;
        temperature.push_back({t, 300 + 40 * std::exp(-t / 3) * std::cos(2 * t)});
        pressure.push_back({t, 0.0001 * (1 + 0.5 * std::sin(1.5 * t))});
    }
    GcGraph& lower = stacked.Graph();
    lower.setVtitle(const_cast<char*>("T [K]"));
    GcGLine& t = stacked.Line(temperature);
    std::strcpy(t.name, "1 run");
    lower.setAutoHminHmax();
    GcGraph& upper = stacked.Graph();
    upper.setVtitle(const_cast<char*>("P [GPa]"));
    GcGLine& p = stacked.Line(pressure, 9);
    std::strcpy(p.name, "1 run");
    p.rgb[0] = 0;
    p.rgb[2] = 255;
    GcGraphConfig& c = stacked.Config();
    c.setHtitle(const_cast<char*>("Time [ps]"));
    c.setMargin(0.15, 0.15, 0.15, 0.05);
    for (int i = 0; i < 2; ++i) {
        c.graph[i].setAutoHminHmax();
        c.graph[i].setAutoVminVmax();
        c.graph[i].setAutoHgrad();
        c.graph[i].setAutoVgrad();
    }
    CGLView shown;
    shown.Create(nullptr, 800, 600);
    shown.GetWidget()->setWindowTitle("Velt2D view");
    shown.GetWidget()->show();
    shown.GetRenderer()->deleteGraph();
    shown.GetRenderer()->set(&c);
    shown.Init();
    shown.Draw();
    CDrawCommentDlg* comment = shown.GetDrawCommentDlg();
    comment->Update();
    comment->SetDlgItemText(CDrawCommentDlg::IDC_TEXT, "damped oscillation");
    QWidget* w = shown.GetWidget();
    QCoreApplication::postEvent(w,
                                new QMouseEvent(QEvent::MouseMove, QPointF(300, 330),
                                                QPointF(w->mapToGlobal(QPoint(300, 330))), Qt::NoButton, Qt::NoButton,
                                                Qt::NoModifier));
    QCoreApplication::postEvent(w,
                                new QMouseEvent(QEvent::MouseButtonPress, QPointF(300, 330),
                                                QPointF(w->mapToGlobal(QPoint(300, 330))), Qt::LeftButton,
                                                Qt::LeftButton, Qt::NoModifier));
    comment->OnApply();
    ASSERT_EQ(1u, shown.GetRenderer()->getComments()->comments().size());
    platform::ui::PumpMessages();
    const std::string out(dir);
    ASSERT_TRUE(shown.RenderImage().save(QString::fromStdString(out + "/velt2d-view.png")));
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(QString::fromStdString(out + "/velt2d-view-screen.png"));

    // The dialogs, one picture each.
    auto save = [&](CWnd& dialog, const char* name) {
        platform::ui::PumpMessages();
        dialog.GetWidget()->grab().save(QString::fromStdString(out + "/velt2d-" + name + ".png"));
    };
    const std::pair<CGraphToolDlg*, const char*> tools[] = {{shown.GetDrawCommentDlg(), "add-comment"},
                                                            {shown.GetEraseCommentDlg(), "erase-comments"},
                                                            {shown.GetViewing2dDlg(), "zoom"},
                                                            {shown.GetInquirePointDlg(), "point"},
                                                            {shown.GetInquireStatisticsDlg(), "statistics"}};
    for (const auto& [dialog, name] : tools) {
        dialog->Show();
        save(*dialog, name);
        dialog->OnClose();
    }
    CGraduateDlg graduate;
    graduate.m_small = 5;
    Run(graduate, [&]() { save(graduate, "graduation"); });
    CMiniGraduateDlg range;
    Run(range, [&]() { save(range, "range"); });
}

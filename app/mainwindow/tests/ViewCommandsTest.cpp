// The main view's tools as commands of the main program: each one reaches
// its window or dialog, measuring works from the menu with the mouse, and
// the view prints to a file.
#include "FirstStartDone.h"
#include "CMainFrame.h"
#include "CZepApp.h"
#include "CZepView.h"
#include "CommandIds.h"
#include "DocFixtures.h"
#include "VeltBuildingDialogs/CCleaveSurfaceDlg.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltGC/KesGcEtc.h"
#include "VeltWD/GcDlg.h"
#include "VeltWD/MeasureDlg.h"
#include "VeltWD/SearchAtomDlg.h"
#include "VeltWD/ViewAttrDlg.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/GlHost.h"
#include "testing/DrawnRuns.h"
#include "testing/TestEnvironment.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QImage>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

using namespace velt::mainwin;
using namespace velt::db;
using namespace velt::doc;
using namespace velt::wd;
using testing_support::ScriptedMessageBoxes;
using testing_support::TempEnvironment;

namespace {

// Runs the whole program inside a test: the fixture starts it in a temporary environment, switches
// it to the expert menu, and each test then sends command ids to the main frame as the menu would.
// Results are read back from the dialogs, the document, the message boxes and the pixels of the
// rendered view. Points found in such an image go to the mouse helpers, which turn them into Qt
// events on the view. Modal windows are answered by a driver callback, so it has to be installed
// before the command that opens them. Two walkthrough tests are skipped unless environment
// variables name a folder for pictures.
class ViewCommandsTest : public ::testing::Test {
protected:
    // The shipped files and the first-start state must be in place before InitInstance. A failed
    // ASSERT here makes gtest skip the test body, but TearDown still runs.
    void SetUp() override
    {
        env.InstallShippedFiles();
        mainwin_test::FirstStartDone();
        app = std::make_unique<CZepApp>();
        const StartResult r = app->InitInstance({});
        ASSERT_TRUE(r.run);
        // The expert menus carry the view's tools.
        Frame().SendCommand(ID_TOGGLE_RUN_MODE);
        // Lets events queued by the toggle run before the menu id is read.
        platform::ui::PumpMessages();
        ASSERT_EQ(Frame().GetCurrentMenuId(), IDR_MENU_EXPERT);
    }
    // The driver goes first: the tests' lambdas capture their locals by reference, and those are
    // gone by now, so a window opened during ExitInstance must not reach them. The null check
    // covers a SetUp that ended before the program was created.
    void TearDown() override
    {
        platform::ui::SetModalDriver(nullptr);
        if (app)
            app->ExitInstance();
        app.reset();
    }
    CMainFrame& Frame() { return *app->GetMainFrame(); }
    CZepView& View() { return *Frame().GetZepView(); }
    CZepDoc& Doc() { return *app->GetDocument(); }

    // Two argon atoms 6 Å apart along b (across the first view), in a 10 Å cube.
    void LoadArgonPair()
    {
        // The distance follows from the cell: (0.8 - 0.2) * 10 = 6 Å within the cube. The way
        // across the cell border would be only 10 - 6 = 4 Å, so a test expecting 6 also tells the
        // direct distance from the nearest periodic one.
        KesDbMolCrystal& sys = Doc().GetSystem();
        sys.a = sys.b = sys.c = 10.0;
        sys.alpha = sys.beta = sys.gamma = 90.0;
        sys.AppendMol(doc_test::Single("Ar", "Ar  ", 0.5, 0.2, 0.5));
        sys.AppendMol(doc_test::Single("Ar", "Ar  ", 0.5, 0.8, 0.5));
        // The order matters: the type list is derived from the molecules just appended, the
        // document rebuilds its types next, and the views are told last, with nullptr so that none
        // is left out.
        sys.UpdateMolTypeList();
        Doc().RebuildMolTypes(TRUE);
        Doc().UpdateAllViews(nullptr);
        platform::ui::PumpMessages();
    }
    // Middles of the drawn runs along the view's middle row.
    std::vector<QPoint> DrawnRuns()
    {
        // The points are pixels of the rendered image, the same units Click and Drag take, so they
        // can be passed on unconverted.
        return testing_support::DrawnRunsOnMiddleRow(View().GetHost()->RenderImage(), 6);
    }
    // A mouse event on the view at a device pixel.
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* w = View().GetHost();
        // Qt events carry logical coordinates. On a screen with ratio 2, image pixel 300 becomes
        // 150; without the division, clicks would miss their atoms on scaled displays.
        const double r = w->devicePixelRatioF();
        const QPointF p(at.x() / r, at.y() / r);
        // The buttons argument is the set still held after the event: left for a press or a move,
        // none for a release.
        QMouseEvent e(type, p, w->mapToGlobal(p), Qt::LeftButton, buttons, mods);
        // sendEvent delivers at once and takes no ownership, so the event can live on the stack
        // and its handler has run when Mouse returns.
        QApplication::sendEvent(w, &e);
    }
    void Click(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, mods);
        Mouse(QEvent::MouseButtonRelease, at, Qt::NoButton, mods);
    }
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, mods);
        // Multiplies before dividing, so rounding does not add up and the eighth move lands
        // exactly on the end. A drag of 12 pixels visits offsets 2, 3, 5, 6, 8, 9, 11 and 12.
        for (int i = 1; i <= 8; ++i)
            Mouse(QEvent::MouseMove, from + (to - from) * i / 8, Qt::LeftButton, mods);
        Mouse(QEvent::MouseButtonRelease, to, Qt::NoButton, mods);
        platform::ui::PumpMessages();
    }
    // A file that is missing or cannot be read gives an empty string and so false. With start
    // position 0, rfind can match only at the very beginning.
    static bool IsPdf(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        const std::string head((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return head.rfind("%PDF", 0) == 0;
    }

    // Members are built in this order and destroyed in reverse, so the Qt application exists
    // before the environment, the message boxes and the program that rely on it.
    platform::ui::Application* qt = platform::ui::EnsureApplication();
    TempEnvironment env;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<CZepApp> app;
};

} // namespace

// Each command must be enabled, open exactly one modal window and, once that is cancelled, leave
// the document unmodified without a message box.
TEST_F(ViewCommandsTest, EachDialogCommandOpensItsDialog)
{
    const UINT ids[] = {ID_IMAGE_CELL, ID_PREFERENCE, ID_PREF_ATOM,          ID_PREF_BOND,       ID_PREF_LIGHT,
                        ID_PREF_DIR,   ID_SAVE_MCR,   ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_SETUP};
    LoadArgonPair();
    View().SelectAll();
    for (UINT id : ids) {
        int opened = 0;
        // Installed anew on each turn because it captures that turn's counter. A CDialog is ended
        // through its own EndDialog, any other window by closing its Qt widget; if neither
        // happened, the modal call would keep waiting.
        platform::ui::SetModalDriver([&opened](CWnd& w) {
            ++opened;
            if (auto* d = dynamic_cast<CDialog*>(&w))
                d->EndDialog(IDCANCEL);
            else if (w.GetWidget())
                w.GetWidget()->close();
        });
        // Refreshes the enabled states, which are read on the next line.
        Frame().UpdateCommands();
        EXPECT_TRUE(Frame().IsCommandEnabled(id)) << id;
        EXPECT_TRUE(Frame().SendCommand(id)) << id;
        EXPECT_EQ(opened, 1) << id;
    }
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_FALSE(Doc().IsModified());
}

TEST_F(ViewCommandsTest, ToolWindowsFollowTheirCommandsAndTheDocument)
{
    LoadArgonPair();
    Frame().SendCommand(ID_EDIT_FIND);
    EXPECT_TRUE(View().GetSearchDlg()->IsShown());
    Frame().SendCommand(ID_VIEW_VIEWING_DLG);
    // The widget pointer is tested first because it may be null while the window has not been
    // created.
    EXPECT_TRUE(View().GetViewing()->GetWidget() && View().GetViewing()->GetWidget()->isVisible());

    // The window and the check mark must agree both ways: shown and checked after the command,
    // hidden and unchecked after the document update. UpdateCommands is called before each reading
    // of the mark.
    Frame().SendCommand(ID_VIEW_ATTRIBUTES);
    Frame().UpdateCommands();
    EXPECT_TRUE(View().GetViewAttrDlg()->IsShown());
    EXPECT_TRUE(Frame().IsCommandChecked(ID_VIEW_ATTRIBUTES));
    // A new system takes the legend and its colours away.
    Doc().UpdateAllViews(nullptr);
    Frame().UpdateCommands();
    EXPECT_FALSE(View().GetViewAttrDlg()->IsShown());
    EXPECT_FALSE(Frame().IsCommandChecked(ID_VIEW_ATTRIBUTES));
}

TEST_F(ViewCommandsTest, MeasuresTwoClickedAtomsFromTheMenu)
{
    using velt::wd::CMeasureDlg;
    LoadArgonPair();
    // The atoms are located by their drawn pixels, so the drawing style is set before the image is
    // taken.
    Frame().SendCommand(ID_STYLE_SOLID);
    Frame().UpdateCommands();
    EXPECT_FALSE(Frame().IsCommandChecked(ID_MEASURE));
    EXPECT_TRUE(Frame().SendCommand(ID_MEASURE));
    EXPECT_TRUE(Frame().IsCommandChecked(ID_MEASURE));
    CMeasureDlg* m = View().GetMeasureDlg();
    ASSERT_TRUE(m->IsShown());

    const std::vector<QPoint> runs = DrawnRuns();
    // The atoms differ only along b, which runs across the view, so both cross the middle row.
    // This has to be an ASSERT, since the next lines index both runs.
    ASSERT_EQ(runs.size(), 2u);
    // The order of the clicks decides which atom lands in which field: the first run must be the
    // atom appended first, at b = 0.2, for the texts to read 1 and then 2.
    Click(runs[0]);
    Click(runs[1]);
    EXPECT_EQ(m->GetDlgItemText(CMeasureDlg::IDC_ATOM1), "1");
    EXPECT_EQ(m->GetDlgItemText(CMeasureDlg::IDC_ATOM2), "2");
    EXPECT_EQ(m->GetDlgItemText(CMeasureDlg::IDC_DIST), "6");
    // Measuring changes nothing of the system.
    EXPECT_FALSE(Doc().IsModified());

    // The same command switches measuring off again, hiding the window and clearing the check
    // mark.
    Frame().SendCommand(ID_MEASURE);
    EXPECT_FALSE(m->IsShown());
    EXPECT_FALSE(Frame().IsCommandChecked(ID_MEASURE));
}

TEST_F(ViewCommandsTest, PrintsTheViewToTheChosenFile)
{
    LoadArgonPair();
    const std::string direct = env.Path("direct.pdf");
    // The print setup works on the program's printer: make it a PDF file.
    platform::ui::SetModalDriver([&](CWnd& w) {
        // An ASSERT inside the lambda leaves only the lambda, not the test. The settings go
        // straight to the printer object, so they hold although the dialog is then rejected.
        auto* setup = qobject_cast<QPrintDialog*>(w.GetWidget());
        ASSERT_NE(setup, nullptr);
        setup->printer()->setOutputFormat(QPrinter::PdfFormat);
        setup->printer()->setOutputFileName(QString::fromStdString(direct));
        setup->reject();
    });
    EXPECT_TRUE(Frame().SendCommand(ID_FILE_PRINT_SETUP));
    // Prints without another dialog, to the printer that the setup step has just pointed at the
    // PDF file; the two commands depend on this order.
    EXPECT_TRUE(Frame().SendCommand(ID_FILE_PRINT_DIRECT));
    EXPECT_TRUE(IsPdf(direct));

    // The preview draws the one page.
    int pages = 0;
    platform::ui::SetModalDriver([&](CWnd& w) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(w.GetWidget());
        ASSERT_NE(preview, nullptr);
        // Pending events run first so that the preview can lay out its pages before they are
        // counted. If no preview pane is found, pages stays 0 and the check below fails.
        QApplication::processEvents();
        if (auto* pane = preview->findChild<QPrintPreviewWidget*>())
            pages = pane->pageCount();
        preview->reject();
    });
    EXPECT_TRUE(Frame().SendCommand(ID_FILE_PRINT_PREVIEW));
    EXPECT_EQ(pages, 1);

    // A file that cannot be written is told, not passed over.
    platform::ui::SetModalDriver([&](CWnd& w) {
        auto* setup = qobject_cast<QPrintDialog*>(w.GetWidget());
        ASSERT_NE(setup, nullptr);
        // The folder "missing" is not created anywhere in this test, so the output file cannot be
        // opened.
        setup->printer()->setOutputFileName(QString::fromStdString(env.Path("missing/x.pdf")));
        setup->reject();
    });
    Frame().SendCommand(ID_FILE_PRINT_SETUP);
    Frame().SendCommand(ID_FILE_PRINT_DIRECT);
    // Compares the whole list of boxes, so it also proves that the earlier successful print and
    // the preview raised none.
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {IDS_PRINT_FAILED});
    EXPECT_FALSE(std::filesystem::exists(env.Path("missing")));
}

// A new user's walk through the view's tools with a picture of each step,
// for a look by eye: run with VELT_WALKTHROUGH_DIR and VELT_WALKTHROUGH_ZEP.
// Saving a document opened through a link whose file has a second name, and
// a box asked for by a worker thread: real boxes, pictured while they show.
TEST_F(ViewCommandsTest, SaveThroughLinksWalkThroughWithPictures)
{
    // Without the variable the test ends here as skipped, before any real box can open and wait
    // for someone.
    const char* dir = std::getenv("VELT_WALKTHROUGH_DIR");
    if (!dir || !*dir)
        GTEST_SKIP() << "VELT_WALKTHROUGH_DIR is not set";
    namespace fs = std::filesystem;
    const std::string out(dir);
    int step = 0;
    // Grabs the whole screen, since a message box is a window of its own. It does not pump
    // messages, so it can be called from the timer while a box is open.
    auto screen = [&](const char* what) {
        char name[32];
        std::snprintf(name, sizeof name, "save-%02d-", ++step);
        if (QScreen* s = QGuiApplication::primaryScreen())
            s->grabWindow(0).save(QString::fromStdString(out + "/" + name + what + ".png"));
    };
    fs::create_directories(env.Path("real"));
    fs::create_directories(env.Path("work"));
    const std::string real = env.Path("real/Pair.zep"), link = env.Path("work/Pair.zep");
    LoadArgonPair();
    ASSERT_TRUE(Doc().DoSave(real.c_str()));
    // The hard link gives the saved file a second name, and the symbolic link becomes the path the
    // document is opened by. Both must exist before the document is opened and saved again.
    fs::create_hard_link(real, env.Path("real/Copy.zep"));
    fs::create_symlink(real, link);
    app->OpenByExtension(link.c_str());
    platform::ui::PumpMessages();
    Frame().GetMainWindow()->activateWindow();
    screen("opened-through-a-link");

    std::vector<std::string> texts;
    // The handler captures locals by reference, so the previous one has to be put back before the
    // test ends.
    auto previous = platform::SetMessageBoxHandler([&](const platform::MessageBoxRequest& r) {
        texts.push_back(r.text.str());
        // Pictured and closed by the window's thread once the box shows.
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                QTimer::singleShot(500, qApp, [&] {
                    screen("box");
                    if (QWidget* box = QApplication::activeModalWidget())
                        box->close();
                });
            },
            Qt::QueuedConnection);
        return platform::ui::ShowQtMessageBox(r.caption.GetString(), r.text.GetString(), r.type);
    });
    // Marks the document as changed, so that the unmodified state checked at the end shows the
    // save went through.
    Doc().SetModifiedFlag(TRUE);
    Frame().SendCommand(ID_FILE_SAVE);
    platform::ui::PumpMessages();
    screen("saved");
    std::atomic<bool> done {false};
    std::thread worker([&] {
        AfxMessageBox("A box asked for by a worker thread.", MB_OK | MB_ICONINFORMATION);
        done = true;
    });
    // The main thread has to keep pumping while it waits: the call that closes the box runs from
    // its event queue. Joining the worker straight away would leave the box open and both threads
    // stuck.
    while (!done)
        platform::ui::PumpMessages();
    worker.join();
    platform::SetMessageBoxHandler(previous);

    // The save must write through the link, not replace it with a plain file. Two texts are
    // expected, the save's first and the worker's second.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_FALSE(Doc().IsModified());
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("other name (hard link) keeps the content from before this save"), std::string::npos)
        << texts[0];
}

// Cleaving from the Structure menu: the dialog draws its slab into the
// view, the preview shows the slab crystal, a build replaces the system and
// the close box takes the slab away. With VELT_WALKTHROUGH_DIR set, a
// picture of each step lands there.
TEST_F(ViewCommandsTest, CleavingFromTheMenuDrawsPreviewsAndBuildsTheSlab)
{
    const char* dir = std::getenv("VELT_WALKTHROUGH_DIR");
    int step = 0;
    auto shot = [&](const char* what) {
        // Pumps messages even when no pictures are wanted, so the test takes the same steps with
        // and without the folder.
        platform::ui::PumpMessages();
        if (!dir || !*dir)
            return;
        char name[32];
        std::snprintf(name, sizeof name, "cleave-%02d-", ++step);
        if (QScreen* screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(QString::fromStdString(std::string(dir) + "/" + name + what + ".png"));
    };
    // Argon fcc, a = 4 Å.
    KesDbMolCrystal& sys = Doc().GetSystem();
    sys.a = sys.b = sys.c = 4.0;
    sys.alpha = sys.beta = sys.gamma = 90.0;
    auto* argon = new KesDbMolecule("Ar");
    // The corner and the three face centres of the cube: four atoms in 64 Å³, a count the preview
    // and the built slab must keep.
    for (auto [x, y, z] : {std::tuple {0.0, 0.0, 0.0}, {0.5, 0.5, 0.0}, {0.5, 0.0, 0.5}, {0.0, 0.5, 0.5}})
        argon->AppendAtom(doc_test::Atom("Ar  ", x, y, z, 39.948, 0.0));
    argon->UpdateAtomTypeList();
    sys.AppendMol(argon);
    sys.UpdateMolTypeList();
    Doc().RebuildMolTypes(TRUE);
    // Cleared so that the later checks of the flag speak only about the preview and the build.
    Doc().SetModifiedFlag(FALSE);
    Doc().UpdateAllViews(nullptr);
    Frame().SendCommand(ID_STYLE_SOLID);
    Frame().UpdateCommands();
    EXPECT_TRUE(Frame().IsCommandEnabled(ID_CLEAVE_SURFACE));
    // Taken before the dialog opens, as the reference that the image with the slab must differ
    // from.
    const QImage before = View().GetHost()->RenderImage();
    shot("system");

    Frame().SendCommand(ID_CLEAVE_SURFACE);
    velt::builddlg::CCleaveSurfaceDlg* dlg = View().GetCleaveDlg();
    ASSERT_TRUE(dlg->IsWindowVisible());
    EXPECT_EQ(View().GetModel()->GetEtc()->planeShown, 1);
    // Fits two face diagonals of the cube: (4, -4, 0) and (4, 0, -4) have the product 16 and
    // length 4√2 each, so the cosine is 16 / 32 and the angle 60 degrees.
    EXPECT_EQ(std::string(dlg->GetDlgItemText(dlg->IDC_NEW_GAMMA).GetString()), "60.000000");
    const QImage withSlab = View().GetHost()->RenderImage();
    EXPECT_NE(withSlab, before) << "the slab is drawn into the view";
    shot("dialog");

    std::string caption;
    int shownAtoms = -1;
    platform::ui::SetModalDriver([&](CWnd& w) {
        if (auto* viewer = dynamic_cast<CGcDlg*>(&w)) {
            caption = viewer->m_strCaption.GetString();
            auto* drawable = dynamic_cast<velt::gc::GcMolCrystal*>(viewer->GetDisplayed());
            // The negative values tell failures apart: -1 means no viewer opened, -2 that it
            // opened without a crystal to show.
            shownAtoms = drawable && drawable->GetDb() ? drawable->GetDb()->GetAtomCount() : -2;
            shot("preview");
        }
        if (auto* d = dynamic_cast<CDialog*>(&w))
            d->EndDialog(IDCANCEL);
    });
    // Returns only after the driver has ended the modal viewer, so the captured caption and atom
    // count are ready to check.
    dlg->OnCommand(dlg->IDC_PREVIEW, BN_CLICKED);
    EXPECT_EQ(caption, "Preview (4 atoms)");
    EXPECT_EQ(shownAtoms, 4);
    // The preview works beside the document: the cell edge is still 4 Å and the flag is unset.
    EXPECT_EQ(Doc().GetSystem().a, 4.0);
    EXPECT_FALSE(Doc().IsModified());

    // Hides the fixture's member of the same name, so the count below covers only the boxes shown
    // from here on. The answer must be queued before the command that asks.
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDYES);
    dlg->OnCommand(IDOK, BN_CLICKED);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].type & MB_YESNO, static_cast<UINT>(MB_YESNO));
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(Doc().GetSystem().GetAtomCount(), 4);
    // The new edge is the face diagonal of the old cube, 4 * √2 = 5.656854 Å.
    EXPECT_NEAR(Doc().GetSystem().a, 5.656854, 1e-6);
    // Compares addresses: after the build the view must draw the document's own system and not
    // hold on to another crystal.
    EXPECT_EQ(View().GetModel()->GetDb(), &Doc().GetSystem());
    EXPECT_TRUE(dlg->IsWindowVisible());
    shot("built");

    // Closing the window must also take the slab out of the view, so planeShown goes back from 1
    // to 0.
    dlg->GetWidget()->close();
    platform::ui::PumpMessages();
    EXPECT_FALSE(dlg->IsWindowVisible());
    EXPECT_EQ(View().GetModel()->GetEtc()->planeShown, 0);
    shot("closed");
}

// Mostly prints and pictures its results for the eye; the only hard check is that at least two
// spheres are found, because the clicks need them.
TEST_F(ViewCommandsTest, WalkThroughWithPictures)
{
    const char* dir = std::getenv("VELT_WALKTHROUGH_DIR");
    const char* zep = std::getenv("VELT_WALKTHROUGH_ZEP");
    if (!dir || !*dir || !zep || !*zep)
        GTEST_SKIP() << "VELT_WALKTHROUGH_DIR and VELT_WALKTHROUGH_ZEP are not set";
    const std::string out(dir);
    int step = 0;
    auto shot = [&](const char* what) {
        platform::ui::PumpMessages();
        char name[32];
        std::snprintf(name, sizeof name, "%02d-", ++step);
        Frame().GetMainWindow()->grab().save(QString::fromStdString(out + "/" + name + what + ".png"));
        if (QScreen* screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(QString::fromStdString(out + "/" + name + what + "-screen.png"));
    };
    // Cancels whatever modal window comes up, so that no step waits for input.
    platform::ui::SetModalDriver([](CWnd& w) {
        if (auto* d = dynamic_cast<CDialog*>(&w))
            d->EndDialog(IDCANCEL);
        else if (w.GetWidget())
            w.GetWidget()->close();
    });
    app->OpenByExtension(zep);
    Frame().SendCommand(ID_STYLE_SOLID);
    shot("opened");

    QWidget* host = View().GetHost();
    const double r = host->devicePixelRatioF();
    // In device pixels, as the mouse helpers expect, hence the multiplication by the ratio.
    const QPoint centre(int(host->width() * r / 2), int(host->height() * r / 2));
    Frame().SendCommand(ID_VIEW_ROTATE_F);
    Drag(centre, centre + QPoint(120, 60));
    shot("turned");

    Frame().SendCommand(ID_VIEW_SELECT);
    // Spheres: wide runs of drawn pixels on rows across the view.
    auto spheres = [&] {
        const QImage image = View().GetHost()->RenderImage();
        const QColor background = image.pixelColor(0, 0);
        std::vector<QPoint> found;
        // The loop runs one step past the right edge, where drawn is false, so a run touching the
        // edge is still closed; the width test comes first and keeps pixelColor inside the image.
        // A run from 100 up to 130 gives the middle 115.
        for (int y = 10; y < image.height() - 10; y += 8)
            for (int x = 0, start = -1; x <= image.width(); ++x) {
                const bool drawn = x < image.width() && image.pixelColor(x, y) != background;
                if (drawn && start < 0)
                    start = x;
                if (!drawn && start >= 0) {
                    const QPoint c((start + x) / 2, y);
                    bool known = false;
                    for (const QPoint& f : found)
                        known = known || (f - c).manhattanLength() < 90;
                    if (x - start >= 12 && !known)
                        found.push_back(c);
                    start = -1;
                }
            }
        return found;
    };
    std::vector<QPoint> atoms = spheres();
    std::printf("spheres: %zu\n", atoms.size());
    ASSERT_GE(atoms.size(), 2u);
    Click(atoms[0]);
    std::printf("selected after a click: %d\n", View().IsOneOfSpotsEnabled());
    shot("clicked");
    Click(atoms[1], Qt::ControlModifier);
    shot("ctrl-clicked");
    Click(QPoint(5, 5));
    // Spelled out instead of calling Drag, because the picture has to be taken between the last
    // move and the release.
    Mouse(QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    for (int i = 1; i <= 8; ++i)
        Mouse(QEvent::MouseMove, QPoint(5, 5) + (centre - QPoint(5, 5)) * i / 8, Qt::LeftButton);
    shot("band-dragging");
    Mouse(QEvent::MouseButtonRelease, centre, Qt::NoButton);
    shot("band");
    Click(QPoint(5, 5));

    Frame().SendCommand(ID_MEASURE);
    Click(atoms[0]);
    Click(atoms[1]);
    std::printf("measured: %s\n", View().GetMeasureDlg()->GetDlgItemText(velt::wd::CMeasureDlg::IDC_DIST).GetString());
    shot("measured");
    Frame().SendCommand(ID_MEASURE);

    // The path goes in without an ending, and the picture is read back from view.bmp.
    std::printf("bitmap: %d\n", View().savetoBitmap((out + "/view").c_str()) ? 1 : 0);
    QImage(QString::fromStdString(out + "/view.bmp")).save(QString::fromStdString(out + "/view-bmp.png"));

    Frame().SendCommand(ID_VIEW_ROTATE_F);
    const std::string film = out + "/film.avi";
    boxes.Answer(IDNO); // frames uncompressed
    std::printf("film: %d\n", View().BeginAvi(film.c_str(), 12, 6));
    // Each turn drags the view a little before writing, so successive frames can differ. EndAvi
    // must come before the file's size is read.
    for (int i = 0; i < 10; ++i) {
        Drag(centre, centre + QPoint(12, 0));
        View().WriteAvi();
    }
    View().EndAvi();
    std::printf("film bytes: %lld\n", static_cast<long long>(std::filesystem::file_size(film)));
    shot("filmed");

    platform::ui::SetModalDriver([&](CWnd& w) {
        if (auto* setup = qobject_cast<QPrintDialog*>(w.GetWidget())) {
            setup->printer()->setOutputFormat(QPrinter::PdfFormat);
            setup->printer()->setOutputFileName(QString::fromStdString(out + "/print.pdf"));
            setup->reject();
        }
    });
    Frame().SendCommand(ID_FILE_PRINT_SETUP);
    Frame().SendCommand(ID_FILE_PRINT_DIRECT);
    std::printf("pdf: %d\n", IsPdf(out + "/print.pdf") ? 1 : 0);
    for (const auto& b : boxes.Shown())
        std::printf("message: %u %s\n", b.stringId, b.text.GetString());
}

// In a large cell a solid atom is drawn as a dot of a pixel or two: a
// click a few pixels beside it still takes it, one far beside it does not.
TEST_F(ViewCommandsTest, ADotSizedAtomIsPickedWithinAFewPixels)
{
    LoadArgonPair();
    KesDbMolCrystal& sys = Doc().GetSystem();
    // Enlarges the cell after loading; positions are fractions of it, so the atoms are now 0.6 *
    // 600 = 360 Å apart and shrink to dots once the whole cell is in view.
    sys.a = sys.b = sys.c = 600.0;
    Doc().RebuildMolTypes(TRUE);
    Doc().UpdateAllViews(nullptr);
    Frame().SendCommand(ID_VIEW_CELL);
    Frame().SendCommand(ID_STYLE_SOLID);
    ASSERT_TRUE(Frame().SendCommand(ID_VIEW_SELECT));
    // The first atom's drawn pixels: left of the middle, away from the axes' glyph.
    const QImage image = View().GetHost()->RenderImage();
    const QColor background = image.pixelColor(0, 0);
    // Starts empty and grows to enclose every drawn pixel in the search area; if none is found it
    // stays empty and the ASSERT stops the test before the clicks.
    QRect dot;
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
        for (int x = image.width() / 4; x < image.width() / 2; ++x)
            if (image.pixelColor(x, y) != background)
                dot |= QRect(x, y, 1, 1);
    ASSERT_FALSE(dot.isEmpty());
    ASSERT_LE(std::max(dot.width(), dot.height()), 3) << "not a dot: " << dot.width() << "x" << dot.height();
    // The dot is at most 3 pixels wide, so its edge is at most 1 from the centre: a click 3 pixels
    // off falls outside the drawn pixels and still has to hit, while one 30 off must miss.
    const struct {
        int offset;
        bool taken;
    } clicks[] = {{0, true}, {3, true}, {-3, true}, {30, false}};
    for (const auto& c : clicks) {
        // Clears the result of the previous click, which could otherwise pass for a hit in the
        // last case.
        View().SelectNone();
        Click(dot.center() + QPoint(c.offset, 0));
        EXPECT_EQ(View().IsOneOfSpotsEnabled() != 0, c.taken) << "click " << c.offset << " px beside the dot";
    }
    EXPECT_FALSE(Doc().IsModified());
}

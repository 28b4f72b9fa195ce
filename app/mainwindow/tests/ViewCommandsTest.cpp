// The main view's tools as commands of the main program: each one reaches
// its window or dialog, measuring works from the menu with the mouse, and
// the view prints to a file.
#include "CMainFrame.h"
#include "CZepApp.h"
#include "CZepView.h"
#include "CommandIds.h"
#include "DocFixtures.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltWD/MeasureDlg.h"
#include "VeltWD/SearchAtomDlg.h"
#include "VeltWD/ViewAttrDlg.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/GlHost.h"
#include "testing/TestEnvironment.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace velt::mainwin;
using testing_support::ScriptedMessageBoxes;
using testing_support::TempEnvironment;

namespace {

class ViewCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.InstallShippedFiles();
        app = std::make_unique<CZepApp>();
        const StartResult r = app->InitInstance({});
        ASSERT_TRUE(r.run);
        // The expert menus carry the view's tools.
        Frame().SendCommand(ID_TOGGLE_RUN_MODE);
        platform::ui::PumpMessages();
        ASSERT_EQ(Frame().GetCurrentMenuId(), IDR_MENU_EXPERT);
    }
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
        KesDbMolCrystal& sys = Doc().GetSystem();
        sys.a = sys.b = sys.c = 10.0;
        sys.alpha = sys.beta = sys.gamma = 90.0;
        sys.AppendMol(doc_test::Single("Ar", "Ar  ", 0.5, 0.2, 0.5));
        sys.AppendMol(doc_test::Single("Ar", "Ar  ", 0.5, 0.8, 0.5));
        sys.UpdateMolTypeList();
        Doc().RebuildMolTypes(TRUE);
        Doc().UpdateAllViews(nullptr);
        platform::ui::PumpMessages();
    }
    // Middles of the drawn runs along the view's middle row.
    std::vector<QPoint> DrawnRuns()
    {
        const QImage image = View().GetHost()->RenderImage();
        const int y = image.height() / 2;
        const QColor background = image.pixelColor(0, 0);
        std::vector<QPoint> runs;
        for (int x = 0, start = -1; x <= image.width(); ++x) {
            const bool drawn = x < image.width() && image.pixelColor(x, y) != background;
            if (drawn && start < 0)
                start = x;
            if (!drawn && start >= 0) {
                if (x - start >= 6)
                    runs.push_back(QPoint((start + x) / 2, y));
                start = -1;
            }
        }
        return runs;
    }
    void Click(QPoint at)
    {
        QWidget* w = View().GetHost();
        const double r = w->devicePixelRatioF();
        const QPointF p(at.x() / r, at.y() / r);
        QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    }
    static bool IsPdf(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        const std::string head((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return head.rfind("%PDF", 0) == 0;
    }

    platform::ui::Application* qt = platform::ui::EnsureApplication();
    TempEnvironment env;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<CZepApp> app;
};

} // namespace

TEST_F(ViewCommandsTest, EachDialogCommandOpensItsDialog)
{
    const UINT ids[] = {ID_IMAGE_CELL, ID_PREFERENCE, ID_PREF_ATOM,          ID_PREF_BOND,       ID_PREF_LIGHT,
                        ID_PREF_DIR,   ID_SAVE_MCR,   ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_SETUP};
    LoadArgonPair();
    View().SelectAll();
    for (UINT id : ids) {
        int opened = 0;
        platform::ui::SetModalDriver([&opened](CWnd& w) {
            ++opened;
            if (auto* d = dynamic_cast<CDialog*>(&w))
                d->EndDialog(IDCANCEL);
            else if (w.GetWidget())
                w.GetWidget()->close();
        });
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
    EXPECT_TRUE(View().GetViewing()->GetWidget() && View().GetViewing()->GetWidget()->isVisible());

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
    Frame().SendCommand(ID_STYLE_SOLID);
    Frame().UpdateCommands();
    EXPECT_FALSE(Frame().IsCommandChecked(ID_MEASURE));
    EXPECT_TRUE(Frame().SendCommand(ID_MEASURE));
    EXPECT_TRUE(Frame().IsCommandChecked(ID_MEASURE));
    CMeasureDlg* m = View().GetMeasureDlg();
    ASSERT_TRUE(m->IsShown());

    const std::vector<QPoint> runs = DrawnRuns();
    ASSERT_EQ(runs.size(), 2u);
    Click(runs[0]);
    Click(runs[1]);
    EXPECT_EQ(m->GetDlgItemText(CMeasureDlg::IDC_ATOM1), "1");
    EXPECT_EQ(m->GetDlgItemText(CMeasureDlg::IDC_ATOM2), "2");
    EXPECT_EQ(m->GetDlgItemText(CMeasureDlg::IDC_DIST), "6");
    // Measuring changes nothing of the system.
    EXPECT_FALSE(Doc().IsModified());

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
        auto* setup = qobject_cast<QPrintDialog*>(w.GetWidget());
        ASSERT_NE(setup, nullptr);
        setup->printer()->setOutputFormat(QPrinter::PdfFormat);
        setup->printer()->setOutputFileName(QString::fromStdString(direct));
        setup->reject();
    });
    EXPECT_TRUE(Frame().SendCommand(ID_FILE_PRINT_SETUP));
    EXPECT_TRUE(Frame().SendCommand(ID_FILE_PRINT_DIRECT));
    EXPECT_TRUE(IsPdf(direct));

    // The preview draws the one page.
    int pages = 0;
    platform::ui::SetModalDriver([&](CWnd& w) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(w.GetWidget());
        ASSERT_NE(preview, nullptr);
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
        setup->printer()->setOutputFileName(QString::fromStdString(env.Path("missing/x.pdf")));
        setup->reject();
    });
    Frame().SendCommand(ID_FILE_PRINT_SETUP);
    Frame().SendCommand(ID_FILE_PRINT_DIRECT);
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {IDS_PRINT_FAILED});
    EXPECT_FALSE(std::filesystem::exists(env.Path("missing")));
}

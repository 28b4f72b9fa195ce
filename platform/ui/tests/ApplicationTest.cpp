#include "platform/Clipboard.h"
#include "platform/MessageBox.h"
#include "platform/ui/Application.h"
#include "platform/ui/UserInputException.h"
#include "testing/TestEnvironment.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace platform::ui;

namespace {

// The application is made under a comma-decimal locale, as on a user's
// desktop in many countries.
class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ::setenv("LC_ALL", "de_DE.UTF-8", 1);
        EnsureApplication("PlatformUiTests");
    }
};
const auto* env = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// An object whose handler of user events throws, as a handler with a fault
// would.
class ThrowingReceiver : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("the state is broken");
        return QObject::event(e);
    }
};

} // namespace

// A command that throws ends that command only: the user reads what failed,
// the program goes on, and the guard answers FALSE. A test that runs into
// such a command fails.
TEST(ApplicationTest, ACommandThatThrowsIsToldAndFailsTheTestThatGaveIt)
{
    testing_support::ScriptedMessageBoxes boxes;
    const std::string said = "The command could not be completed: the disk is full.";
    {
        testing_support::ExpectedCaughtFailures expected;
        EXPECT_FALSE(GuardCommand([]() -> BOOL { throw std::runtime_error("the disk is full"); }));
        ASSERT_EQ(1u, boxes.Shown().size());
        EXPECT_EQ(0u, boxes.Shown()[0].text.str().find(said)) << boxes.Shown()[0].text.str();
        EXPECT_EQ(expected.Causes(), std::vector<std::string> {said});
    }
    EXPECT_NONFATAL_FAILURE(GuardCommand([]() -> BOOL { throw std::runtime_error("the disk is full"); }),
                            "The command could not be completed: the disk is full.");
    EXPECT_TRUE(GuardCommand([] { return TRUE; }));
}

// What an event's handler throws past every command guard has unwound
// through Qt's frames, after which Qt supports only leaving the event loop:
// the program says why and ends with its own code, rather than go on.
TEST(ApplicationDeathTest, AnEventThatThrowsPastTheGuardsEndsTheProgramSayingWhy)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            testing_support::ExpectedCaughtFailures expected;
            ThrowingReceiver receiver;
            QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
            // A program that went on would end here, with code 0.
            QTimer::singleShot(3000, [] { QCoreApplication::exit(0); });
            const int code = Application::Instance()->Run();
            std::exit(expected.Causes().size() == 1 ? code : 1);
        },
        ::testing::ExitedWithCode(kUncaughtFailureExitCode),
        "The program met an error it cannot recover from, and ends: the state is broken.");
}

TEST(ApplicationTest, NumbersStayInTheCLocaleAfterTheApplicationStarts)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", 1.25);
    EXPECT_STREQ("1.25", buf);
    EXPECT_DOUBLE_EQ(2.5, std::strtod("2.5", nullptr));
}

TEST(ApplicationTest, RealBoxMapsItsButtons)
{
    QTimer::singleShot(0, []() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, box);
        EXPECT_EQ(QString("Really?"), box->text());
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(IDNO, ShowQtMessageBox("Test", "Really?", MB_YESNO | MB_ICONQUESTION));

    // Buttons that say what each does answer as the type's buttons do.
    platform::MessageBoxRequest request;
    request.caption = "Test";
    request.text = "A copy was kept.";
    request.type = MB_YESNOCANCEL;
    request.buttons = {"&Open the copy", "&Delete it...", "&Keep it for later"};
    QStringList shown;
    QTimer::singleShot(0, [&shown]() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, box);
        for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
            shown << box->button(b)->text();
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(IDNO, ShowQtMessageBox(request));
    EXPECT_EQ(shown, QStringList({"&Open the copy", "&Delete it...", "&Keep it for later"}));
}

// Escape at the button with the focus answers as the box's way back: No
// where there is no Cancel, Cancel where there is one, also in a box that
// watches whether its question still stands. A box answered in the running
// program is no last window closed: were it one, the program would close
// its windows to quit, and a window that asks before it closes (Runwatch's,
// owned by another program's window) would ask again.
TEST(ApplicationTest, EscapeInARealBoxAnswersNoOrCancel)
{
    const auto escapeAtFocus = [] {
        QTimer::singleShot(0, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, box);
            QWidget* at = box->focusWidget() ? box->focusWidget() : box;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(at, &press);
        });
    };
    int lastClosed = 0;
    const QMetaObject::Connection watch =
        QObject::connect(qApp, &QGuiApplication::lastWindowClosed, [&lastClosed] { ++lastClosed; });
    std::vector<int> answers;
    QTimer::singleShot(0, [&] {
        escapeAtFocus();
        answers.push_back(ShowQtMessageBox("Test", "End the calculation?", MB_YESNO | MB_ICONQUESTION));
        escapeAtFocus();
        answers.push_back(ShowQtMessageBox("Test", "End the calculation?", MB_YESNO, [] { return false; }));
        escapeAtFocus();
        answers.push_back(ShowQtMessageBox("Test", "Keep a restart file?", MB_YESNOCANCEL));
        QTimer::singleShot(200, [] { QCoreApplication::exit(7); });
    });
    EXPECT_EQ(7, QApplication::exec()) << "the program was asked to quit";
    QObject::disconnect(watch);
    EXPECT_EQ((std::vector<int> {IDNO, IDNO, IDCANCEL}), answers);
    EXPECT_EQ(0, lastClosed) << "an answered box counted as the program's last window";
}

// A question whose point has gone (the run it asks about ended) goes by
// itself, unanswered, and says so: never a Yes nobody gave.
TEST(ApplicationTest, RealBoxGoesUnansweredOnceItsQuestionIsWithdrawn)
{
    bool ended = false;
    QTimer::singleShot(200, [&ended] { ended = true; });
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::kBoxWithdrawn,
              ShowQtMessageBox("Test", "End the calculation?", MB_YESNO, [&ended] { return ended; }));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
    EXPECT_EQ(nullptr, QApplication::activeModalWidget());
    // Withdrawn before it shows, no box comes up at all.
    EXPECT_EQ(platform::kBoxWithdrawn, ShowQtMessageBox("Test", "End the calculation?", MB_YESNO, [] { return true; }));
    // A box answered while its question stands keeps the answer.
    QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(IDNO, ShowQtMessageBox("Test", "End the calculation?", MB_YESNO, [] { return false; }));
}

TEST(ApplicationTest, BoxNobodyCanSeePrintsItsTextAndTakesTheDefaultAnswer)
{
    // The tests run on the offscreen platform, as a script does.
    ASSERT_TRUE(NobodySeesWindows());
    bool boxShown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&boxShown] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            boxShown = true;
            modal->close();
        }
    });
    watch.start(10);
    const struct {
        UINT type;
        int answer;
    } cases[] = {{MB_OK | MB_ICONSTOP, IDOK},
                 {MB_YESNO | MB_ICONQUESTION, IDYES},
                 {MB_YESNO | MB_DEFBUTTON2, IDNO},
                 {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL}};
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(c.answer, AfxMessageBox("Velt.ini not found.", c.type)) << c.type;
        EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find("Velt.ini not found."));
    }
    EXPECT_FALSE(boxShown);
}

TEST(ApplicationTest, BlockingCallKeepsTimersRunningAndDropsUserInput)
{
    QWidget w;
    w.show();
    std::atomic<int> ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&]() { ++ticks; });
    timer.start(5);

    struct Counter : QObject {
        int presses = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::MouseButtonPress)
                ++presses;
            return false;
        }
    } counter;
    w.installEventFilter(&counter);

    RunWithoutUserInput([&]() {
        // A click arriving while the call runs must not reach the window.
        QMetaObject::invokeMethod(
            &w,
            [&w]() {
                QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                                  Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(&w, &press);
            },
            Qt::QueuedConnection);
        // The call lasts until the timer has ticked a few times (a loaded
        // machine ticks slowly), or gives up after five seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (ticks.load() <= 3 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    EXPECT_GT(ticks.load(), 3) << "timers must keep running during a blocking call";
    EXPECT_EQ(0, counter.presses);
    EXPECT_FALSE(UserInputBlocker::IsBlocking());

    EXPECT_THROW(RunWithoutUserInput([]() { throw std::runtime_error("engine failed"); }), std::runtime_error);
}

TEST(ApplicationTest, ClicksFromTheWindowSystemReachTheAllowedButtonOnly)
{
    // A real click arrives at the top-level window first and is passed on
    // to the widget under the pointer from there.
    QWidget w;
    auto* layout = new QVBoxLayout(&w);
    auto* cancel = new QPushButton("Cancel");
    auto* other = new QPushButton("Other");
    layout->addWidget(cancel);
    layout->addWidget(other);
    w.show();
    PumpMessages();
    ASSERT_NE(nullptr, w.windowHandle());
    int cancelClicks = 0, otherClicks = 0;
    QObject::connect(cancel, &QPushButton::clicked, [&] { ++cancelClicks; });
    QObject::connect(other, &QPushButton::clicked, [&] { ++otherClicks; });
    const auto clickFromWindowSystem = [&w](QPushButton* button) {
        const QPointF at = button->mapTo(&w, button->rect().center());
        const QPointF global = w.mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w.windowHandle(), &press);
        QApplication::sendEvent(w.windowHandle(), &release);
    };
    {
        UserInputBlocker block;
        UserInputException allow(cancel);
        for (int i = 0; i < 3; ++i) {
            clickFromWindowSystem(cancel);
            clickFromWindowSystem(other);
        }
    }
    EXPECT_EQ(3, cancelClicks);
    EXPECT_EQ(0, otherClicks);
    clickFromWindowSystem(other);
    EXPECT_EQ(1, otherClicks) << "without a blocker every button takes clicks";
}

TEST(ApplicationTest, NestedLoopReturnsTheExitCode)
{
    NestedLoop loop;
    QTimer::singleShot(0, [&]() { loop.Exit(7); });
    EXPECT_EQ(7, loop.Exec());
}

TEST(ApplicationTest, SystemClipboardCarriesRegisteredFormatsBytesExactly)
{
    UINT mol = platform::RegisterClipboardFormat("3DKesMolData");
    UINT mdl = platform::RegisterClipboardFormat("MDLCT");
    platform::DataPackage p;
    p.SetData(mol, platform::ClipboardBytesFromText("mol\n"));
    const char lines[] = {3, 'a', 'b', 'c', 0, 0};
    p.SetData(mdl, lines, sizeof lines);
    p.SetData(CF_TEXT, platform::ClipboardBytesFromText("plain text"));
    ASSERT_TRUE(platform::Clipboard().SetPackage(p));

    platform::ByteBuffer bytes;
    ASSERT_TRUE(platform::Clipboard().GetData(mdl, bytes));
    EXPECT_EQ(sizeof lines, bytes.size()) << "binary blocks keep their size and inner zeros";
    CString text;
    ASSERT_TRUE(platform::GetClipboardText(mol, text));
    EXPECT_EQ(CString("mol\n"), text);
    ASSERT_TRUE(platform::GetClipboardText(CF_TEXT, text));
    EXPECT_EQ(CString("plain text"), text);

    // Text put by another program comes without a terminator.
    QApplication::clipboard()->setText("from elsewhere");
    EXPECT_FALSE(platform::Clipboard().IsFormatAvailable(mol));
    ASSERT_TRUE(platform::GetClipboardText(CF_TEXT, text));
    EXPECT_EQ(CString("from elsewhere"), text);
}

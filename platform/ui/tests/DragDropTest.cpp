/*
 * Tests drag and drop where Qt's drag events meet the COleDropTarget callbacks. Packages are
 * turned into QMimeData and back, and hand-made Qt events are sent straight to a widget, so no
 * mouse takes part. A recording target, registered on the window attached to that widget, notes
 * which callbacks arrive. The tests compare this record with what the events report back through
 * their accepted flag and drop action. Each test calls EnsureApplication first, because Qt widgets
 * need an application object.
 */
#include "platform/ui/Application.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/MimeData.h"
#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace {

using platform::ByteBuffer;
using platform::DataPackage;

// An absent format gives a readable marker instead of a null dereference, so a failed comparison
// shows what went wrong.
std::string Bytes(const DataPackage& p, UINT format)
{
    const ByteBuffer* b = p.GetData(format);
    return b ? std::string(b->begin(), b->end()) : std::string("<missing>");
}

DataPackage Sample()
{
    DataPackage p;
    p.SetData(platform::RegisterClipboardFormat("3DKesMcrData"), platform::ClipboardBytesFromText("000001 1 2 3\n"));
    // Binary contents on purpose: the first byte is already zero, so treating the array as C text
    // would give length 0. Passing sizeof mdl hands over all 8 bytes, the two trailing zeros
    // included.
    const char mdl[] = {0, 0, 3, 'a', 'b', 'c', 0, 0};
    p.SetData(platform::RegisterClipboardFormat("MDLCT"), mdl, sizeof mdl);
    p.SetData(CF_TEXT, platform::ClipboardBytesFromText("plain"));
    return p;
}

class RecordingTarget : public COleDropTarget {
public:
    // Set this before sending events: both OnDragEnter and OnDragOver return it as the effect the
    // target wants.
    DROPEFFECT answer = DROPEFFECT_COPY;
    BOOL take = TRUE;
    std::vector<std::string> calls;
    // Overwritten by each enter and over, so it holds the key state of the latest one.
    DWORD keys = 0;
    CPoint enterPoint, dropPoint;
    DROPEFFECT dropEffect = DROPEFFECT_NONE;
    DataPackage dropped;

    DROPEFFECT OnDragEnter(CWnd*, const DataPackage&, DWORD keyState, CPoint point) override
    {
        calls.push_back("enter");
        keys = keyState;
        enterPoint = point;
        return answer;
    }
    DROPEFFECT OnDragOver(CWnd*, const DataPackage&, DWORD keyState, CPoint) override
    {
        calls.push_back("over");
        keys = keyState;
        return answer;
    }
    void OnDragLeave(CWnd*) override { calls.push_back("leave"); }
    BOOL OnDrop(CWnd*, const DataPackage& data, DROPEFFECT effect, CPoint point) override
    {
        calls.push_back("drop");
        // Assigned to a member so that a test can still look at the contents after the callback
        // has returned.
        dropped = data;
        dropEffect = effect;
        dropPoint = point;
        return take;
    }
};

// A 200 by 100 widget with a CWnd attached. Members are destroyed in reverse order, so wnd goes
// first, while its widget still exists; keep widget declared above it.
struct Window {
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    CWnd wnd;
    Window()
    {
        widget->resize(200, 100);
        wnd.Attach(widget.get());
    }
};

} // namespace

TEST(DragDropTest, MimeMappingCarriesEveryFormatOfAPackage)
{
    platform::ui::EnsureApplication();
    const DataPackage p = Sample();
    std::unique_ptr<QMimeData> mime(platform::ui::MimeDataFromPackage(p));
    EXPECT_TRUE(mime->hasFormat("application/x-velt-3DKesMcrData"));
    EXPECT_TRUE(mime->hasFormat("text/plain"));
    mime->setData("image/png", QByteArray("\x89PNG", 4)); // someone else's format

    const DataPackage back = platform::ui::PackageFromMimeData(*mime);
    EXPECT_EQ(back.Formats(), p.Formats()) << "foreign types are left out, ours all come back";
    const UINT mcr = platform::RegisterClipboardFormat("3DKesMcrData");
    const UINT mdl = platform::RegisterClipboardFormat("MDLCT");
    EXPECT_EQ(Bytes(back, mcr), Bytes(p, mcr));
    EXPECT_EQ(Bytes(back, mdl), Bytes(p, mdl)) << "length bytes and zeros travel unchanged";
    // Compared with a literal, five bytes and no trailing zero, not with the package's own bytes
    // as the two binary formats are.
    EXPECT_EQ(Bytes(back, CF_TEXT), "plain") << "text travels without its terminator";
    // The bare prefix names no format, so it must give 0 just as an unknown type does, rather than
    // register an empty name.
    EXPECT_EQ(platform::ui::FormatOfMimeType("application/x-velt-"), 0u);
    EXPECT_EQ(platform::ui::FormatOfMimeType("text/html"), 0u);
}

TEST(DragDropTest, DropDeliversThePackageAndPositionToTheTarget)
{
    platform::ui::EnsureApplication();
    Window w;
    RecordingTarget target;
    ASSERT_TRUE(target.Register(&w.wnd));
    EXPECT_FALSE(target.Register(&w.wnd)) << "one window per target";
    EXPECT_TRUE(w.widget->acceptDrops());

    // The events below keep only a pointer to the mime data, so it has to outlive all of them.
    std::unique_ptr<QMimeData> mime(platform::ui::MimeDataFromPackage(Sample()));
    QDragEnterEvent enter(QPoint(10, 20), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton,
                          Qt::ControlModifier);
    QApplication::sendEvent(w.widget.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    // Qt's button and modifier arrive merged into one Windows-style key mask.
    EXPECT_EQ(target.keys, DWORD(MK_LBUTTON | MK_CONTROL));
    EXPECT_EQ(target.enterPoint.x, 10);
    EXPECT_EQ(target.enterPoint.y, 20);

    // Dropped at another point than the enter, (30, 40) against (10, 20), so a position left over
    // from the enter would show up in dropPoint.
    QDropEvent drop(QPointF(30, 40), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(w.widget.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // No move event was sent, hence no "over" between the two calls.
    EXPECT_EQ(target.calls, (std::vector<std::string> {"enter", "drop"}));
    EXPECT_EQ(target.dropEffect, DROPEFFECT(DROPEFFECT_COPY));
    EXPECT_EQ(target.dropPoint.x, 30);
    EXPECT_EQ(target.dropPoint.y, 40);
    EXPECT_EQ(Bytes(target.dropped, platform::RegisterClipboardFormat("MDLCT")),
              Bytes(Sample(), platform::RegisterClipboardFormat("MDLCT")));

    target.Revoke();
    EXPECT_FALSE(w.widget->acceptDrops());
    QDragEnterEvent again(QPoint(1, 1), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.widget.get(), &again);
    EXPECT_EQ(target.calls.size(), 2u) << "a revoked target hears nothing";
}

TEST(DragDropTest, RefusedOrDisallowedEffectsDropNothing)
{
    platform::ui::EnsureApplication();
    struct Case {
        const char* what;
        DROPEFFECT answer;
        Qt::DropActions allowed;
    };
    // Each case ends with no usable effect by a different route: in the first the target itself
    // answers none, in the second it asks for a link while the source offers only copy and move.
    const Case cases[] = {
        {"target refuses", DROPEFFECT_NONE, Qt::CopyAction | Qt::MoveAction},
        {"source does not allow a link", DROPEFFECT_LINK, Qt::CopyAction | Qt::MoveAction},
    };
    for (const Case& c : cases) {
        Window w;
        RecordingTarget target;
        target.answer = c.answer;
        ASSERT_TRUE(target.Register(&w.wnd));
        std::unique_ptr<QMimeData> mime(platform::ui::MimeDataFromPackage(Sample()));
        QDragEnterEvent enter(QPoint(5, 5), c.allowed, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.widget.get(), &enter);
        EXPECT_EQ(enter.dropAction(), Qt::IgnoreAction) << c.what;
        // Sent although the enter was refused: the target is asked again on a move, which is where
        // the "over" in the expected calls comes from.
        QDragMoveEvent move(QPoint(6, 6), c.allowed, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.widget.get(), &move);
        EXPECT_FALSE(move.isAccepted()) << c.what;
        QDropEvent drop(QPointF(6, 6), c.allowed, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.widget.get(), &drop);
        EXPECT_FALSE(drop.isAccepted()) << c.what;
        // The drop event reaches the target as "leave", not "drop", so it learns that the drag has
        // ended without being given any data.
        EXPECT_EQ(target.calls, (std::vector<std::string> {"enter", "over", "leave"})) << c.what;
    }

    // A target that cannot take the data refuses the drop.
    Window w;
    RecordingTarget target;
    // The effect is fine here, since the default answer is copy and the source allows copy. The
    // only refusal is the FALSE returned by OnDrop, and it has to come back as an event that is
    // not accepted.
    target.take = FALSE;
    ASSERT_TRUE(target.Register(&w.wnd));
    std::unique_ptr<QMimeData> mime(platform::ui::MimeDataFromPackage(Sample()));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.widget.get(), &enter);
    QDropEvent drop(QPointF(6, 6), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.widget.get(), &drop);
    EXPECT_FALSE(drop.isAccepted());
}

// Each call lacks one thing a drag needs: contents, a source window, or an allowed effect. The
// other arguments are usable, so each condition is tested by itself.
TEST(DragDropTest, DragWithoutDataOrWindowDoesNothing)
{
    platform::ui::EnsureApplication();
    Window w;
    EXPECT_EQ(platform::ui::DoDragDrop(&w.wnd, DataPackage()), DROPEFFECT(DROPEFFECT_NONE));
    EXPECT_EQ(platform::ui::DoDragDrop(nullptr, Sample()), DROPEFFECT(DROPEFFECT_NONE));
    EXPECT_EQ(platform::ui::DoDragDrop(&w.wnd, Sample(), DROPEFFECT_NONE), DROPEFFECT(DROPEFFECT_NONE));
}

TEST(DragDropTest, TargetOutlivesItsWidget)
{
    platform::ui::EnsureApplication();
    // Declared outside the block so that it is still registered when the window and its widget are
    // destroyed at the closing brace.
    RecordingTarget target;
    {
        Window w;
        ASSERT_TRUE(target.Register(&w.wnd));
        w.wnd.Detach();
    }
    target.Revoke(); // the widget is gone: nothing to touch
    SUCCEED();
}

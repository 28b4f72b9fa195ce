#include "platform/ui/DragDrop.h"

#include "platform/ui/MimeData.h"
#include "platform/ui/Wnd.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QWidget>

namespace {

Qt::DropActions ToQt(DROPEFFECT effects)
{
    Qt::DropActions a;
    if (effects & DROPEFFECT_COPY)
        a |= Qt::CopyAction;
    if (effects & DROPEFFECT_MOVE)
        a |= Qt::MoveAction;
    if (effects & DROPEFFECT_LINK)
        a |= Qt::LinkAction;
    return a;
}

DROPEFFECT FromQt(Qt::DropActions actions)
{
    DROPEFFECT e = DROPEFFECT_NONE;
    if (actions & Qt::CopyAction)
        e |= DROPEFFECT_COPY;
    if (actions & (Qt::MoveAction | Qt::TargetMoveAction))
        e |= DROPEFFECT_MOVE;
    if (actions & Qt::LinkAction)
        e |= DROPEFFECT_LINK;
    return e;
}

// The one action that stands for an effect the target chose.
Qt::DropAction SingleAction(DROPEFFECT effect)
{
    if (effect & DROPEFFECT_MOVE)
        return Qt::MoveAction;
    if (effect & DROPEFFECT_COPY)
        return Qt::CopyAction;
    if (effect & DROPEFFECT_LINK)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

DWORD KeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    DWORD k = 0;
    if (buttons & Qt::LeftButton)
        k |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        k |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        k |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        k |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        k |= MK_CONTROL;
    return k;
}

CPoint PointOf(const QDropEvent* e)
{
    const QPoint p = e->position().toPoint();
    return CPoint(p.x(), p.y());
}

} // namespace

namespace platform::ui {

DROPEFFECT DoDragDrop(CWnd* source, const platform::DataPackage& package, DROPEFFECT allowed)
{
    QWidget* widget = source ? source->GetWidget() : nullptr;
    const Qt::DropActions actions = ToQt(allowed);
    if (!widget || package.IsEmpty() || !actions)
        return DROPEFFECT_NONE;
    // Qt deletes the drag object when the drag is over.
    QPointer<QDrag> drag = new QDrag(widget);
    drag->setMimeData(MimeDataFromPackage(package));
    const Qt::DropAction preferred = (allowed & DROPEFFECT_MOVE) ? Qt::MoveAction : SingleAction(allowed);
    return FromQt(drag->exec(actions, preferred)) & allowed;
}

} // namespace platform::ui

class DropTargetBridge : public QObject {
public:
    explicit DropTargetBridge(COleDropTarget* target) : target_(target) { }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!target_->wnd_ || watched != widget)
            return false;
        return target_->Dispatch(event);
    }

    // The window's widget, which may go before its target.
    QPointer<QWidget> widget;

private:
    COleDropTarget* target_;
};

COleDropTarget::COleDropTarget() = default;

COleDropTarget::~COleDropTarget()
{
    Revoke();
    delete bridge_;
}

BOOL COleDropTarget::Register(CWnd* wnd)
{
    QWidget* widget = wnd ? wnd->GetWidget() : nullptr;
    if (!widget || wnd_)
        return FALSE;
    if (!bridge_)
        bridge_ = new DropTargetBridge(this);
    wnd_ = wnd;
    static_cast<DropTargetBridge*>(bridge_)->widget = widget;
    widget->setAcceptDrops(true);
    widget->installEventFilter(bridge_);
    return TRUE;
}

void COleDropTarget::Revoke()
{
    if (!wnd_)
        return;
    auto* bridge = static_cast<DropTargetBridge*>(bridge_);
    if (QWidget* widget = bridge->widget) {
        widget->removeEventFilter(bridge_);
        widget->setAcceptDrops(false);
    }
    bridge->widget = nullptr;
    wnd_ = nullptr;
    data_.Clear();
    lastEffect_ = DROPEFFECT_NONE;
}

DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, const platform::DataPackage&, DWORD, CPoint)
{
    return DROPEFFECT_NONE;
}

DROPEFFECT COleDropTarget::OnDragOver(CWnd*, const platform::DataPackage&, DWORD, CPoint)
{
    return DROPEFFECT_NONE;
}

void COleDropTarget::OnDragLeave(CWnd*)
{
}

BOOL COleDropTarget::OnDrop(CWnd*, const platform::DataPackage&, DROPEFFECT, CPoint)
{
    return FALSE;
}

bool COleDropTarget::Dispatch(void* raw)
{
    auto* event = static_cast<QEvent*>(raw);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        const bool entering = event->type() == QEvent::DragEnter;
        if (entering)
            data_ = e->mimeData() ? platform::ui::PackageFromMimeData(*e->mimeData()) : platform::DataPackage();
        const DWORD keys = KeyState(e->buttons(), e->modifiers());
        DROPEFFECT effect =
            entering ? OnDragEnter(wnd_, data_, keys, PointOf(e)) : OnDragOver(wnd_, data_, keys, PointOf(e));
        // Only an effect the source allows counts.
        effect &= FromQt(e->possibleActions());
        lastEffect_ = effect;
        // The enter event is taken even when nothing would be dropped, so
        // that moves keep arriving (a key pressed later may change it).
        if (effect != DROPEFFECT_NONE) {
            e->setDropAction(SingleAction(effect));
            e->accept();
        } else if (entering) {
            e->setDropAction(Qt::IgnoreAction);
            e->accept();
        } else {
            e->ignore();
        }
        return true;
    }
    case QEvent::DragLeave:
        data_.Clear();
        lastEffect_ = DROPEFFECT_NONE;
        OnDragLeave(wnd_);
        event->accept();
        return true;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        const DROPEFFECT effect = lastEffect_;
        platform::DataPackage data = std::move(data_);
        data_.Clear();
        lastEffect_ = DROPEFFECT_NONE;
        if (effect == DROPEFFECT_NONE) {
            OnDragLeave(wnd_);
            e->ignore();
            return true;
        }
        if (OnDrop(wnd_, data, effect, PointOf(e))) {
            e->setDropAction(SingleAction(effect));
            e->accept();
        } else {
            e->ignore();
        }
        return true;
    }
    default: return false;
    }
}

#include "platform/ui/Wnd.h"
#include "platform/NumericLocale.h"
#include "platform/ui/Application.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <cstdlib>

namespace {
constexpr const char* kWndProperty = "veltWnd";
constexpr const char* kIdProperty = "veltCtrlId";
} // namespace

class WndEventBridge : public QObject {
public:
    explicit WndEventBridge(CWnd* wnd) : wnd_(wnd) { }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != wnd_->widget_ || CWnd::FromWidget(wnd_->widget_) != wnd_)
            return false;
        return wnd_->Dispatch(watched, event);
    }

private:
    CWnd* wnd_;
};

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    for (auto& [id, timer] : timers_)
        delete timer;
    timers_.clear();
    if (widget_) {
        widget_->removeEventFilter(bridge_);
        if (FromWidget(widget_) == this)
            widget_->setProperty(kWndProperty, QVariant());
    }
    delete bridge_;
    bridge_ = nullptr;
}

void CWnd::Attach(QWidget* widget)
{
    if (widget_ == widget)
        return;
    Detach();
    widget_ = widget;
    if (!widget_)
        return;
    if (!bridge_)
        bridge_ = new WndEventBridge(this);
    widget_->setProperty(kWndProperty, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(this)));
    widget_->installEventFilter(bridge_);
    QObject::connect(widget_, &QObject::destroyed, bridge_, [this](QObject* gone) {
        if (gone != widget_)
            return;
        OnDestroy();
        for (auto& [id, timer] : timers_)
            timer->stop();
        widget_ = nullptr;
    });
}

QWidget* CWnd::Detach()
{
    QWidget* w = widget_;
    if (w) {
        w->removeEventFilter(bridge_);
        QObject::disconnect(w, nullptr, bridge_, nullptr);
        if (FromWidget(w) == this)
            w->setProperty(kWndProperty, QVariant());
    }
    widget_ = nullptr;
    return w;
}

CWnd* CWnd::FromWidget(const QWidget* widget)
{
    if (!widget)
        return nullptr;
    QVariant v = widget->property(kWndProperty);
    return v.isValid() ? reinterpret_cast<CWnd*>(v.value<quintptr>()) : nullptr;
}

UINT CWnd::GetDlgCtrlID() const
{
    if (!widget_)
        return 0;
    QVariant v = widget_->property(kIdProperty);
    return v.isValid() ? v.toUInt() : 0;
}

void CWnd::SetDlgCtrlID(UINT id)
{
    if (widget_)
        widget_->setProperty(kIdProperty, id);
}

CWnd* CWnd::GetParent() const
{
    for (QWidget* w = widget_ ? widget_->parentWidget() : nullptr; w; w = w->parentWidget())
        if (CWnd* p = FromWidget(w))
            return p;
    return nullptr;
}

CWnd* CWnd::GetTopLevelParent() const
{
    return widget_ ? FromWidget(widget_->window()) : nullptr;
}

CWnd* CWnd::GetDlgItem(UINT id) const
{
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

void CWnd::RegisterControl(UINT id, CWnd* control)
{
    controls_[id] = control;
}

void CWnd::UnregisterControl(UINT id, CWnd* control)
{
    auto it = controls_.find(id);
    if (it != controls_.end() && it->second == control)
        controls_.erase(it);
}

using platform::ui::FromQString;
using platform::ui::ToQString;

void CWnd::SetWindowText(const char* text)
{
    if (!widget_)
        return;
    QString s = ToQString(text);
    if (auto* e = qobject_cast<QLineEdit*>(widget_))
        e->setText(s);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(widget_))
        m->setPlainText(s);
    else if (auto* b = qobject_cast<QAbstractButton*>(widget_))
        b->setText(s);
    else if (auto* l = qobject_cast<QLabel*>(widget_))
        l->setText(s);
    else if (auto* g = qobject_cast<QGroupBox*>(widget_))
        g->setTitle(s);
    else if (auto* c = qobject_cast<QComboBox*>(widget_)) {
        if (c->isEditable())
            c->setEditText(s);
        else
            c->setCurrentIndex(c->findText(s));
    } else
        widget_->setWindowTitle(s);
}

CString CWnd::GetWindowText() const
{
    if (!widget_)
        return CString();
    if (auto* e = qobject_cast<QLineEdit*>(widget_))
        return FromQString(e->text());
    if (auto* m = qobject_cast<QPlainTextEdit*>(widget_))
        return FromQString(m->toPlainText());
    if (auto* b = qobject_cast<QAbstractButton*>(widget_))
        return FromQString(b->text());
    if (auto* l = qobject_cast<QLabel*>(widget_))
        return FromQString(l->text());
    if (auto* g = qobject_cast<QGroupBox*>(widget_))
        return FromQString(g->title());
    if (auto* c = qobject_cast<QComboBox*>(widget_))
        return FromQString(c->currentText());
    return FromQString(widget_->windowTitle());
}

void CWnd::SetDlgItemText(UINT id, const char* text)
{
    if (CWnd* c = GetDlgItem(id))
        c->SetWindowText(text);
}

int CWnd::GetDlgItemText(UINT id, CString& text) const
{
    CWnd* c = GetDlgItem(id);
    text = c ? c->GetWindowText() : CString();
    return text.GetLength();
}

CString CWnd::GetDlgItemText(UINT id) const
{
    CString s;
    GetDlgItemText(id, s);
    return s;
}

void CWnd::SetDlgItemInt(UINT id, int value, BOOL isSigned)
{
    CString s;
    if (isSigned)
        s.Format("%d", value);
    else
        s.Format("%u", static_cast<unsigned>(value));
    SetDlgItemText(id, s);
}

int CWnd::GetDlgItemInt(UINT id, BOOL* ok, BOOL isSigned) const
{
    CString text = GetDlgItemText(id);
    text.Trim();
    const char* s = text.GetString();
    char* end = nullptr;
    long long v = std::strtoll(s, &end, 10);
    bool good =
        end != s && *end == '\0' && (isSigned || v >= 0) && v >= INT32_MIN && v <= (isSigned ? INT32_MAX : UINT32_MAX);
    if (ok)
        *ok = good;
    return good ? static_cast<int>(v) : 0;
}

void CWnd::CheckDlgButton(UINT id, UINT check)
{
    if (CWnd* c = GetDlgItem(id))
        if (auto* b = qobject_cast<QAbstractButton*>(c->GetWidget()))
            b->setChecked(check != BST_UNCHECKED);
}

UINT CWnd::IsDlgButtonChecked(UINT id) const
{
    if (CWnd* c = GetDlgItem(id))
        if (auto* b = qobject_cast<QAbstractButton*>(c->GetWidget()))
            return b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    return BST_UNCHECKED;
}

void CWnd::CheckRadioButton(UINT first, UINT last, UINT checked)
{
    for (UINT id = first; id <= last; ++id)
        CheckDlgButton(id, id == checked ? BST_CHECKED : BST_UNCHECKED);
}

UINT CWnd::GetCheckedRadioButton(UINT first, UINT last) const
{
    for (UINT id = first; id <= last; ++id)
        if (IsDlgButtonChecked(id))
            return id;
    return 0;
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    if (!widget_)
        return FALSE;
    BOOL wasDisabled = !widget_->isEnabled();
    widget_->setEnabled(enable != FALSE);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const
{
    return widget_ && widget_->isEnabled();
}

BOOL CWnd::ShowWindow(int command)
{
    if (!widget_)
        return FALSE;
    BOOL wasVisible = widget_->isVisible();
    switch (command) {
    case SW_HIDE: widget_->hide(); break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE: widget_->showMinimized(); break;
    case SW_SHOWMAXIMIZED: widget_->showMaximized(); break;
    case SW_RESTORE: widget_->showNormal(); break;
    default: widget_->show(); break;
    }
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const
{
    return widget_ && widget_->isVisible();
}

CWnd* CWnd::SetFocus()
{
    CWnd* old = GetFocus();
    if (widget_) {
        widget_->activateWindow();
        widget_->setFocus(Qt::OtherFocusReason);
    }
    return old;
}

BOOL CWnd::HasFocus() const
{
    return widget_ && widget_->hasFocus();
}

CWnd* CWnd::GetFocus()
{
    return FromWidget(QApplication::focusWidget());
}

void CWnd::GetClientRect(CRect* rc) const
{
    if (!rc)
        return;
    *rc = widget_ ? CRect(0, 0, widget_->width(), widget_->height()) : CRect();
}

void CWnd::GetWindowRect(CRect* rc) const
{
    if (!rc)
        return;
    if (!widget_) {
        *rc = CRect();
        return;
    }
    QPoint tl = widget_->mapToGlobal(QPoint(0, 0));
    *rc = CRect(tl.x(), tl.y(), tl.x() + widget_->width(), tl.y() + widget_->height());
}

void CWnd::ScreenToClient(CPoint* p) const
{
    if (!p || !widget_)
        return;
    QPoint q = widget_->mapFromGlobal(QPoint(p->x, p->y));
    *p = CPoint(q.x(), q.y());
}

void CWnd::ScreenToClient(CRect* rc) const
{
    if (!rc)
        return;
    CPoint a = rc->TopLeft(), b = rc->BottomRight();
    ScreenToClient(&a);
    ScreenToClient(&b);
    *rc = CRect(a.x, a.y, b.x, b.y);
}

void CWnd::ClientToScreen(CPoint* p) const
{
    if (!p || !widget_)
        return;
    QPoint q = widget_->mapToGlobal(QPoint(p->x, p->y));
    *p = CPoint(q.x(), q.y());
}

void CWnd::ClientToScreen(CRect* rc) const
{
    if (!rc)
        return;
    CPoint a = rc->TopLeft(), b = rc->BottomRight();
    ClientToScreen(&a);
    ClientToScreen(&b);
    *rc = CRect(a.x, a.y, b.x, b.y);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
    if (!widget_)
        return;
    widget_->setGeometry(x, y, width, height);
    if (repaint)
        widget_->update();
}

void CWnd::BringWindowToTop()
{
    if (widget_) {
        widget_->raise();
        widget_->activateWindow();
    }
}

void CWnd::CenterWindow()
{
    if (!widget_)
        return;
    QWidget* over = widget_->parentWidget() ? widget_->parentWidget()->window() : nullptr;
    QRect area = over ? over->geometry() : (widget_->screen() ? widget_->screen()->availableGeometry() : QRect());
    if (area.isValid())
        widget_->move(area.center() - QPoint(widget_->width() / 2, widget_->height() / 2));
}

void CWnd::Invalidate(BOOL)
{
    if (widget_)
        widget_->update();
}

void CWnd::UpdateWindow()
{
    if (widget_)
        widget_->repaint();
}

void CWnd::SetFont(const CFont* font)
{
    if (widget_ && font)
        widget_->setFont(font->ToQFont());
}

void CWnd::SetRedraw(BOOL redraw)
{
    if (widget_)
        widget_->setUpdatesEnabled(redraw != FALSE);
}

void CWnd::SetCapture()
{
    if (widget_)
        widget_->grabMouse();
}

void CWnd::ReleaseCapture()
{
    if (QWidget* w = QWidget::mouseGrabber())
        w->releaseMouse();
}

CWnd* CWnd::GetCapture()
{
    return FromWidget(QWidget::mouseGrabber());
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse)
{
    QTimer*& t = timers_[id];
    if (!t) {
        t = new QTimer();
        QObject::connect(t, &QTimer::timeout, t, [this, id]() { OnTimer(id); });
    }
    t->start(static_cast<int>(elapse));
    return id;
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    auto it = timers_.find(id);
    if (it == timers_.end())
        return FALSE;
    delete it->second;
    timers_.erase(it);
    return TRUE;
}

BOOL CWnd::OnCommand(UINT, UINT)
{
    return FALSE;
}

BOOL CWnd::NotifyOwner(UINT code)
{
    CWnd* owner = owner_ ? owner_ : GetParent();
    return owner ? owner->OnCommand(GetDlgCtrlID(), code) : FALSE;
}

void CWnd::OnPaint()
{
    Default();
}
void CWnd::OnSize(UINT, int, int)
{
}
void CWnd::OnLButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnLButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnMouseMove(UINT, CPoint)
{
    Default();
}
BOOL CWnd::OnMouseWheel(UINT, short, CPoint)
{
    Default();
    return FALSE;
}
void CWnd::OnTimer(UINT_PTR)
{
}
void CWnd::OnSetFocus()
{
}
void CWnd::OnKillFocus()
{
}
void CWnd::OnDestroy()
{
}

void CWnd::WinHelp(DWORD data, UINT command)
{
    if (auto* app = platform::ui::Application::Instance())
        app->WinHelp(data, command);
}

namespace {

UINT MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    UINT f = 0;
    if (buttons & Qt::LeftButton)
        f |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        f |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        f |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier)
        f |= MK_SHIFT;
    if (mods & Qt::ControlModifier)
        f |= MK_CONTROL;
    return f;
}

} // namespace

bool CWnd::Dispatch(QObject*, void* rawEvent)
{
    auto* event = static_cast<QEvent*>(rawEvent);
    handled_ = true;
    switch (event->type()) {
    case QEvent::Paint: OnPaint(); return handled_;
    case QEvent::Resize: {
        auto* r = static_cast<QResizeEvent*>(event);
        OnSize(widget_->isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED, r->size().width(), r->size().height());
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(event);
        CPoint p(static_cast<int>(m->position().x()), static_cast<int>(m->position().y()));
        UINT flags = MouseFlags(m->buttons(), m->modifiers());
        bool left = m->button() == Qt::LeftButton, right = m->button() == Qt::RightButton;
        if (event->type() == QEvent::MouseMove)
            OnMouseMove(flags, p);
        else if (event->type() == QEvent::MouseButtonPress && left)
            OnLButtonDown(flags, p);
        else if (event->type() == QEvent::MouseButtonPress && right)
            OnRButtonDown(flags, p);
        else if (event->type() == QEvent::MouseButtonRelease && left)
            OnLButtonUp(flags, p);
        else if (event->type() == QEvent::MouseButtonRelease && right)
            OnRButtonUp(flags, p);
        else if (event->type() == QEvent::MouseButtonDblClick && left)
            OnLButtonDblClk(flags, p);
        else
            return false;
        return handled_;
    }
    case QEvent::Wheel: {
        auto* w = static_cast<QWheelEvent*>(event);
        CPoint p(static_cast<int>(w->position().x()), static_cast<int>(w->position().y()));
        OnMouseWheel(MouseFlags(w->buttons(), w->modifiers()), static_cast<short>(w->angleDelta().y()), p);
        return handled_;
    }
    case QEvent::FocusIn: OnSetFocus(); return false;
    case QEvent::FocusOut: OnKillFocus(); return false;
    default: return false;
    }
}

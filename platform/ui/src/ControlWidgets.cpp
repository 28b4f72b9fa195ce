#include "ControlWidgets.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Wnd.h"

#include <QMouseEvent>
#include <QPainter>

namespace platform::ui {

namespace {

// The room left between a label's edges and its text.
constexpr int kLabelInset = 2;

} // namespace

LabelWidget::LabelWidget(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void LabelWidget::Refresh()
{
    QFont f = font();
    f.setBold(bold);
    f.setUnderline(underline || (hover && m_inside));
    setFont(f);
    setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

QSize LabelWidget::sizeHint() const
{
    return QLabel::sizeHint() + QSize(2 * kLabelInset, 0);
}

QSize LabelWidget::minimumSizeHint() const
{
    return QLabel::minimumSizeHint() + QSize(2 * kLabelInset, 0);
}

void LabelWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (hasBkColor)
        p.fillRect(rect(), ToQColor(bkColor));
    QColor fg = hasTextColor ? ToQColor(textColor) : palette().color(QPalette::WindowText);
    if (hover && m_inside)
        fg = palette().color(QPalette::Highlight);
    p.setPen(fg);
    p.setFont(font());
    int flags = static_cast<int>(alignment()) | Qt::TextShowMnemonic;
    if (wordWrap())
        flags |= Qt::TextWordWrap;
    p.drawText(contentsRect().adjusted(kLabelInset, 0, -kLabelInset, 0), flags, text());
}

void LabelWidget::enterEvent(QEnterEvent* event)
{
    m_inside = true;
    if (hover)
        Refresh();
    QLabel::enterEvent(event);
}

void LabelWidget::leaveEvent(QEvent* event)
{
    m_inside = false;
    if (hover)
        Refresh();
    QLabel::leaveEvent(event);
}

void LabelWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        if (CWnd* w = CWnd::FromWidget(this))
            w->NotifyOwner(STN_CLICKED);
    QLabel::mouseReleaseEvent(event);
}

SeparatorWidget::SeparatorWidget(QWidget* parent) : QLabel(parent)
{
    setMinimumHeight(fontMetrics().height());
}

void SeparatorWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    CDC dc(&p);
    int w = width(), h = height();
    if (w < h) {
        dc.Draw3dRect(w / 2, 0, 2, h, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
        return;
    }
    dc.Draw3dRect(0, h / 2, w, 2, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    if (text().isEmpty())
        return;
    QFontMetrics fm(font());
    QString t = text();
    Qt::Alignment a = alignment();
    QString shown = (a & Qt::AlignHCenter) ? "  " + t + "  " : (a & Qt::AlignRight) ? "  " + t : t + "  ";
    int tw = fm.horizontalAdvance(shown);
    int x = (a & Qt::AlignHCenter) ? (w - tw) / 2 : (a & Qt::AlignRight) ? w - tw : 0;
    p.fillRect(x, 0, tw, h, palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(x, 0, tw, h), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

} // namespace platform::ui

// The label control: colours, font styles, word wrap and link behaviour of a static text.
#include "platform/ui/Controls.h"
#include "ControlSupport.h"
#include "ControlWidgets.h"

#include <QFontMetrics>

using platform::ui::LabelWidget;

namespace {
LabelWidget* LabelOf(QWidget* w)
{
    return dynamic_cast<LabelWidget*>(w);
}
} // namespace

CLabel& CLabel::SetTextColor(COLORREF color)
{
    if (auto* l = LabelOf(GetWidget())) {
        l->textColor = color;
        l->hasTextColor = true;
        l->Refresh();
    }
    return *this;
}

CLabel& CLabel::SetBkColor(COLORREF color)
{
    if (auto* l = LabelOf(GetWidget())) {
        l->bkColor = color;
        l->hasBkColor = true;
        l->Refresh();
    }
    return *this;
}

CLabel& CLabel::SetFontBold(BOOL bold)
{
    if (auto* l = LabelOf(GetWidget())) {
        l->bold = bold;
        l->Refresh();
    }
    return *this;
}

CLabel& CLabel::SetFontUnderline(BOOL underline)
{
    if (auto* l = LabelOf(GetWidget())) {
        l->underline = underline;
        l->Refresh();
    }
    return *this;
}

CLabel& CLabel::SetHover(BOOL hover)
{
    if (auto* l = LabelOf(GetWidget())) {
        l->hover = hover;
        l->Refresh();
    }
    return *this;
}

CLabel& CLabel::SetLinkCursor(BOOL link)
{
    if (auto* l = LabelOf(GetWidget())) {
        l->link = link;
        l->Refresh();
    }
    return *this;
}

CLabel& CLabel::SetText(const char* text)
{
    SetWindowText(text);
    return *this;
}

CLabel& CLabel::SetWordWrap(BOOL wrap)
{
    if (auto* l = LabelOf(GetWidget())) {
        l->setWordWrap(wrap);
        l->setAlignment(wrap ? (Qt::AlignLeft | Qt::AlignTop) : (Qt::AlignLeft | Qt::AlignVCenter));
        l->update();
    }
    return *this;
}

COLORREF CLabel::GetTextColor() const
{
    auto* l = LabelOf(GetWidget());
    return l ? l->textColor : 0;
}
COLORREF CLabel::GetBkColor() const
{
    auto* l = LabelOf(GetWidget());
    return l ? l->bkColor : 0;
}
BOOL CLabel::IsFontBold() const
{
    auto* l = LabelOf(GetWidget());
    return l && l->bold;
}
BOOL CLabel::IsFontUnderline() const
{
    auto* l = LabelOf(GetWidget());
    return l && l->underline;
}
BOOL CLabel::IsHover() const
{
    auto* l = LabelOf(GetWidget());
    return l && l->hover;
}
BOOL CLabel::IsLinkCursor() const
{
    auto* l = LabelOf(GetWidget());
    return l && l->link;
}

BOOL CLabel::TextFitsOneLine() const
{
    auto* l = LabelOf(GetWidget());
    if (!l)
        return TRUE;
    QFont f = l->font();
    f.setBold(l->bold);
    return QFontMetrics(f).horizontalAdvance(l->text()) <= l->contentsRect().width() - 4;
}

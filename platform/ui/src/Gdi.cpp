#include "platform/ui/Gdi.h"
#include "platform/ui/Text.h"
#include "platform/ui/Wnd.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QWidget>

namespace platform::ui {

QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
COLORREF FromQColor(const QColor& c)
{
    return RGB(c.red(), c.green(), c.blue());
}

} // namespace platform::ui

using platform::ui::FromQColor;
using platform::ui::ToQColor;
using platform::ui::ToQString;

COLORREF GetSysColor(int index)
{
    QPalette p = QApplication::palette();
    switch (index) {
    case COLOR_WINDOW: return FromQColor(p.color(QPalette::Base));
    case COLOR_WINDOWTEXT: return FromQColor(p.color(QPalette::WindowText));
    case COLOR_HIGHLIGHT: return FromQColor(p.color(QPalette::Highlight));
    case COLOR_HIGHLIGHTTEXT: return FromQColor(p.color(QPalette::HighlightedText));
    case COLOR_BTNFACE: return FromQColor(p.color(QPalette::Button));
    case COLOR_BTNSHADOW: return FromQColor(p.color(QPalette::Dark));
    case COLOR_GRAYTEXT: return FromQColor(p.color(QPalette::Disabled, QPalette::Text));
    case COLOR_BTNTEXT: return FromQColor(p.color(QPalette::ButtonText));
    case COLOR_BTNHIGHLIGHT: return FromQColor(p.color(QPalette::Light));
    default: return 0;
    }
}

BOOL CPen::CreatePen(int s, int w, COLORREF c)
{
    style = s;
    width = w;
    color = c;
    return TRUE;
}

BOOL CBrush::CreateSolidBrush(COLORREF c)
{
    null = false;
    color = c;
    return TRUE;
}

CFont::CFont() = default;
CFont::~CFont() = default;
CFont::CFont(const CFont& other) = default;
CFont& CFont::operator=(const CFont& other) = default;

BOOL CFont::CreatePointFont(int tenths, const char* face)
{
    lf_ = LOGFONT();
    lf_.lfPointSize10 = tenths;
    lf_.lfFaceName = face ? face : "";
    return TRUE;
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lf)
{
    if (!lf)
        return FALSE;
    lf_ = *lf;
    return TRUE;
}

BOOL CFont::CreateFont(int height, int width, int escapement, int, int weight, BYTE italic, BYTE underline,
                       BYTE strikeOut, const char* face)
{
    lf_ = LOGFONT();
    lf_.lfHeight = height;
    lf_.lfWidth = width;
    lf_.lfEscapement = escapement;
    lf_.lfWeight = weight;
    lf_.lfItalic = italic;
    lf_.lfUnderline = underline;
    lf_.lfStrikeOut = strikeOut;
    lf_.lfFaceName = face ? face : "";
    return TRUE;
}

QFont CFont::ToQFont() const
{
    QFont f = QApplication::font();
    if (!lf_.lfFaceName.IsEmpty())
        f.setFamily(ToQString(lf_.lfFaceName));
    if (lf_.lfPointSize10 > 0)
        f.setPointSizeF(lf_.lfPointSize10 / 10.0);
    else if (lf_.lfHeight != 0)
        f.setPixelSize(lf_.lfHeight < 0 ? -lf_.lfHeight : lf_.lfHeight);
    f.setWeight(lf_.lfWeight >= 600 ? QFont::Bold : QFont::Normal);
    f.setItalic(lf_.lfItalic != 0);
    f.setUnderline(lf_.lfUnderline != 0);
    f.setStrikeOut(lf_.lfStrikeOut != 0);
    return f;
}

void CFont::FromQFont(const QFont& f)
{
    lf_ = LOGFONT();
    lf_.lfFaceName = platform::ui::FromQString(f.family());
    if (f.pixelSize() > 0)
        lf_.lfHeight = -f.pixelSize();
    else
        lf_.lfPointSize10 = static_cast<int>(f.pointSizeF() * 10 + 0.5);
    lf_.lfWeight = f.bold() ? FW_BOLD : FW_NORMAL;
    lf_.lfItalic = f.italic();
    lf_.lfUnderline = f.underline();
    lf_.lfStrikeOut = f.strikeOut();
}

CDC::CDC(QPainter* painter)
{
    Begin(painter);
}

void CDC::Begin(QPainter* painter)
{
    painter_ = painter;
    if (painter_) {
        ApplyPen();
        ApplyBrush();
    }
}

CDC::~CDC() = default;

void CDC::ApplyPen()
{
    if (pen_->style == PS_NULL) {
        painter_->setPen(Qt::NoPen);
        return;
    }
    QPen p(ToQColor(pen_->color));
    p.setWidth(pen_->width < 1 ? 1 : pen_->width);
    switch (pen_->style) {
    case PS_DASH: p.setStyle(Qt::DashLine); break;
    case PS_DOT: p.setStyle(Qt::DotLine); break;
    case PS_DASHDOT: p.setStyle(Qt::DashDotLine); break;
    case PS_DASHDOTDOT: p.setStyle(Qt::DashDotDotLine); break;
    default: p.setStyle(Qt::SolidLine); break;
    }
    p.setCapStyle(Qt::FlatCap);
    painter_->setPen(p);
}

void CDC::ApplyBrush()
{
    if (brush_->null)
        painter_->setBrush(Qt::NoBrush);
    else
        painter_->setBrush(QBrush(ToQColor(brush_->color)));
}

void CDC::ApplyFont()
{
    painter_->setFont(font_ ? font_->ToQFont() : QApplication::font());
}

CPoint CDC::MoveTo(int x, int y)
{
    CPoint old = pos_;
    pos_ = CPoint(x, y);
    return old;
}

BOOL CDC::LineTo(int x, int y)
{
    painter_->drawLine(pos_.x, pos_.y, x, y);
    pos_ = CPoint(x, y);
    return TRUE;
}

BOOL CDC::Polyline(const CPoint* points, int count)
{
    if (!points || count < 2)
        return FALSE;
    QPolygon poly;
    for (int i = 0; i < count; ++i)
        poly << QPoint(points[i].x, points[i].y);
    painter_->drawPolyline(poly);
    return TRUE;
}

BOOL CDC::Polygon(const CPoint* points, int count)
{
    if (!points || count < 2)
        return FALSE;
    QPolygon poly;
    for (int i = 0; i < count; ++i)
        poly << QPoint(points[i].x, points[i].y);
    painter_->drawPolygon(poly);
    return TRUE;
}

BOOL CDC::Rectangle(int l, int t, int r, int b)
{
    // The outline lies inside the right/bottom-exclusive rectangle.
    painter_->drawRect(QRect(l, t, r - l - 1, b - t - 1));
    return TRUE;
}

BOOL CDC::Ellipse(int l, int t, int r, int b)
{
    painter_->drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
    return TRUE;
}

void CDC::FillSolidRect(const CRect& rc, COLORREF color)
{
    painter_->fillRect(QRect(rc.left, rc.top, rc.Width(), rc.Height()), ToQColor(color));
    bkColor_ = color;
}

void CDC::FillRect(const CRect& rc, const CBrush* brush)
{
    if (brush && !brush->null)
        painter_->fillRect(QRect(rc.left, rc.top, rc.Width(), rc.Height()), ToQColor(brush->color));
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
    QColor tl = ToQColor(topLeft), br = ToQColor(bottomRight);
    painter_->fillRect(x, y, cx - 1, 1, tl);
    painter_->fillRect(x, y, 1, cy - 1, tl);
    painter_->fillRect(x + cx - 1, y, 1, cy, br);
    painter_->fillRect(x, y + cy - 1, cx, 1, br);
}

COLORREF CDC::SetPixel(int x, int y, COLORREF color)
{
    painter_->fillRect(x, y, 1, 1, ToQColor(color));
    return color;
}

BOOL CDC::TextOut(int x, int y, const char* text)
{
    ApplyFont();
    QString s = ToQString(text);
    QFontMetrics fm(painter_->font());
    int w = fm.horizontalAdvance(s);
    int left = x;
    if ((textAlign_ & TA_CENTER) == TA_CENTER)
        left = x - w / 2;
    else if (textAlign_ & TA_RIGHT)
        left = x - w;
    int top = y;
    if ((textAlign_ & TA_BASELINE) == TA_BASELINE)
        top = y - fm.ascent();
    else if (textAlign_ & TA_BOTTOM)
        top = y - fm.height();
    if (bkMode_ == OPAQUE)
        painter_->fillRect(left, top, w, fm.height(), ToQColor(bkColor_));
    painter_->save();
    painter_->setPen(ToQColor(textColor_));
    painter_->drawText(left, top + fm.ascent(), s);
    painter_->restore();
    return TRUE;
}

int CDC::DrawText(const char* text, CRect* rc, UINT format)
{
    if (!rc)
        return 0;
    ApplyFont();
    int flags = 0;
    flags |= (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    if (format & DT_SINGLELINE)
        flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    else
        flags |= Qt::AlignTop;
    if (format & DT_WORDBREAK)
        flags |= Qt::TextWordWrap;
    if (format & DT_SINGLELINE)
        flags |= Qt::TextSingleLine;
    // '&' marks a mnemonic unless DT_NOPREFIX; drawn texts show no mnemonics.
    if (!(format & DT_NOPREFIX))
        flags |= Qt::TextHideMnemonic;
    QString s = ToQString(text);
    QRect r(rc->left, rc->top, rc->Width(), rc->Height());
    QFontMetrics fm(painter_->font());
    QRect bound = fm.boundingRect(r, flags, s);
    if (format & DT_CALCRECT) {
        if (format & DT_SINGLELINE)
            bound.setWidth(fm.horizontalAdvance(s));
        rc->right = rc->left + bound.width();
        rc->bottom = rc->top + bound.height();
        return bound.height();
    }
    if (bkMode_ == OPAQUE)
        painter_->fillRect(bound.intersected(r), ToQColor(bkColor_));
    painter_->save();
    painter_->setPen(ToQColor(textColor_));
    if (!(format & DT_NOCLIP))
        painter_->setClipRect(r, Qt::IntersectClip);
    painter_->drawText(r, flags, s);
    painter_->restore();
    return bound.height();
}

CSize CDC::GetTextExtent(const char* text) const
{
    QFont f = font_ ? font_->ToQFont() : (painter_ ? painter_->font() : QApplication::font());
    QFontMetrics fm(f);
    return CSize(fm.horizontalAdvance(ToQString(text)), fm.height());
}

CPen* CDC::SelectObject(CPen* pen)
{
    CPen* old = pen_;
    pen_ = pen ? pen : &defaultPen_;
    ApplyPen();
    return old;
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    CBrush* old = brush_;
    brush_ = brush ? brush : &defaultBrush_;
    ApplyBrush();
    return old;
}

CFont* CDC::SelectObject(CFont* font)
{
    CFont* old = font_;
    font_ = font;
    ApplyFont();
    return old;
}

void CDC::SelectStockObject(int object)
{
    switch (object) {
    case NULL_BRUSH:
        stockBrush_ = CBrush();
        SelectObject(&stockBrush_);
        break;
    case WHITE_BRUSH:
        stockBrush_ = CBrush(RGB(255, 255, 255));
        SelectObject(&stockBrush_);
        break;
    case BLACK_BRUSH:
        stockBrush_ = CBrush(RGB(0, 0, 0));
        SelectObject(&stockBrush_);
        break;
    case NULL_PEN:
        stockPen_ = CPen(PS_NULL, 1, 0);
        SelectObject(&stockPen_);
        break;
    case WHITE_PEN:
        stockPen_ = CPen(PS_SOLID, 1, RGB(255, 255, 255));
        SelectObject(&stockPen_);
        break;
    case BLACK_PEN:
        stockPen_ = CPen(PS_SOLID, 1, 0);
        SelectObject(&stockPen_);
        break;
    default: break;
    }
}

COLORREF CDC::SetTextColor(COLORREF c)
{
    std::swap(c, textColor_);
    return c;
}
COLORREF CDC::SetBkColor(COLORREF c)
{
    std::swap(c, bkColor_);
    return c;
}
int CDC::SetBkMode(int mode)
{
    std::swap(mode, bkMode_);
    return mode;
}
UINT CDC::SetTextAlign(UINT align)
{
    std::swap(align, textAlign_);
    return align;
}

int CDC::SaveDC()
{
    painter_->save();
    return ++saved_;
}

BOOL CDC::RestoreDC(int saved)
{
    if (saved_ <= 0)
        return FALSE;
    int target = saved < 0 ? saved_ + saved + 1 : saved;
    while (saved_ >= target && saved_ > 0) {
        painter_->restore();
        --saved_;
    }
    return TRUE;
}

int CDC::IntersectClipRect(const CRect& rc)
{
    painter_->setClipRect(QRect(rc.left, rc.top, rc.Width(), rc.Height()), Qt::IntersectClip);
    return 1;
}

CPaintDC::CPaintDC(CWnd* wnd) : CDC(nullptr)
{
    own_ = std::make_unique<QPainter>(wnd->GetWidget());
    Begin(own_.get());
}

CPaintDC::~CPaintDC() = default;

CImageDC::CImageDC(int width, int height, COLORREF background) : CDC(nullptr)
{
    image_ = std::make_unique<QImage>(width > 0 ? width : 1, height > 0 ? height : 1, QImage::Format_RGB32);
    image_->fill(ToQColor(background));
    own_ = std::make_unique<QPainter>(image_.get());
    Begin(own_.get());
}

CImageDC::~CImageDC()
{
    own_.reset();
}

QImage CImageDC::TakeImage()
{
    own_.reset();
    Begin(nullptr);
    return image_ ? *image_ : QImage();
}

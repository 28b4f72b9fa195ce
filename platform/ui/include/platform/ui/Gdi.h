#pragma once
// Drawing in the shape of the old device-context calls, mapped onto
// QPainter: a current position for MoveTo/LineTo, selected pen, brush and
// font objects, text and background colours. Colours are COLORREF values
// (RGB()). Texts are the suite's 8-bit strings, converted where drawn.
#include "platform/CString.h"
#include "platform/Types.h"
#include "platform/ui/Geometry.h"

#include <memory>

#pragma GCC visibility push(default)

class QColor;
class QFont;
class QImage;
class QPainter;
class QPaintDevice;
class CWnd;

enum : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5 };
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : int { NULL_BRUSH = 5, NULL_PEN = 8, WHITE_BRUSH = 0, BLACK_BRUSH = 4, BLACK_PEN = 7, WHITE_PEN = 6 };
enum : UINT { TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24 };
enum : UINT {
    DT_TOP = 0,
    DT_LEFT = 0,
    DT_CENTER = 1,
    DT_RIGHT = 2,
    DT_VCENTER = 4,
    DT_BOTTOM = 8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_NOCLIP = 0x100,
    DT_CALCRECT = 0x400,
    DT_NOPREFIX = 0x800,
    DT_END_ELLIPSIS = 0x8000
};
enum : int { FW_NORMAL = 400, FW_BOLD = 700 };

// System colours by their classic indices, taken from the application palette.
enum : int {
    COLOR_WINDOW = 5,
    COLOR_WINDOWTEXT = 8,
    COLOR_HIGHLIGHT = 13,
    COLOR_HIGHLIGHTTEXT = 14,
    COLOR_BTNFACE = 15,
    COLOR_3DFACE = 15,
    COLOR_BTNSHADOW = 16,
    COLOR_3DSHADOW = 16,
    COLOR_GRAYTEXT = 17,
    COLOR_BTNTEXT = 18,
    COLOR_BTNHIGHLIGHT = 20,
    COLOR_3DHILIGHT = 20
};
COLORREF GetSysColor(int index);

class CPen {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color);
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

class CBrush {
public:
    CBrush() = default;
    explicit CBrush(COLORREF c) { CreateSolidBrush(c); }
    BOOL CreateSolidBrush(COLORREF c);
    bool null = true;
    COLORREF color = 0;
};

struct LOGFONT {
    int lfHeight = 0; // negative: character height in pixels; positive: cell height
    int lfWidth = 0;
    // Angle of the text's baseline in tenths of a degree, counter-clockwise
    // (900 runs upward); TextOut turns the text about its reference point.
    int lfEscapement = 0;
    int lfWeight = FW_NORMAL;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    // The face "FONT" (or none) names no real face: the family bits of
    // lfPitchAndFamily then choose (0x10 serif, 0x20 sans serif, anything
    // else the application's font). For a real face they are the hint when
    // it is not installed.
    CString lfFaceName;
    int lfPointSize10 = 0; // tenths of a point, when given that way (0: use lfHeight)
    BYTE lfPitchAndFamily = 0;
};
enum : BYTE { FF_DONTCARE = 0x00, FF_ROMAN = 0x10, FF_SWISS = 0x20, VARIABLE_PITCH = 0x02 };

class CFont {
public:
    CFont();
    ~CFont();
    CFont(const CFont& other);
    CFont& operator=(const CFont& other);
    BOOL CreatePointFont(int tenthsOfPoint, const char* face);
    BOOL CreateFontIndirect(const LOGFONT* lf);
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                    BYTE strikeOut, const char* face);
    void GetLogFont(LOGFONT* lf) const { *lf = m_lf; }
    int Escapement() const { return m_lf.lfEscapement; }
    // The Qt font it stands for.
    QFont ToQFont() const;
    void FromQFont(const QFont& font);

private:
    LOGFONT m_lf;
};

class CDC {
public:
    // Draws with an active painter (not owned).
    explicit CDC(QPainter* painter);
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    QPainter* GetPainter() const { return m_painter; }

    CPoint MoveTo(int x, int y);
    CPoint MoveTo(CPoint p) { return MoveTo(p.x, p.y); }
    BOOL LineTo(int x, int y);
    BOOL LineTo(CPoint p) { return LineTo(p.x, p.y); }
    CPoint GetCurrentPosition() const { return m_pos; }
    BOOL Polyline(const CPoint* points, int count);
    BOOL Polygon(const CPoint* points, int count);
    // Outline in the pen, inside in the brush; right/bottom exclusive.
    BOOL Rectangle(int l, int t, int r, int b);
    BOOL Rectangle(const CRect& rc) { return Rectangle(rc.left, rc.top, rc.right, rc.bottom); }
    BOOL Ellipse(int l, int t, int r, int b);
    BOOL Ellipse(const CRect& rc) { return Ellipse(rc.left, rc.top, rc.right, rc.bottom); }
    void FillSolidRect(const CRect& rc, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
    {
        FillSolidRect(CRect(x, y, x + cx, y + cy), color);
    }
    void FillRect(const CRect& rc, const CBrush* brush);
    // The etched frame: top and left in one colour, bottom and right in the other.
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(const CRect& rc, COLORREF topLeft, COLORREF bottomRight)
    {
        Draw3dRect(rc.left, rc.top, rc.Width(), rc.Height(), topLeft, bottomRight);
    }
    COLORREF SetPixel(int x, int y, COLORREF color);

    BOOL TextOut(int x, int y, const char* text);
    // Returns the text height; DT_CALCRECT only measures into rc.
    int DrawText(const char* text, CRect* rc, UINT format);
    CSize GetTextExtent(const char* text) const;

    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    // NULL_BRUSH, NULL_PEN, BLACK_PEN, WHITE_PEN, WHITE_BRUSH, BLACK_BRUSH.
    void SelectStockObject(int object);
    COLORREF SetTextColor(COLORREF c);
    COLORREF SetBkColor(COLORREF c);
    int SetBkMode(int mode);
    UINT SetTextAlign(UINT align);
    COLORREF GetTextColor() const { return m_textColor; }
    COLORREF GetBkColor() const { return m_bkColor; }

    int SaveDC();
    BOOL RestoreDC(int saved);
    int IntersectClipRect(const CRect& rc);

protected:
    // Starts drawing with a painter made by a derived class.
    void Begin(QPainter* painter);

private:
    void ApplyPen();
    void ApplyBrush();
    void ApplyFont();

    QPainter* m_painter;
    CPoint m_pos;
    CPen m_defaultPen {PS_SOLID, 1, 0};
    CBrush m_defaultBrush {RGB(255, 255, 255)};
    CPen* m_pen = &m_defaultPen;
    CBrush* m_brush = &m_defaultBrush;
    CFont* m_font = nullptr;
    CPen m_stockPen;
    CBrush m_stockBrush;
    COLORREF m_textColor = 0;
    COLORREF m_bkColor = RGB(255, 255, 255);
    int m_bkMode = OPAQUE;
    UINT m_textAlign = TA_LEFT | TA_TOP;
    int m_saved = 0;
};

// Drawing into a window while it paints: only inside CWnd::OnPaint.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;

private:
    std::unique_ptr<QPainter> m_own;
};

// Drawing into an image of its own (32-bit RGB), for bitmaps and printing.
class CImageDC : public CDC {
public:
    CImageDC(int width, int height, COLORREF background = RGB(255, 255, 255));
    ~CImageDC() override;
    // Ends drawing and gives the image.
    QImage TakeImage();

private:
    std::unique_ptr<QImage> m_image;
    std::unique_ptr<QPainter> m_own;
};

namespace platform::ui {
QColor ToQColor(COLORREF c);
COLORREF FromQColor(const QColor& c);
} // namespace platform::ui

#pragma GCC visibility pop

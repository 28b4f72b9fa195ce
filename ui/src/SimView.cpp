#include "VeltWD/SimView.h"

#include "VeltDB/DbCell.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbSim.h"
#include "VeltDB/UDataTransEx.h"
#include "VeltGC/GcCell.h"
#include "VeltGC/Renderer.h"
#include "VeltWD/CommentDlgs.h"
#include "VeltWD/MeasureDlg.h"
#include "platform/ui/Text.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

using namespace velt::base;
using namespace velt::db;
using namespace velt::gc;

namespace velt::wd {

namespace {

QColor FromColorRef(platform::ColorRef c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// The overlay painter on the view's QPainter, in device pixels.
class QtPainter2D : public platform::Painter2D {
public:
    QtPainter2D(QPainter& painter, double scale) : m_painter(painter), m_scale(scale > 0 ? scale : 1.0) { }

    void SetFont(const platform::FontDesc& font) override
    {
        QFont f;
        switch (font.ResolvedFamily()) {
        case platform::FontDesc::FAMILY_SERIF: f.setStyleHint(QFont::Serif); break;
        case platform::FontDesc::FAMILY_SANS: f.setStyleHint(QFont::SansSerif); break;
        default: break;
        }
        if (!font.face.IsEmpty() && font.face != "FONT")
            f.setFamily(platform::ui::ToQString(font.face));
        if (font.PixelHeight() > 0)
            f.setPixelSize(font.PixelHeight());
        f.setBold(font.weight >= 700);
        f.setItalic(font.italic != 0);
        f.setUnderline(font.underline != 0);
        m_painter.setFont(f);
    }
    void SetBkColor(platform::ColorRef) override { }
    void SetTextColor(platform::ColorRef colour) override { m_text = FromColorRef(colour); }
    void FillRect(int left, int top, int right, int bottom, platform::ColorRef colour) override
    {
        m_painter.fillRect(QRectF(L(left), L(top), L(right - left), L(bottom - top)), FromColorRef(colour));
    }
    void FrameRect(int left, int top, int right, int bottom, platform::ColorRef colour) override
    {
        m_painter.setPen(FromColorRef(colour));
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(QRectF(L(left), L(top), L(right - left - 1), L(bottom - top - 1)));
    }
    void TextOut(int x, int y, const CString& text) override
    {
        m_painter.setPen(m_text);
        const QFontMetrics m(m_painter.font());
        m_painter.drawText(QPointF(L(x), L(y) + m.ascent()), platform::ui::ToQString(text));
    }
    platform::TextExtent GetTextExtent(const CString& text) override
    {
        const QFontMetrics m(m_painter.font());
        return {static_cast<int>(m.horizontalAdvance(platform::ui::ToQString(text)) * m_scale),
                static_cast<int>(m.height() * m_scale)};
    }

private:
    // Device pixels to the painter's logical pixels.
    double L(int v) const { return v / m_scale; }
    QPainter& m_painter;
    double m_scale;
    QColor m_text = Qt::black;
};

} // namespace

CSimView::CSimView(BUFFERTYPE type) : CMcrView(type)
{
    SetGcMcr(&m_snapshot);
    SetGcEtc(m_snapshot.GetEtc());
    m_snapshot.EnableMol(1);
    m_snapshot.EnableCenter(0);
    m_snapshot.EnableVector(0);
    m_eraseComment = std::make_unique<velt::wd::CEraseCommentDlg>(this, &m_comments);
    m_drawComment = std::make_unique<velt::wd::CDrawCommentDlg>(this, &m_comments, m_eraseComment.get());
}

CSimView::~CSimView() = default;

void CSimView::Init()
{
    CKesView::Init();
    KesDbSim* sim = m_snapshot.GetSim();
    if (!sim)
        return;
    double h[3][3];
    sim->GetOrgHmatrix(h);
    DbCell cell(h);
    GcCell box(&cell, Color4V(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, GcComp::SHAPE_0);
    double size = 0;
    Vertex3D centre;
    box.GetArea(size, centre);
    // A run's box is fitted along a at its middle, whatever its origin.
    if (size > 0)
        m_renderer->ProjectionArea(2 * size, 2 * size, Vertex3D(0.5, centre.y, centre.z));
}

void CSimView::Draw()
{
    int counter = 1;
    m_snapshot.NumberSubComp(counter);
    if (m_measure->IsShown())
        m_measure->SetGc();
    CKesView::Draw();
}

void CSimView::OnUpdate()
{
    CMcrView::OnUpdate();
    m_drawComment->Update();
    m_eraseComment->Update();
}

int CSimView::EditCopy()
{
    std::unique_ptr<DbMolCrystal> copy(m_snapshot.CopySpot());
    if (!copy)
        return 1;
    KesDbMolCrystal crystal;
    static_cast<DbMolCrystal&>(crystal) = *copy;
    UDataTransEx().CbSetData(&crystal);
    return 1;
}

void CSimView::DrawComment()
{
    m_drawComment->Show();
}

void CSimView::EraseComment()
{
    m_eraseComment->Show();
}

void CSimView::ClearComments()
{
    m_eraseComment->ClearAll();
}

void CSimView::PlaceBars()
{
    m_bar1.m_left = kFirstBarLeft;
    m_bar2.m_left = m_bar1Shown ? kSecondBarLeftWithFirst : kFirstBarLeft;
}

void CSimView::PaintOverlayOn(platform::Painter2D& painter)
{
    m_comments.DrawList(&painter, m_renderer.get());
    PlaceBars();
    if (m_bar1Shown)
        m_bar1.drawBar(&painter, m_renderer.get());
    if (m_bar2Shown)
        m_bar2.drawBar(&painter, m_renderer.get());
    m_textInfo.Draw(&painter, m_renderer.get());
}

bool CSimView::HasOverlay() const
{
    return true;
}

void CSimView::PaintOverlay(QPainter& painter)
{
    CMcrView::PaintOverlay(painter);
    if (!m_initialized)
        return;
    QtPainter2D p(painter, GetHost() ? GetHost()->devicePixelRatioF() : 1.0);
    PaintOverlayOn(p);
}

} // namespace velt::wd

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
    QtPainter2D(QPainter& painter, double scale) : painter_(painter), scale_(scale > 0 ? scale : 1.0) { }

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
        painter_.setFont(f);
    }
    void SetBkColor(platform::ColorRef) override { }
    void SetTextColor(platform::ColorRef colour) override { text_ = FromColorRef(colour); }
    void FillRect(int left, int top, int right, int bottom, platform::ColorRef colour) override
    {
        painter_.fillRect(QRectF(L(left), L(top), L(right - left), L(bottom - top)), FromColorRef(colour));
    }
    void FrameRect(int left, int top, int right, int bottom, platform::ColorRef colour) override
    {
        painter_.setPen(FromColorRef(colour));
        painter_.setBrush(Qt::NoBrush);
        painter_.drawRect(QRectF(L(left), L(top), L(right - left - 1), L(bottom - top - 1)));
    }
    void TextOut(int x, int y, const CString& text) override
    {
        painter_.setPen(text_);
        const QFontMetrics m(painter_.font());
        painter_.drawText(QPointF(L(x), L(y) + m.ascent()), platform::ui::ToQString(text));
    }
    platform::TextExtent GetTextExtent(const CString& text) override
    {
        const QFontMetrics m(painter_.font());
        return {static_cast<int>(m.horizontalAdvance(platform::ui::ToQString(text)) * scale_),
                static_cast<int>(m.height() * scale_)};
    }

private:
    // Device pixels to the painter's logical pixels.
    double L(int v) const { return v / scale_; }
    QPainter& painter_;
    double scale_;
    QColor text_ = Qt::black;
};

} // namespace

CSimView::CSimView(BUFFERTYPE type) : CMcrView(type)
{
    SetGcMcr(&snapshot_);
    SetGcEtc(snapshot_.GetEtc());
    snapshot_.EnableMol(1);
    snapshot_.EnableCenter(0);
    snapshot_.EnableVector(0);
    eraseComment_ = std::make_unique<velt::wd::CEraseCommentDlg>(this, &comments_);
    drawComment_ = std::make_unique<velt::wd::CDrawCommentDlg>(this, &comments_, eraseComment_.get());
}

CSimView::~CSimView() = default;

void CSimView::Init()
{
    CKesView::Init();
    KesDbSim* sim = snapshot_.GetSim();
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
        renderer_->ProjectionArea(2 * size, 2 * size, Vertex3D(0.5, centre.y, centre.z));
}

void CSimView::Draw()
{
    int counter = 1;
    snapshot_.NumberSubComp(counter);
    if (measure_->IsShown())
        measure_->SetGc();
    CKesView::Draw();
}

void CSimView::OnUpdate()
{
    CMcrView::OnUpdate();
    drawComment_->Update();
    eraseComment_->Update();
}

int CSimView::EditCopy()
{
    std::unique_ptr<DbMolCrystal> copy(snapshot_.CopySpot());
    if (!copy)
        return 1;
    KesDbMolCrystal crystal;
    static_cast<DbMolCrystal&>(crystal) = *copy;
    UDataTransEx().CbSetData(&crystal);
    return 1;
}

void CSimView::DrawComment()
{
    drawComment_->Show();
}

void CSimView::EraseComment()
{
    eraseComment_->Show();
}

void CSimView::ClearComments()
{
    eraseComment_->ClearAll();
}

void CSimView::PlaceBars()
{
    bar1_.m_left = kFirstBarLeft;
    bar2_.m_left = bar1Shown_ ? kSecondBarLeftWithFirst : kFirstBarLeft;
}

void CSimView::PaintOverlayOn(platform::Painter2D& painter)
{
    comments_.DrawList(&painter, renderer_.get());
    PlaceBars();
    if (bar1Shown_)
        bar1_.drawBar(&painter, renderer_.get());
    if (bar2Shown_)
        bar2_.drawBar(&painter, renderer_.get());
    textInfo_.Draw(&painter, renderer_.get());
}

bool CSimView::HasOverlay() const
{
    return true;
}

void CSimView::PaintOverlay(QPainter& painter)
{
    CMcrView::PaintOverlay(painter);
    if (!initialized_)
        return;
    QtPainter2D p(painter, GetHost() ? GetHost()->devicePixelRatioF() : 1.0);
    PaintOverlayOn(p);
}

} // namespace velt::wd

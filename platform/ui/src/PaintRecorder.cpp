#include "platform/ui/PaintRecorder.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTextItem>

#include <cmath>

namespace platform::ui {

// Claims every feature, so the painter hands each call over as it was made
// and nothing is emulated through paths or images.
class PaintRecorder::Engine : public QPaintEngine {
public:
    explicit Engine(PaintRecorder& owner) : QPaintEngine(AllFeatures), m_owner(owner) { }

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override { }
    Type type() const override { return User; }

    void drawLines(const QLineF* lines, int count) override
    {
        Shape s = Start(Shape::Lines);
        for (int i = 0; i < count; ++i) {
            s.points.push_back(Map(lines[i].p1()));
            s.points.push_back(Map(lines[i].p2()));
        }
        Keep(std::move(s));
    }
    void drawRects(const QRectF* rects, int count) override
    {
        Shape s = Start(Shape::Rects);
        for (int i = 0; i < count; ++i) {
            const QRectF r = Transform().mapRect(rects[i]);
            s.points.push_back(r.topLeft());
            s.points.push_back(r.bottomRight());
        }
        Keep(std::move(s));
    }
    void drawEllipse(const QRectF& r) override
    {
        Shape s = Start(Shape::Ellipse);
        s.rect = Transform().mapRect(r);
        Keep(std::move(s));
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        Shape s = Start(mode == PolylineMode ? Shape::Polyline : Shape::Polygon);
        for (int i = 0; i < count; ++i)
            s.points.push_back(Map(points[i]));
        Keep(std::move(s));
    }
    void drawPoints(const QPointF* points, int count) override
    {
        Shape s = Start(Shape::Points);
        for (int i = 0; i < count; ++i)
            s.points.push_back(Map(points[i]));
        Keep(std::move(s));
    }
    void drawPath(const QPainterPath& path) override
    {
        Shape s = Start(Shape::Path);
        s.rect = Transform().map(path).boundingRect();
        Keep(std::move(s));
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        Shape s = Start(Shape::Text);
        s.text = item.text();
        s.font = item.font();
        s.at = Map(p);
        const QTransform t = Transform();
        s.angle = std::atan2(t.m12(), t.m11()) * 180.0 / M_PI;
        Keep(std::move(s));
    }
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override
    {
        Shape s = Start(Shape::Image);
        s.rect = Transform().mapRect(r);
        Keep(std::move(s));
    }
    void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
    {
        Shape s = Start(Shape::Image);
        s.rect = Transform().mapRect(r);
        Keep(std::move(s));
    }

private:
    QTransform Transform() const { return painter() ? painter()->combinedTransform() : QTransform(); }
    QPointF Map(const QPointF& p) const { return Transform().map(p); }
    Shape Start(Shape::Kind kind) const
    {
        Shape s;
        s.kind = kind;
        if (QPainter* p = painter()) {
            s.pen = p->pen();
            s.brush = p->brush();
            s.font = p->font();
            if (p->hasClipping()) {
                s.clipped = true;
                s.clip = p->combinedTransform().mapRect(p->clipBoundingRect());
            }
        }
        return s;
    }
    void Keep(Shape&& s) { m_owner.m_shapes.push_back(std::move(s)); }

    PaintRecorder& m_owner;
};

PaintRecorder::PaintRecorder(int width, int height)
    : m_width(width > 0 ? width : 1), m_height(height > 0 ? height : 1), m_engine(std::make_unique<Engine>(*this))
{
}

PaintRecorder::~PaintRecorder() = default;

QPaintEngine* PaintRecorder::paintEngine() const
{
    return m_engine.get();
}

int PaintRecorder::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth: return m_width;
    case PdmHeight: return m_height;
    // 96 dots per inch: millimetres from pixels.
    case PdmWidthMM: return m_width * 254 / 960;
    case PdmHeightMM: return m_height * 254 / 960;
    case PdmNumColors: return 0x7fffffff;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return 96;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
    default: return 0;
    }
}

std::vector<PaintRecorder::Shape> PaintRecorder::Of(Shape::Kind kind) const
{
    std::vector<Shape> out;
    for (const Shape& s : m_shapes)
        if (s.kind == kind)
            out.push_back(s);
    return out;
}

std::vector<QString> PaintRecorder::Texts() const
{
    std::vector<QString> out;
    for (const Shape& s : m_shapes)
        if (s.kind == Shape::Text)
            out.push_back(s.text);
    return out;
}

} // namespace platform::ui

CRecordingDC::CRecordingDC(int width, int height)
    : CDC(nullptr), m_recorder(std::make_unique<platform::ui::PaintRecorder>(width, height))
{
    m_own = std::make_unique<QPainter>(m_recorder.get());
    Begin(m_own.get());
}

CRecordingDC::~CRecordingDC()
{
    m_own.reset();
}

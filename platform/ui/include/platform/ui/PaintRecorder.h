#pragma once
// A paint device that keeps what is painted on it instead of turning it
// into pixels, so tests can check drawing code shape by shape: each shape
// in device pixels with the pen, brush, font and clip it was drawn with.
// CRecordingDC puts a device context on one.
#include "platform/ui/Gdi.h"

#include <QBrush>
#include <QFont>
#include <QPaintDevice>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

#pragma GCC visibility push(default)

namespace platform::ui {

class PaintRecorder : public QPaintDevice {
public:
    struct Shape {
        enum Kind { Lines, Polyline, Polygon, Rects, Ellipse, Points, Path, Text, Image };
        Kind kind = Lines;
        // Lines: the two ends of each line; Polyline, Polygon, Points: the
        // vertices; Rects: top-left and bottom-right of each rectangle.
        std::vector<QPointF> points;
        // Ellipse: its box; Image: where the image went; Path: its bounds.
        QRectF rect;
        // Text: the string, the start of its baseline and its angle in
        // degrees, clockwise on the screen (text running upward is -90).
        QString text;
        QPointF at;
        double angle = 0;
        QPen pen;
        QBrush brush;
        QFont font;
        // The clip in force, when there was one.
        bool clipped = false;
        QRectF clip;
    };

    PaintRecorder(int width, int height);
    ~PaintRecorder() override;
    PaintRecorder(const PaintRecorder&) = delete;
    PaintRecorder& operator=(const PaintRecorder&) = delete;

    QPaintEngine* paintEngine() const override;

    const std::vector<Shape>& Shapes() const { return m_shapes; }
    std::vector<Shape> Of(Shape::Kind kind) const;
    // The texts drawn, in order.
    std::vector<QString> Texts() const;
    void Clear() { m_shapes.clear(); }

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;
    friend class Engine;
    int m_width, m_height;
    std::vector<Shape> m_shapes;
    std::unique_ptr<Engine> m_engine;
};

} // namespace platform::ui

// A device context that draws onto a recorder of its own.
class CRecordingDC : public CDC {
public:
    CRecordingDC(int width, int height);
    ~CRecordingDC() override;
    platform::ui::PaintRecorder& Recorder() { return *m_recorder; }

private:
    std::unique_ptr<platform::ui::PaintRecorder> m_recorder;
    std::unique_ptr<QPainter> m_own;
};

#pragma GCC visibility pop

#pragma once
// Graphs built for a test: the test owns every array (the configuration
// only refers to them, so nothing calls deleteContents on it), and a
// painter on a recording device context of 400 x 300 pixels. With the
// default margins the plot runs from x 60 to 320 and from y 15 to 240.
#include "Velt2D/GcGraphConfig.h"
#include "Velt2D/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/PaintRecorder.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

#include <deque>
#include <memory>
#include <vector>

namespace g2dtest {

using Shape = platform::ui::PaintRecorder::Shape;

constexpr int kWidth = 400, kHeight = 300;
constexpr double kLeft = 60, kRight = 320, kTop = 15, kBottom = 240;

class TestGraphs {
public:
    // A new graph, both axes 0..1 with large steps of 0.5 and no small
    // divisions; the last one made takes the lines.
    velt::g2d::GcGraph& Graph()
    {
        m_graphs.emplace_back();
        m_lines.emplace_back();
        velt::g2d::GcGraph& g = m_graphs.back();
        g.setHlargeGrad(0, 0.5);
        g.setVlargeGrad(0, 0.5);
        g.setHsmallGrad(1);
        g.setVsmallGrad(1);
        return g;
    }
    velt::g2d::GcGLine& Line(std::vector<velt::g2d::Vertex2D> points, int marker = -1, int style = 0)
    {
        m_points.push_back(std::move(points));
        m_lines.back().emplace_back();
        velt::g2d::GcGLine& l = m_lines.back().back();
        l.nvertex = static_cast<int>(m_points.back().size());
        l.vertex = m_points.back().data();
        l.marker = marker;
        l.lineStyle = style;
        return l;
    }
    // The configuration of every graph made so far.
    velt::g2d::GcGraphConfig& Config()
    {
        m_array.assign(m_graphs.begin(), m_graphs.end());
        for (std::size_t i = 0; i < m_array.size(); ++i)
            m_array[i].setGLine(static_cast<int>(m_lines[i].size()), m_lines[i].data());
        m_config.setGraph(static_cast<int>(m_array.size()), m_array.data());
        return m_config;
    }

private:
    std::deque<velt::g2d::GcGraph> m_graphs;
    std::deque<std::vector<velt::g2d::GcGLine>> m_lines;
    std::deque<std::vector<velt::g2d::Vertex2D>> m_points;
    std::vector<velt::g2d::GcGraph> m_array;
    velt::g2d::GcGraphConfig m_config;
};

// Paints a configuration and keeps what was drawn.
struct Painted {
    explicit Painted(velt::g2d::Renderer& r) : dc(std::make_unique<CRecordingDC>(kWidth, kHeight))
    {
        r.drawGraph(dc.get());
    }
    const std::vector<Shape>& Shapes() const { return dc->Recorder().Shapes(); }
    std::vector<Shape> Of(Shape::Kind kind) const { return dc->Recorder().Of(kind); }
    // Texts below the plot (horizontal labels, exponent, title), left to right.
    std::vector<std::string> Below() const
    {
        std::vector<Shape> texts;
        for (const Shape& s : Of(Shape::Text))
            if (s.at.y() > kBottom)
                texts.push_back(s);
        std::sort(texts.begin(), texts.end(), [](const Shape& a, const Shape& b) { return a.at.x() < b.at.x(); });
        std::vector<std::string> out;
        for (const Shape& s : texts)
            out.push_back(s.text.toStdString());
        return out;
    }
    const Shape* Text(const char* text) const
    {
        for (const Shape& s : Shapes())
            if (s.kind == Shape::Text && s.text == text)
                return &s;
        return nullptr;
    }
    std::unique_ptr<CRecordingDC> dc;
};

inline double CentreX(const Shape& text)
{
    return text.at.x() + QFontMetricsF(text.font).horizontalAdvance(text.text) / 2;
}

class PainterTest : public ::testing::Test {
protected:
    void SetUp() override { renderer.init(kWidth, kHeight); }
    bool app = platform::ui::EnsureApplication() != nullptr;
    TestGraphs graphs;
    velt::g2d::Renderer renderer;
};

} // namespace g2dtest

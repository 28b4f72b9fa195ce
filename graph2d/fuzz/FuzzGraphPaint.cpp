// Fuzz target of the graph painter: configurations made from the input's
// bytes (ranges, steps, margins and points taken as raw doubles, so
// infinities, NaNs, zero and negative steps all come) are painted, zoomed,
// picked, given automatic ranges and graduations and written as CSV. The
// viewers fill configurations from outside files; whatever they hold, the
// painter must end and stay in bounds.
#include "Velt2D/GcGraphConfig.h"
#include "Velt2D/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/PaintRecorder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

using namespace velt::g2d;

namespace {

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) { }
    int Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    double Double()
    {
        double d = 0;
        if (m_size - m_at >= sizeof d) {
            std::memcpy(&d, m_data + m_at, sizeof d);
            m_at += sizeof d;
        } else
            m_at = m_size;
        return d;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

void Paint(Renderer& renderer, int w, int h, Bytes& in)
{
    CRecordingDC dc(w, h);
    renderer.drawGraph(&dc);
    int graph = -1, line = -1, vertex = -1;
    renderer.pickGraph(&dc, in.Byte() * w / 256, in.Byte() * h / 256, graph, line);
    renderer.pickGraph(&dc, in.Byte() * w / 256, in.Byte() * h / 256, graph, line, vertex);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    platform::ui::EnsureApplication("FuzzGraphPaint");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes in(data, size);
    GcGraphConfig config(static_cast<GcGraphConfig::TYPE>(in.Byte() % 3));
    config.histType = in.Byte() % 2;
    config.superpose = in.Byte() % 2;
    config.commonAxis = in.Byte() % 2;
    const double left = in.Double(), right = in.Double(), bottom = in.Double(), top = in.Double();
    config.setMargin(left, right, bottom, top);

    const int graphs = 1 + in.Byte() % 4;
    std::vector<GcGraph> graph(graphs);
    std::deque<std::vector<GcGLine>> lines;
    std::deque<std::vector<Vertex2D>> points;
    for (GcGraph& g : graph) {
        // Written as the viewers may write them: straight into the fields.
        g.hmin = in.Double();
        g.hmax = in.Double();
        g.hfirst = in.Double();
        g.hstep = in.Double();
        g.hsmall = in.Byte() % 12;
        g.vmin = in.Double();
        g.vmax = in.Double();
        g.vfirst = in.Double();
        g.vstep = in.Double();
        g.vsmall = in.Byte() % 12;
        lines.emplace_back(static_cast<std::size_t>(in.Byte() % 4));
        for (GcGLine& l : lines.back()) {
            points.emplace_back(static_cast<std::size_t>(in.Byte() % 48));
            for (Vertex2D& v : points.back())
                v = {in.Double(), in.Double()};
            int rgb[3] = {in.Byte(), in.Byte(), in.Byte()};
            l.set(static_cast<int>(points.back().size()), points.back().data(), rgb, nullptr, in.Byte() % 18 - 1,
                  in.Byte() % 7 - 1, in.Byte() % 4);
        }
        g.setGLine(static_cast<int>(lines.back().size()), lines.back().data());
    }
    config.setGraph(graphs, graph.data());

    const int w = 16 + in.Byte() * 2, h = 16 + in.Byte() * 2;
    Renderer renderer;
    renderer.init(w, h);
    renderer.set(&config);
    Paint(renderer, w, h, in);
    renderer.zoomGraph(static_cast<float>(in.Double()), static_cast<float>(in.Double()),
                       static_cast<float>(in.Double()), static_cast<float>(in.Double()));
    Paint(renderer, w, h, in);

    for (GcGraph& g : graph) {
        g.setAutoHminHmax();
        g.setAutoVminVmax();
        g.setAutoHgrad();
        g.setAutoVgrad();
    }
    renderer.resetGraph();
    Paint(renderer, w, h, in);
    std::string csv;
    config.appendCsv(csv);
    return 0;
}

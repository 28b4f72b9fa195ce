// Painting cost of the graph painter: 4 stacked graphs of 5 lines of
// 100,000 points each into a 1600 x 1200 image, first unzoomed, then
// zoomed 1000 times into the lower-left corner of the lowest graph.
// Zoomed, nearly every segment lies outside the plot and is dropped before
// drawing, so a zoomed paint must cost no more than an unzoomed one.
// Prints min, median and max of 7 paints of each. Runs without a display.
#include "Velt2D/GcGraphConfig.h"
#include "Velt2D/Renderer.h"
#include "platform/ui/Application.h"

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace velt::g2d;

namespace {

constexpr int kGraphs = 4, kLines = 5, kPoints = 100000, kRuns = 7;
constexpr int kWidth = 1600, kHeight = 1200;

struct Times {
    double min, median, max;
};

Times Measure(Renderer& renderer)
{
    std::vector<double> ms;
    CImageDC dc(kWidth, kHeight);
    const CRect all(0, 0, kWidth, kHeight);
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        renderer.clear(&dc, &all);
        renderer.drawGraph(&dc);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2], ms.back()};
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    platform::ui::Application app(argc, argv, "Velt2DBench");

    std::vector<std::vector<Vertex2D>> points(kGraphs * kLines, std::vector<Vertex2D>(kPoints));
    std::vector<std::vector<GcGLine>> lines(kGraphs, std::vector<GcGLine>(kLines));
    std::vector<GcGraph> graphs(kGraphs);
    for (int g = 0; g < kGraphs; ++g) {
        for (int l = 0; l < kLines; ++l) {
            std::vector<Vertex2D>& v = points[g * kLines + l];
            for (int i = 0; i < kPoints; ++i) {
                const double x = i * 0.001;
                v[i] = {x, std::sin(x * (l + 1) * 0.3 + g) + 0.1 * l};
            }
            int rgb[3] = {255, 40 * l, 60 * g};
            lines[g][l].set(kPoints, v.data(), rgb, nullptr, -1, 0, 1);
        }
        graphs[g].setGLine(kLines, lines[g].data());
        graphs[g].setAutoHminHmax();
        graphs[g].setAutoVminVmax();
        graphs[g].setAutoHgrad();
        graphs[g].setAutoVgrad();
    }
    GcGraphConfig config;
    config.setGraph(kGraphs, graphs.data());

    Renderer renderer;
    renderer.init(kWidth, kHeight);
    renderer.set(&config);
    const Times whole = Measure(renderer);

    // The lower-left thousandth of the plot's width and height.
    const double left = kWidth * config.marginLeft, bottom = kHeight * (1 - config.marginBottom);
    const double plotW = kWidth * (1 - config.marginLeft - config.marginRight);
    const double plotH = kHeight * (1 - config.marginBottom - config.marginTop);
    renderer.zoomGraph(static_cast<float>(left), static_cast<float>(bottom - plotH / 1000),
                       static_cast<float>(left + plotW / 1000), static_cast<float>(bottom));
    const Times zoomed = Measure(renderer);

    std::printf("%d graphs x %d lines x %d points, %d x %d pixels, %d paints each\n", kGraphs, kLines, kPoints, kWidth,
                kHeight, kRuns);
    std::printf("unzoomed:          min %8.1f  median %8.1f  max %8.1f ms\n", whole.min, whole.median, whole.max);
    std::printf("zoomed %4.0f x %4.0f: min %8.1f  median %8.1f  max %8.1f ms\n", renderer.getZoomX(),
                renderer.getZoomY(), zoomed.min, zoomed.median, zoomed.max);
    const bool met = zoomed.median <= whole.median;
    std::printf("zoomed costs %s than unzoomed (median %.2f of it)\n", met ? "no more" : "MORE",
                zoomed.median / whole.median);
    return met ? 0 : 1;
}

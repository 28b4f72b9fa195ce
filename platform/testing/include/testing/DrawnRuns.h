#pragma once
// Where a rendered view drew something along its middle row: the middles of
// the runs of pixels that differ from the corner's background, at least
// minWidth pixels long, left to right. Window tests click on drawn atoms
// through it.
#include <QColor>
#include <QImage>
#include <QPoint>

#include <vector>

namespace testing_support {

inline std::vector<QPoint> DrawnRunsOnMiddleRow(const QImage& image, int minWidth)
{
    const int y = image.height() / 2;
    const QColor background = image.pixelColor(0, 0);
    std::vector<QPoint> runs;
    for (int x = 0, start = -1; x <= image.width(); ++x) {
        const bool drawn = x < image.width() && image.pixelColor(x, y) != background;
        if (drawn && start < 0)
            start = x;
        if (!drawn && start >= 0) {
            if (x - start >= minWidth)
                runs.push_back(QPoint((start + x) / 2, y));
            start = -1;
        }
    }
    return runs;
}

} // namespace testing_support

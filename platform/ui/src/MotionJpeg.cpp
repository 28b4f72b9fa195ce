#include "platform/ui/MotionJpeg.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace platform::ui {

AviWriter::Encoder MotionJpegEncoder(int quality)
{
    return [quality](const unsigned char* bits, int width, int height) -> std::string {
        const int row = (width * 3 + 3) / 4 * 4;
        QImage image(width, height, QImage::Format_RGB888);
        for (int y = 0; y < height; ++y) {
            const unsigned char* src = bits + static_cast<size_t>(row) * static_cast<size_t>(height - 1 - y);
            uchar* dst = image.scanLine(y);
            for (int x = 0; x < width; ++x) {
                dst[3 * x] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x];
            }
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(quality);
        if (!writer.write(image))
            return {};
        return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
    };
}

std::string FrameBitsOf(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    const int width = image.width();
    const int height = image.height();
    const int row = (width * 3 + 3) / 4 * 4;
    std::string bits(static_cast<size_t>(row) * static_cast<size_t>(height), '\0');
    for (int y = 0; y < height; ++y) {
        const uchar* src = image.constScanLine(height - 1 - y);
        char* dst = bits.data() + static_cast<size_t>(row) * static_cast<size_t>(y);
        for (int x = 0; x < width; ++x) {
            dst[3 * x] = static_cast<char>(src[3 * x + 2]);
            dst[3 * x + 1] = static_cast<char>(src[3 * x + 1]);
            dst[3 * x + 2] = static_cast<char>(src[3 * x]);
        }
    }
    return bits;
}

} // namespace platform::ui

#pragma once
// Motion JPEG frames for films, through Qt's JPEG writer.
#include "platform/AviWriter.h"

#pragma GCC visibility push(default)

class QImage;

namespace platform::ui {

// An encoder of film frames (rows bottom-up, BGR, padded to 4 bytes) into
// JPEG images of the given quality (0 to 100).
AviWriter::Encoder MotionJpegEncoder(int quality = 90);

// A 24-bit frame as stored in bitmaps and films, from an image.
std::string FrameBitsOf(const QImage& image);

} // namespace platform::ui

#pragma GCC visibility pop

#pragma once
// A film of a view: 24-bit frames, uncompressed or Motion JPEG as the user
// chooses when it begins, every frame a key frame, at most a fixed number
// of frames.
#include "platform/AviWriter.h"

namespace velt::wd {

class CAviRec {
public:
    CAviRec() = default;
    virtual ~CAviRec();
    CAviRec(const CAviRec&) = delete;
    CAviRec& operator=(const CAviRec&) = delete;

    int IsWriting() const { return writer_.IsWriting() ? 1 : 0; }
    // Opens a film of frames of width x height for at most frames frames at
    // rate frames per second, after asking for the compressor (Cancel keeps
    // the frames uncompressed). 1 when open, 0 on failure with nothing open.
    int BeginWriteAvi(const char* name, int width, int height, int frames, int rate);
    // Appends one frame of size bytes: 1 when written, 0 at the frame limit,
    // when not writing or when the write fails.
    int WriteAvi(const unsigned char* bits, int size);
    void EndWriteAvi();

    int GetFramesWritten() const { return writer_.FramesWritten(); }
    int GetFrameLimit() const { return limit_; }
    int GetFrameRate() const { return rate_; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    int IsCompressed() const { return compressed_; }

private:
    platform::AviWriter writer_;
    int limit_ = 10;
    int rate_ = 30;
    int width_ = 0;
    int height_ = 0;
    int compressed_ = 0;
};

} // namespace velt::wd

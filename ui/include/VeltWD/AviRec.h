#pragma once
// A film of a view: 24-bit frames, uncompressed or Motion JPEG as the user
// chooses when it begins, every frame a key frame, at most a fixed number
// of frames.
#include "platform/AviWriter.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class CAviRec {
public:
    CAviRec() = default;
    virtual ~CAviRec();
    CAviRec(const CAviRec&) = delete;
    CAviRec& operator=(const CAviRec&) = delete;

    int IsWriting() const { return m_writer.IsWriting() ? 1 : 0; }
    // Opens a film of frames of width x height for at most frames frames at
    // rate frames per second, after asking for the compressor (Cancel keeps
    // the frames uncompressed). 1 when open, 0 on failure with nothing open.
    int BeginWriteAvi(const char* name, int width, int height, int frames, int rate);
    // Appends one frame of size bytes: 1 when written, 0 at the frame limit,
    // when not writing or when the write fails.
    int WriteAvi(const unsigned char* bits, int size);
    void EndWriteAvi();

    int GetFramesWritten() const { return m_writer.FramesWritten(); }
    int GetFrameLimit() const { return m_limit; }
    int GetFrameRate() const { return m_rate; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int IsCompressed() const { return m_compressed; }

private:
    platform::AviWriter m_writer;
    int m_limit = 10;
    int m_rate = 30;
    int m_width = 0;
    int m_height = 0;
    int m_compressed = 0;
};

} // namespace velt::wd

#pragma GCC visibility pop

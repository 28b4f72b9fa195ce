#pragma once
// Films as RIFF AVI 1.0 files: one video stream of 24-bit frames, stored
// uncompressed ("DIB ") or each frame compressed by an encoder the caller
// gives (Motion JPEG), every frame a key frame, with an idx1 index. The file
// is written under a temporary name and put in place when the film ends.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class SafeFileWriter;

class AviWriter {
public:
    // Turns one frame (rows bottom-up, BGR, padded to 4 bytes) into the
    // bytes of a compressed frame; empty on failure.
    using Encoder = std::function<std::string(const unsigned char* bits, int width, int height)>;

    AviWriter();
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // Opens a film of at most frameLimit frames at rate frames per second;
    // with an encoder the frames are stored as Motion JPEG. False, with
    // nothing left open, on failure. A film still open is ended first.
    bool Begin(const std::string& path, int width, int height, int frameLimit, int rate, Encoder mjpeg = {});
    // Appends one frame of ImageSize() bytes; false at the frame limit, when
    // no film is open or when the write fails.
    bool WriteFrame(const unsigned char* bits, int size);
    // Writes the index and headers and puts the file in place; false when
    // that fails (the partial film is removed).
    bool End();

    bool IsWriting() const { return file_ != nullptr; }
    int FramesWritten() const { return written_; }
    int FrameLimit() const { return limit_; }
    int ImageSize() const { return ((width_ * 3 + 3) / 4 * 4) * height_; }

private:
    void Abandon();

    std::unique_ptr<SafeFileWriter> file_;
    Encoder encoder_;
    int width_ = 0;
    int height_ = 0;
    int limit_ = 0;
    int rate_ = 0;
    int written_ = 0;
    unsigned largest_ = 0;
    unsigned long long moviStart_ = 0; // offset of the 'movi' list type
    struct IndexEntry {
        unsigned offset;
        unsigned size;
    };
    std::vector<IndexEntry> index_;
};

} // namespace platform

#pragma once
// Films as RIFF AVI 1.0 files: one video stream of 24-bit frames, stored
// uncompressed ("DIB ") or each frame compressed by an encoder the caller
// gives (Motion JPEG), every frame a key frame, with an idx1 index. The file
// is written under a temporary name and put in place when the film ends.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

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

    bool IsWriting() const { return m_file != nullptr; }
    int FramesWritten() const { return m_written; }
    int FrameLimit() const { return m_limit; }
    int ImageSize() const { return ((m_width * 3 + 3) / 4 * 4) * m_height; }

private:
    void Abandon();

    std::unique_ptr<SafeFileWriter> m_file;
    Encoder m_encoder;
    int m_width = 0;
    int m_height = 0;
    int m_limit = 0;
    int m_rate = 0;
    int m_written = 0;
    unsigned m_largest = 0;
    unsigned long long m_moviStart = 0; // offset of the 'movi' list type
    struct IndexEntry {
        unsigned offset;
        unsigned size;
    };
    std::vector<IndexEntry> m_index;
};

} // namespace platform

#pragma GCC visibility pop

#include "platform/AviWriter.h"

#include "platform/File.h"

#include <cstdint>
#include <cstring>

namespace platform {

namespace {

constexpr unsigned kAvihFlagHasIndex = 0x10;
constexpr unsigned kIndexKeyFrame = 0x10;
// Offsets in the file of the fields patched when the film ends.
constexpr unsigned kRiffSize = 4;
constexpr unsigned kAvihTotalFrames = 48;
constexpr unsigned kAvihBufferSize = 60;
constexpr unsigned kStrhLength = 140;
constexpr unsigned kStrhBufferSize = 144;

void Put32(std::string& s, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& s, std::uint16_t v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
void PutTag(std::string& s, const char* tag)
{
    s.append(tag, 4);
}

std::string Word(std::uint32_t v)
{
    std::string s;
    Put32(s, v);
    return s;
}

} // namespace

AviWriter::AviWriter() = default;

AviWriter::~AviWriter()
{
    if (IsWriting())
        End();
}

void AviWriter::Abandon()
{
    if (m_file)
        m_file->Discard();
    m_file.reset();
    m_index.clear();
}

bool AviWriter::Begin(const std::string& path, int width, int height, int frameLimit, int rate, Encoder mjpeg)
{
    if (IsWriting())
        End();
    if (width <= 0 || height <= 0 || frameLimit < 0 || rate <= 0)
        return false;
    m_width = width;
    m_height = height;
    m_limit = frameLimit;
    m_rate = rate;
    m_written = 0;
    m_largest = 0;
    m_encoder = std::move(mjpeg);
    m_index.clear();

    const bool jpeg = static_cast<bool>(m_encoder);
    const std::uint32_t imageSize = static_cast<std::uint32_t>(ImageSize());
    std::string h;
    PutTag(h, "RIFF");
    Put32(h, 0); // patched at the end
    PutTag(h, "AVI ");
    PutTag(h, "LIST");
    Put32(h, 4 + 8 + 56 + 8 + 4 + 8 + 56 + 8 + 40 + 8 + 10);
    PutTag(h, "hdrl");
    PutTag(h, "avih");
    Put32(h, 56);
    Put32(h, static_cast<std::uint32_t>(1000000 / rate));
    Put32(h, imageSize * static_cast<std::uint32_t>(rate));
    Put32(h, 0);
    Put32(h, kAvihFlagHasIndex);
    Put32(h, 0); // total frames, patched
    Put32(h, 0);
    Put32(h, 1);
    Put32(h, 0); // suggested buffer size, patched
    Put32(h, static_cast<std::uint32_t>(width));
    Put32(h, static_cast<std::uint32_t>(height));
    for (int i = 0; i < 4; ++i)
        Put32(h, 0);
    PutTag(h, "LIST");
    Put32(h, 4 + 8 + 56 + 8 + 40 + 8 + 10);
    PutTag(h, "strl");
    PutTag(h, "strh");
    Put32(h, 56);
    PutTag(h, "vids");
    PutTag(h, jpeg ? "MJPG" : "DIB ");
    Put32(h, 0); // flags
    Put16(h, 0); // priority
    Put16(h, 0); // language
    Put32(h, 0); // initial frames
    Put32(h, 1); // scale
    Put32(h, static_cast<std::uint32_t>(rate));
    Put32(h, 0); // start
    Put32(h, static_cast<std::uint32_t>(frameLimit)); // length
    Put32(h, 0); // suggested buffer size, patched
    Put32(h, 0xFFFFFFFFu); // default quality
    Put32(h, 0); // sample size
    Put16(h, 0);
    Put16(h, 0);
    Put16(h, static_cast<std::uint16_t>(width));
    Put16(h, static_cast<std::uint16_t>(height));
    PutTag(h, "strf");
    Put32(h, 40);
    Put32(h, 40);
    Put32(h, static_cast<std::uint32_t>(width));
    Put32(h, static_cast<std::uint32_t>(height));
    Put16(h, 1);
    Put16(h, 24);
    if (jpeg)
        PutTag(h, "MJPG");
    else
        Put32(h, 0);
    Put32(h, imageSize);
    for (int i = 0; i < 4; ++i)
        Put32(h, 0);
    PutTag(h, "strn");
    Put32(h, 9);
    h.append("Video #1\0\0", 10); // name, terminator and the pad byte
    PutTag(h, "LIST");
    Put32(h, 0); // movi size, patched
    m_moviStart = h.size();
    PutTag(h, "movi");

    m_file = std::make_unique<SafeFileWriter>(path);
    try {
        if (!m_file->Open()) {
            Abandon();
            return false;
        }
        m_file->File().Write(h.data(), static_cast<UINT>(h.size()));
    } catch (const CFileException&) {
        Abandon();
        return false;
    }
    return true;
}

bool AviWriter::WriteFrame(const unsigned char* bits, int size)
{
    if (!IsWriting() || m_written >= m_limit || !bits || size != ImageSize())
        return false;
    std::string chunk;
    if (m_encoder) {
        chunk = m_encoder(bits, m_width, m_height);
        if (chunk.empty())
            return false;
    } else {
        chunk.assign(reinterpret_cast<const char*>(bits), static_cast<size_t>(size));
    }
    const auto length = static_cast<std::uint32_t>(chunk.size());
    std::string head(m_encoder ? "00dc" : "00db");
    Put32(head, length);
    if (length % 2)
        chunk.push_back('\0');
    try {
        const auto at = m_file->File().GetPosition();
        m_file->File().Write(head.data(), 8);
        m_file->File().Write(chunk.data(), static_cast<UINT>(chunk.size()));
        m_index.push_back({static_cast<unsigned>(at - m_moviStart), length});
    } catch (const CFileException&) {
        // Seek back would hide a short write; the film can no longer be trusted.
        Abandon();
        return false;
    }
    if (length > m_largest)
        m_largest = length;
    ++m_written;
    return true;
}

bool AviWriter::End()
{
    if (!IsWriting())
        return false;
    std::string idx;
    PutTag(idx, "idx1");
    Put32(idx, static_cast<std::uint32_t>(16 * m_index.size()));
    for (const IndexEntry& e : m_index) {
        PutTag(idx, m_encoder ? "00dc" : "00db");
        Put32(idx, kIndexKeyFrame);
        Put32(idx, e.offset);
        Put32(idx, e.size);
    }
    try {
        CFile& f = m_file->File();
        const auto moviEnd = f.GetPosition();
        f.Write(idx.data(), static_cast<UINT>(idx.size()));
        const auto total = f.GetPosition();
        auto patch = [&](unsigned long long at, std::uint32_t v) {
            f.Seek(static_cast<LONGLONG>(at), CFile::begin);
            const std::string w = Word(v);
            f.Write(w.data(), 4);
        };
        patch(kRiffSize, static_cast<std::uint32_t>(total - 8));
        patch(kAvihTotalFrames, static_cast<std::uint32_t>(m_written));
        patch(kAvihBufferSize, m_largest + 8);
        patch(kStrhLength, static_cast<std::uint32_t>(m_written));
        patch(kStrhBufferSize, m_largest);
        patch(m_moviStart - 4, static_cast<std::uint32_t>(moviEnd - m_moviStart));
        m_file->Commit();
    } catch (const CFileException&) {
        Abandon();
        return false;
    }
    m_file.reset();
    m_index.clear();
    return true;
}

} // namespace platform

#include "SimFileReader.h"

#include <algorithm>
#include <limits>

#include "VeltBS/CFile64.h"
#include "VeltBS/FsException.h"
#include "platform/File.h"

namespace {

constexpr std::size_t kBlock = 64 * 1024;
// After a jump (a skipped atom array) the next records are small ones:
// fetching a whole block there would read data that is skipped again.
constexpr std::size_t kSmallBlock = 4 * 1024;

} // namespace

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VELT_SWAP_CLONES __attribute__((target_clones("avx2", "ssse3", "default")))
#else
#define VELT_SWAP_CLONES
#endif

VELT_SWAP_CLONES void SwapWords(void* data, std::size_t count)
{
    if constexpr (std::endian::native == std::endian::big)
        return;
    auto* p = static_cast<unsigned char*>(data);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t w;
        std::memcpy(&w, p + 4 * i, 4);
        w = __builtin_bswap32(w);
        std::memcpy(p + 4 * i, &w, 4);
    }
}

SimFileReader::SimFileReader(CFile64* file) : file_(file), buffer_(kBlock)
{
    try {
        length_ = static_cast<std::int64_t>(file_->GetLength());
    } catch (const CFileException&) {
        throw SimReadFailure{};
    }
}

void SimFileReader::SeekTo(std::int64_t position)
{
    if (position < 0)
        throw SimReadFailure{};
    position_ = position;
}

void SimFileReader::Refill()
{
    const bool sequential = bufferFill_ > 0 && position_ == bufferStart_ + std::int64_t(bufferFill_);
    bufferStart_ = position_;
    bufferFill_ = 0;
    if (position_ >= length_)
        return;
    const auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(sequential ? kBlock : kSmallBlock, length_ - position_));
    try {
        file_->Seek(static_cast<ULONGLONG>(position_), CFile64::begin);
        bufferFill_ = file_->Read(buffer_.data(), static_cast<DWORD>(want));
    } catch (const CFileException&) {
        throw SimReadFailure{};
    }
}

void SimFileReader::ReadBytes(void* dst, std::size_t bytes)
{
    auto* out = static_cast<unsigned char*>(dst);
    if (bytes == 0)
        return;
    if (position_ < 0 || static_cast<std::int64_t>(bytes) > length_ - position_)
        throw SimReadFailure{};
    while (bytes > 0) {
        const std::int64_t offset = position_ - bufferStart_;
        if (offset >= 0 && offset < static_cast<std::int64_t>(bufferFill_)) {
            const std::size_t n = std::min(bytes, bufferFill_ - static_cast<std::size_t>(offset));
            std::memcpy(out, buffer_.data() + offset, n);
            out += n;
            bytes -= n;
            position_ += static_cast<std::int64_t>(n);
            continue;
        }
        if (bytes >= kBlock) {
            // Large arrays bypass the buffer: one copy, from the file into place.
            try {
                file_->Seek(static_cast<ULONGLONG>(position_), CFile64::begin);
                while (bytes > 0) {
                    const auto chunk = static_cast<DWORD>(
                        std::min<std::size_t>(bytes, std::numeric_limits<std::int32_t>::max()));
                    const DWORD got = file_->Read(out, chunk);
                    if (got == 0)
                        throw SimReadFailure{};
                    out += got;
                    bytes -= got;
                    position_ += got;
                }
            } catch (const CFileException&) {
                throw SimReadFailure{};
            }
            bufferFill_ = 0;
            return;
        }
        Refill();
        if (bufferFill_ == 0)
            throw SimReadFailure{};
    }
}

std::int32_t SimFileReader::ReadInt()
{
    std::int32_t v;
    ReadInts(&v, 1);
    return v;
}

float SimFileReader::ReadFloat()
{
    float v;
    ReadFloats(&v, 1);
    return v;
}

void SimFileReader::ReadInts(std::int32_t* dst, std::size_t count)
{
    ReadBytes(dst, 4 * count);
    SwapWords(dst, count);
}

void SimFileReader::ReadFloats(float* dst, std::size_t count)
{
    ReadBytes(dst, 4 * count);
    SwapWords(dst, count);
}

void SimFileReader::BeginRecord(std::int64_t expected)
{
    const std::int32_t length = ReadLength();
    if (length != expected)
        throw FsException(FsException::badRecordLength);
    // A record cut off by the end of the file is a short file, not a bad length.
    if (static_cast<std::int64_t>(length) + 4 > length_ - position_)
        throw SimReadFailure{};
}

void SimFileReader::SkipRecord()
{
    const std::int32_t length = ReadLength();
    if (length < 0)
        throw FsException(FsException::badRecordLength);
    if (static_cast<std::int64_t>(length) + 4 > length_ - position_)
        throw SimReadFailure{};
    Skip(static_cast<std::int64_t>(length) + 4);
}

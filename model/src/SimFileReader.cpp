#include "SimFileReader.h"

#include <algorithm>
#include <limits>

#include <cerrno>
#include <unistd.h>

#include "VeltBS/ByteCodec.h"
#include "VeltBS/CFile64.h"
#include "VeltBS/FsException.h"
#include "platform/File.h"

namespace {

constexpr std::size_t kBlock = 64 * 1024;
// After a jump (a skipped atom array) the next records are small ones:
// fetching a whole block there would read data that is skipped again.
constexpr std::size_t kSmallBlock = 4 * 1024;

// Reads bytes at a file offset without moving the file's position; false on
// an error or the end of the file.
bool ReadAt(int fd, void* dst, std::size_t bytes, std::int64_t at)
{
    auto* out = static_cast<unsigned char*>(dst);
    while (bytes > 0) {
        const ssize_t got = ::pread(fd, out, bytes, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        bytes -= static_cast<std::size_t>(got);
        at += got;
    }
    return true;
}

// Each array read and swapped while it is still in the cache; false after
// a failed read.
bool ReadArrays(int fd, const SimFileReader::FloatArray* arrays, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (!ReadAt(fd, arrays[i].dst, 4 * arrays[i].count, arrays[i].at))
            return false;
        velt::base::SwapWords32(arrays[i].dst, arrays[i].count);
    }
    return true;
}

} // namespace

SimFileReader::SimFileReader(CFile64* file) : file_(file), buffer_(kBlock)
{
    try {
        length_ = static_cast<std::int64_t>(file_->GetLength());
    } catch (const CFileException&) {
        throw SimReadFailure {};
    }
}

void SimFileReader::SeekTo(std::int64_t position)
{
    if (position < 0)
        throw SimReadFailure {};
    position_ = position;
}

void SimFileReader::Refill()
{
    const bool sequential = bufferFill_ > 0 && position_ == bufferStart_ + std::int64_t(bufferFill_);
    bufferStart_ = position_;
    bufferFill_ = 0;
    if (position_ >= length_)
        return;
    const auto want =
        static_cast<std::size_t>(std::min<std::int64_t>(sequential ? kBlock : kSmallBlock, length_ - position_));
    try {
        file_->Seek(static_cast<ULONGLONG>(position_), CFile64::begin);
        bufferFill_ = file_->Read(buffer_.data(), static_cast<DWORD>(want));
    } catch (const CFileException&) {
        throw SimReadFailure {};
    }
}

void SimFileReader::ReadBytes(void* dst, std::size_t bytes)
{
    auto* out = static_cast<unsigned char*>(dst);
    if (bytes == 0)
        return;
    if (position_ < 0 || static_cast<std::int64_t>(bytes) > length_ - position_)
        throw SimReadFailure {};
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
                    const auto chunk =
                        static_cast<DWORD>(std::min<std::size_t>(bytes, std::numeric_limits<std::int32_t>::max()));
                    const DWORD got = file_->Read(out, chunk);
                    if (got == 0)
                        throw SimReadFailure {};
                    out += got;
                    bytes -= got;
                    position_ += got;
                }
            } catch (const CFileException&) {
                throw SimReadFailure {};
            }
            bufferFill_ = 0;
            return;
        }
        Refill();
        if (bufferFill_ == 0)
            throw SimReadFailure {};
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
    velt::base::SwapWords32(dst, count);
}

void SimFileReader::ReadFloats(float* dst, std::size_t count)
{
    ReadBytes(dst, 4 * count);
    velt::base::SwapWords32(dst, count);
}

void SimFileReader::BeginRecord(std::int64_t expected)
{
    const std::int32_t length = ReadLength();
    if (length != expected)
        throw FsException(FsException::badRecordLength);
    // A record cut off by the end of the file is a short file, not a bad length.
    if (static_cast<std::int64_t>(length) + 4 > length_ - position_)
        throw SimReadFailure {};
}

void SimFileReader::SkipRecord()
{
    const std::int32_t length = ReadLength();
    if (length < 0)
        throw FsException(FsException::badRecordLength);
    if (static_cast<std::int64_t>(length) + 4 > length_ - position_)
        throw SimReadFailure {};
    Skip(static_cast<std::int64_t>(length) + 4);
}

void SimFileReader::ReadFloatArrays(const FloatArray* arrays, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (arrays[i].at < 0 || static_cast<std::int64_t>(4 * arrays[i].count) > length_ - arrays[i].at)
            throw SimReadFailure {};
    if (!ReadArrays(static_cast<int>(static_cast<HANDLE>(*file_)), arrays, n))
        throw SimReadFailure {};
}

/*
 * Reads, writes and seeks a file through a POSIX descriptor with 64-bit positions and fread-like
 * element counts. The seek variants end in SeekTo, and the typed E functions convert between
 * native order and big-endian on top of Read and Write. Failures are reported by the return value,
 * with the errno-style reason kept in m_lastError until another failure replaces it.
 */
#include "VeltBS/FILE64.h"

#include "EndianSwap.h"
#include "platform/File.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>
#include <vector>

namespace velt::base {

using namespace velt_endian;

FILE64::FILE64(const char* path, const char* mode)
{
    if (path != nullptr && mode != nullptr)
        Open(path, mode);
}

FILE64::~FILE64()
{
    if (m_fd != -1)
        ::close(m_fd);
}

int FILE64::Open(const char* path, const char* mode)
{
    m_path = path;
    m_mode = mode;
    const char* m = mode ? mode : "";
    // Keeps the descriptor from being inherited by a program started with exec.
    int flags = O_CLOEXEC;
    if (std::strchr(m, 'r'))
        flags |= O_RDONLY;
    else if (std::strchr(m, 'w'))
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
    else if (std::strchr(m, 'a'))
        flags |= O_WRONLY | O_CREAT | O_APPEND;
    else
        flags |= O_RDONLY;
    // 'b' and text mode are the same here: no newline translation.
    CFileException error;
    const int fd = platform::OpenRegularFile(path ? path : "", flags, &error);
    if (fd < 0) {
        // A FIFO, device or folder in the file's place is no file to use.
        m_lastError = error.m_lOsError > 0 ? static_cast<int>(error.m_lOsError) : EINVAL;
        return 0;
    }
    m_fd = fd;
    return 1;
}

int FILE64::Close()
{
    if (m_fd == -1) {
        m_lastError = EBADF;
        return 0;
    }
    // Linux has already released the descriptor when close reports EINTR, so that case counts as
    // closed; a second close could hit a descriptor reused elsewhere.
    if (::close(m_fd) != 0 && errno != EINTR) {
        m_lastError = errno;
        return 0;
    }
    m_fd = -1;
    return 1;
}

int FILE64::GetErroNo() const
{
    return m_lastError;
}

std::int64_t FILE64::SeekTo(std::int64_t offset, int origin)
{
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
    if (whence < 0) {
        m_lastError = EINVAL;
        return -1;
    }
    off_t r = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    if (r < 0) {
        m_lastError = errno;
        return -1;
    }
    return r;
}

std::int64_t FILE64::Seek(int offset, int origin)
{
    return SeekTo(offset, origin);
}

// The seek has taken place before the range check, so on EOVERFLOW the file position has moved
// although -1 is returned.
int FILE64::Seek32(int offset, int origin)
{
    std::int64_t r = SeekTo(offset, origin);
    if (r > std::numeric_limits<int>::max()) {
        m_lastError = EOVERFLOW;
        return -1;
    }
    return static_cast<int>(r);
}

// Unsigned offsets widen without a sign, so these three cannot move back from their origin;
// SeekFromEnd(0) returns the file's length.
std::int64_t FILE64::SeekFromBgn(unsigned int offset)
{
    return SeekTo(offset, 0);
}
std::int64_t FILE64::SeekFromCur(unsigned int offset)
{
    return SeekTo(offset, 1);
}
std::int64_t FILE64::SeekFromEnd(unsigned int offset)
{
    return SeekTo(offset, 2);
}

// Loops over short reads until everything has arrived, the file ends or an error occurs. Only
// whole elements count: with 10 bytes left and a size of 4 it returns 2, though all 10 bytes are
// consumed. End of file leaves m_lastError alone.
std::size_t FILE64::Read(void* buf, std::size_t size, std::size_t n)
{
    if (size == 0 || n == 0)
        return 0;
    auto* p = static_cast<char*>(buf);
    std::size_t want = size * n, done = 0;
    while (done < want) {
        ssize_t got = ::read(m_fd, p + done, want - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            m_lastError = errno;
            break;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done / size;
}

std::size_t FILE64::Write(const void* buf, std::size_t size, std::size_t n)
{
    if (size == 0 || n == 0)
        return 0;
    const auto* p = static_cast<const char*>(buf);
    std::size_t want = size * n, done = 0;
    while (done < want) {
        ssize_t put = ::write(m_fd, p + done, want - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            m_lastError = errno;
            break;
        }
        // No progress is treated as a full disk; without this exit the loop would spin forever.
        if (put == 0) {
            m_lastError = ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(put);
    }
    return done / size;
}

template <std::size_t W>
std::size_t FILE64::ReadSwapped(void* buf, std::size_t size, std::size_t n)
{
    std::size_t got = Read(buf, size, n);
    // Bytes are reversed only after a complete read; after a short one the buffer still holds file
    // order. With W = 4, three elements of 8 bytes make 6 words.
    if (n > 0 && got == n)
        SwapInPlace<W>(buf, n * (size / W));
    return got;
}

template <std::size_t W>
std::size_t FILE64::WriteSwapped(const void* buf, std::size_t size, std::size_t n)
{
    if (size == 0 || n == 0)
        return 0;
    // The words are taken from the start of the whole block, not per element: size 6, n 2 and W 4
    // reverse the first 8 of 12 bytes. ReadSwapped reverses the same part, so reading back with
    // the same size and n restores the data.
    if (size % W != 0) {
        std::vector<unsigned char> copy(static_cast<const unsigned char*>(buf),
                                        static_cast<const unsigned char*>(buf) + size * n);
        SwapInPlace<W>(copy.data(), n * (size / W));
        return Write(copy.data(), size, n);
    }
    // The sink writes with an element size of 1 so that its result is in bytes, as the block loop
    // expects; the sum is then turned into whole elements. The caller's buffer is not changed.
    std::size_t bytes = velt_endian::WriteSwapped<W>(
        buf, n * (size / W), [this](const void* b, std::size_t len) { return Write(b, 1, len); });
    return bytes / size;
}

std::size_t FILE64::Ereadi(int* buf, std::size_t size, std::size_t n)
{
    return ReadSwapped<4>(buf, size, n);
}
std::size_t FILE64::Ereadf(float* buf, std::size_t size, std::size_t n)
{
    return ReadSwapped<4>(buf, size, n);
}
std::size_t FILE64::Ereadd(double* buf, std::size_t size, std::size_t n)
{
    return ReadSwapped<8>(buf, size, n);
}
std::size_t FILE64::Ewritei(const int* buf, std::size_t size, std::size_t n)
{
    return WriteSwapped<4>(buf, size, n);
}
std::size_t FILE64::Ewritef(const float* buf, std::size_t size, std::size_t n)
{
    return WriteSwapped<4>(buf, size, n);
}
std::size_t FILE64::Ewrited(const double* buf, std::size_t size, std::size_t n)
{
    return WriteSwapped<8>(buf, size, n);
}

} // namespace velt::base

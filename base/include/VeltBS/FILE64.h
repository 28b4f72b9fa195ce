#pragma once
// A small stdio-like file on a descriptor with 64-bit positions, opened
// with an fopen-style mode, with big-endian reads and writes. Never throws:
// results are 0 items, -1 positions, and GetErroNo() gives the reason.
#include "platform/CString.h"

#include <cstddef>
#include <cstdint>

#pragma GCC visibility push(default)

namespace velt::base {

class FILE64 {
public:
    FILE64(const char* path = nullptr, const char* mode = nullptr);
    virtual ~FILE64();
    // One descriptor has one owner.
    FILE64(const FILE64&) = delete;
    FILE64& operator=(const FILE64&) = delete;

    // 'r' (also "r+") reads only; else 'w' writes, creating and truncating;
    // else 'a' appends, creating; else reads. 1 when the file was opened.
    int Open(const char* path, const char* mode);
    // 1 on success (the descriptor becomes -1); 0 on failure.
    int Close();
    int IsOpen() const { return m_fd != -1 ? 1 : 0; }
    int IsOpenError() const { return m_fd == -1 ? 1 : 0; }
    int GetErroNo() const;

    // The new position, or -1.
    std::int64_t Seek(int offset, int origin);
    // As Seek; -1 also when the position does not fit 32 bits.
    int Seek32(int offset, int origin);
    // Offsets up to 4 GiB - 1.
    std::int64_t SeekFromBgn(unsigned int offset);
    std::int64_t SeekFromCur(unsigned int offset);
    std::int64_t SeekFromEnd(unsigned int offset);

    // Whole items transferred.
    std::size_t Read(void* buf, std::size_t size, std::size_t n);
    std::size_t Write(const void* buf, std::size_t size, std::size_t n);
    std::size_t Eread(void* buf, std::size_t size, std::size_t n) { return Read(buf, size, n); }
    std::size_t Ewrite(const void* buf, std::size_t size, std::size_t n) { return Write(buf, size, n); }
    // Converted only when all n items arrived.
    std::size_t Ereadi(int* buf, std::size_t size, std::size_t n);
    std::size_t Ereadf(float* buf, std::size_t size, std::size_t n);
    std::size_t Ereadd(double* buf, std::size_t size, std::size_t n);
    // Big-endian on disk; the caller's buffer is left as it was.
    std::size_t Ewritei(const int* buf, std::size_t size, std::size_t n);
    std::size_t Ewritef(const float* buf, std::size_t size, std::size_t n);
    std::size_t Ewrited(const double* buf, std::size_t size, std::size_t n);

    const CString& GetPath() const { return m_path; }
    const CString& GetMode() const { return m_mode; }

private:
    std::int64_t SeekTo(std::int64_t offset, int origin);
    template <std::size_t W>
    std::size_t ReadSwapped(void* buf, std::size_t size, std::size_t n);
    template <std::size_t W>
    std::size_t WriteSwapped(const void* buf, std::size_t size, std::size_t n);

    CString m_path;
    CString m_mode;
    int m_fd = -1;
    int m_lastError = 0;
};

} // namespace velt::base

#pragma GCC visibility pop

#include "VeltBS/CFile64.h"

#include "platform/File.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace velt::base {

namespace {

[[noreturn]] void ThrowErrno(int err, const char* name = nullptr)
{
    throw CFileException::FromErrno(err, name);
}

} // namespace

bool ReadFileAt(HANDLE fd, void* dst, std::size_t n, std::int64_t at)
{
    auto* p = static_cast<unsigned char*>(dst);
    while (n > 0) {
        const ssize_t done = ::pread(fd, p, n, static_cast<off_t>(at));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        p += done;
        n -= static_cast<std::size_t>(done);
        at += done;
    }
    return true;
}

CFile64::CFile64() = default;

CFile64::CFile64(HANDLE h, BOOL closeOnDelete)
{
    Attach(h, closeOnDelete);
}

CFile64::~CFile64()
{
    try {
        Detach();
    } catch (...) {
        // A destructor cannot report a failing close.
    }
}

bool CFile64::MapOpenFlags(UINT flags, DWORD& access, DWORD& share, DWORD& disposition)
{
    switch (flags & 3) {
    case CFile::modeRead: access = genericRead; break;
    case CFile::modeWrite: access = genericWrite; break;
    case CFile::modeReadWrite: access = genericRead | genericWrite; break;
    default: return false;
    }
    switch (flags & 0x70) {
    case CFile::shareDenyWrite: share = fileShareRead; break;
    case CFile::shareDenyRead: share = fileShareWrite; break;
    case CFile::shareDenyNone: share = fileShareRead | fileShareWrite; break;
    default: share = 0; break; // compat, exclusive and the undefined values
    }
    if (flags & CFile::modeCreate)
        disposition = (flags & CFile::modeNoTruncate) ? openAlways : createAlways;
    else
        disposition = openExisting;
    return true;
}

BOOL CFile64::Open(const char* name, UINT flags, CFileException* e)
{
    DWORD access, share, disposition;
    if (!MapOpenFlags(flags, access, share, disposition))
        return FALSE;
    return Open(name, access, share, disposition, e, nullptr, fileAttributeNormal, hFileNull);
}

BOOL CFile64::Open(const char* name, DWORD access, DWORD /*share*/, DWORD disposition, CFileException* e,
                   SECURITY_ATTRIBUTES* /*sa*/, DWORD /*flagsAndAttributes*/, HANDLE /*templateFile*/)
{
    int oflags = O_CLOEXEC;
    bool rd = access & genericRead, wr = access & genericWrite;
    oflags |= rd && wr ? O_RDWR : wr ? O_WRONLY : O_RDONLY;
    switch (disposition) {
    case createNew: oflags |= O_CREAT | O_EXCL; break;
    case createAlways: oflags |= O_CREAT | O_TRUNC; break;
    case openAlways: oflags |= O_CREAT; break;
    case truncateExisting: oflags |= O_TRUNC; break;
    case openExisting: break;
    default:
        if (e)
            *e = CFileException(CFileException::genericException, EINVAL, name);
        return FALSE;
    }
    const int fd = platform::OpenRegularFile(name ? name : "", oflags, e);
    if (fd < 0)
        return FALSE;
    m_handle = fd;
    m_fileName = name;
    m_closeOnDelete = TRUE;
    return TRUE;
}

DWORD CFile64::Read(void* buf, DWORD n)
{
    auto* p = static_cast<char*>(buf);
    DWORD done = 0;
    while (done < n) {
        ssize_t got = ::read(m_handle, p + done, n - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ThrowErrno(errno);
        }
        if (got == 0)
            break;
        done += static_cast<DWORD>(got);
    }
    return done;
}

void CFile64::Write(const void* buf, DWORD n)
{
    const auto* p = static_cast<const char*>(buf);
    DWORD done = 0;
    while (done < n) {
        ssize_t put = ::write(m_handle, p + done, n - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            ThrowErrno(errno, m_fileName);
        }
        if (put == 0)
            throw CFileException(CFileException::diskFull, -1, m_fileName);
        done += static_cast<DWORD>(put);
    }
}

ULONGLONG CFile64::Seek(ULONGLONG offset, SeekPosition from, int forward)
{
    ULONGLONG base;
    switch (from) {
    case begin:
        base = 0;
        forward = 1;
        break;
    case current: base = GetPosition(); break;
    case end: base = GetLength(); break;
    default: ThrowErrno(EINVAL);
    }
    constexpr ULONGLONG kMax = static_cast<ULONGLONG>(std::numeric_limits<off_t>::max());
    if (forward ? (offset > kMax - base) : (offset > base))
        ThrowErrno(EINVAL);
    ULONGLONG target = forward ? base + offset : base - offset;
    off_t r = ::lseek(m_handle, static_cast<off_t>(target), SEEK_SET);
    if (r < 0)
        ThrowErrno(errno);
    return static_cast<ULONGLONG>(r);
}

ULONGLONG CFile64::GetLength() const
{
    struct stat st;
    if (::fstat(m_handle, &st) != 0)
        ThrowErrno(errno);
    return static_cast<ULONGLONG>(st.st_size);
}

ULONGLONG CFile64::GetPosition() const
{
    off_t r = ::lseek(m_handle, 0, SEEK_CUR);
    if (r < 0)
        ThrowErrno(errno);
    return static_cast<ULONGLONG>(r);
}

void CFile64::SetLength(const ULONGLONG& n)
{
    Seek(n, begin, 1);
    if (::ftruncate(m_handle, static_cast<off_t>(n)) != 0)
        ThrowErrno(errno);
}

void CFile64::Lock(const ULONGLONG& pos, const ULONGLONG& count, bool lock)
{
    if (count == 0)
        return;
    constexpr ULONGLONG kMax = static_cast<ULONGLONG>(std::numeric_limits<off_t>::max());
    if (pos > kMax || count > kMax - pos)
        ThrowErrno(EINVAL);
    int mode = ::fcntl(m_handle, F_GETFL);
    if (mode < 0)
        ThrowErrno(errno);
    struct flock fl = {};
    // A read-only descriptor can only take a shared lock.
    fl.l_type = !lock ? F_UNLCK : (mode & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(pos);
    fl.l_len = static_cast<off_t>(count);
    if (::fcntl(m_handle, F_OFD_SETLK, &fl) != 0) {
        int err = errno;
        if (err == EAGAIN || err == EACCES)
            throw CFileException(CFileException::lockViolation, err);
        ThrowErrno(err);
    }
}

void CFile64::LockRange(const ULONGLONG& pos, const ULONGLONG& count)
{
    Lock(pos, count, true);
}
void CFile64::UnlockRange(const ULONGLONG& pos, const ULONGLONG& count)
{
    Lock(pos, count, false);
}

void CFile64::Flush()
{
    if (m_handle == hFileNull)
        return;
    if (::fsync(m_handle) != 0 && errno != EINVAL && errno != EROFS)
        ThrowErrno(errno);
}

void CFile64::Close()
{
    int err = 0;
    if (m_handle != hFileNull && ::close(m_handle) != 0)
        err = errno;
    m_handle = hFileNull;
    m_closeOnDelete = FALSE;
    m_fileName.Empty();
    if (err != 0 && err != EINTR)
        ThrowErrno(err);
}

void CFile64::Abort()
{
    if (m_handle == hFileNull)
        return;
    ::close(m_handle);
    m_handle = hFileNull;
    m_closeOnDelete = FALSE;
    m_fileName.Empty();
}

void CFile64::Attach(HANDLE h, BOOL closeOnDelete)
{
    m_handle = h;
    m_fileName.Empty();
    m_closeOnDelete = closeOnDelete;
}

void CFile64::Detach()
{
    if (m_handle != hFileNull && m_closeOnDelete) {
        Close();
        return;
    }
    m_handle = hFileNull;
    m_closeOnDelete = FALSE;
    m_fileName.Empty();
}

CFile64* CFile64::Duplicate() const
{
    int fd = ::fcntl(m_handle, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        ThrowErrno(errno);
    // The new descriptor belongs to nobody else, so the copy always owns it.
    auto* copy = new CFile64(fd, TRUE);
    copy->m_fileName = m_fileName;
    return copy;
}

DWORD CFile64::GetFileType() const
{
    struct stat st;
    if (::fstat(m_handle, &st) != 0)
        return fileTypeUnknown;
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) || S_ISBLK(st.st_mode))
        return fileTypeDisk;
    if (S_ISCHR(st.st_mode))
        return fileTypeChar;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        return fileTypePipe;
    return fileTypeUnknown;
}

ULONGLONG CFile64::MakeUnsignedInt64(DWORD high, DWORD low)
{
    return (static_cast<ULONGLONG>(high) << 32) | low;
}

void CFile64::SplitUnsignedInt64(const ULONGLONG& v, DWORD& high, DWORD& low)
{
    high = static_cast<DWORD>(v >> 32);
    low = static_cast<DWORD>(v & 0xFFFFFFFFu);
}

} // namespace velt::base

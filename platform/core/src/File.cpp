/*
 * Wraps POSIX file calls for reading, writing and replacing files, and reports failures as
 * CFileException. Opens for use pass through one gate that admits regular files alone; the judged
 * reads then look at the head and hold the size against a bound before any content is loaded.
 * Saves go to a temporary file beside the target, which is flushed and closed before a rename
 * gives it the final name. A writer remembers its temporary, whether it is settled and what it
 * replaced, and its cleanup and rollback go by that. Saves in all threads share one source of
 * temporary names.
 */
#include "platform/File.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

// Causes are coarser than errno: EACCES and EISDIR both become accessDenied, and an unlisted
// number such as EXDEV becomes genericException. FromErrno passes the number on beside the cause,
// so the difference is not lost.
int CFileException::OsErrorToException(LONG osError)
{
    switch (osError) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST: return accessDenied;
    case EBADF: return invalidFile;
    case EBUSY: return removeCurrentDir;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    case ESPIPE:
    case EINVAL: return badSeek;
    case EIO: return hardIO;
    case ETXTBSY: return sharingViolation;
    case EAGAIN:
    case EDEADLK:
    case ENOLCK: return lockViolation;
    default: return genericException;
    }
}

// Takes the error as a value because a close() on the way out may overwrite errno; callers that
// clean up first save it before doing so.
CFileException CFileException::FromErrno(int err, const char* fileName)
{
    return CFileException(OsErrorToException(err), err, fileName);
}

// A detail text wins over the table of causes. The system's own text follows in brackets for a
// positive error number, so ENOENT reads "file not found (No such file or directory)", while the
// -1 of a refusal adds nothing.
CString CFileException::DescribeCause() const
{
    if (!m_strDetail.IsEmpty()) {
        CString s(m_strDetail);
        if (m_lOsError > 0)
            s.AppendFormat(" (%s)", std::strerror(m_lOsError));
        return s;
    }
    // Said as it is: "access denied" would send the user to the permissions.
    if (m_lOsError == EISDIR)
        return "a folder of that name is in the way";
    // Indexed by the cause itself, so the order must follow the enum up to endOfFile; a cause
    // added there needs its text at the same place here.
    static const char* const names[] = {"no error",
                                        "file error",
                                        "file not found",
                                        "bad path",
                                        "too many open files",
                                        "access denied",
                                        "invalid file",
                                        "cannot remove the current folder",
                                        "folder full",
                                        "bad seek",
                                        "input/output error",
                                        "sharing violation",
                                        "lock violation",
                                        "disk full",
                                        "end of file"};
    // A cause outside the table gets the general text instead of an index past the array.
    CString s((m_cause >= 0 && m_cause <= endOfFile) ? names[m_cause] : "file error");
    if (m_lOsError > 0)
        s.AppendFormat(" (%s)", std::strerror(m_lOsError));
    return s;
}

// Puts the file name before the cause, as in "a.txt: file not found (...)". Without a name the
// cause stands alone, with no stray colon in front.
CString CFileException::Describe() const
{
    if (m_strFileName.IsEmpty())
        return DescribeCause();
    CString s;
    s.Format("%s: %s", m_strFileName.GetString(), DescribeCause().GetString());
    return s;
}

namespace {

// What a path names when it is no regular file, as a refusal says it.
std::string NotRegularCause(mode_t mode)
{
    if (S_ISDIR(mode))
        return "it is a folder, not a file";
    if (S_ISFIFO(mode))
        return "it is a FIFO (named pipe), not a regular file";
    if (S_ISCHR(mode))
        return "it is a character device, not a regular file";
    if (S_ISBLK(mode))
        return "it is a block device, not a regular file";
    if (S_ISSOCK(mode))
        return "it is a socket, not a regular file";
    return "it is not a regular file";
}

// The -1 says that no system call failed, which keeps strerror out of the message; the detail
// alone carries the reason.
CFileException Refusal(const std::string& name, const std::string& cause)
{
    CFileException e(CFileException::invalidFile, -1, name.c_str());
    e.m_strDetail = cause.c_str();
    return e;
}

// The text is built around limit.kind, which must therefore read as a noun. With a bound of
// 1048576 and a size of 2097152 it says "it is 2 MB long, more than <kind> holds (at most 1 MB)".
CFileException TooLarge(const std::string& name, std::uint64_t size, const platform::ReadLimit& limit)
{
    using platform::SizeText;
    return Refusal(name,
                   "it is " + SizeText(size) + " long, more than " + limit.kind + " holds (at most " +
                       SizeText(limit.bytes) + ")");
}

// The judge of readers that take any head: a file within the limit.
platform::HeadJudge AnyHead(const platform::ReadLimit& limit)
{
    // Captures the number and not the limit, so the judge may outlive the ReadLimit it was made
    // from.
    return [bytes = limit.bytes](const platform::FileHead&) { return platform::HeadVerdict::Holds(bytes); };
}

// Opens path with flags (open(2)'s access and creation flags): a regular
// file, or one the flags create, and nothing else. A FIFO or a device is
// looked at before it is opened (opening one may wait, or act on the
// device) and what was opened is looked at again, in case the name changed
// hands in between; the descriptor is left blocking.
int OpenRegular(const std::string& given, int flags, CFileException* error, const platform::ReadLimit* limit)
{
    const std::string path = platform::ToNativePath(given);
    // Stores the exception if the caller asked for it and gives -1, so that each failure below is
    // a single return.
    auto fail = [error](const CFileException& e) {
        if (error)
            *error = e;
        return -1;
    };
    struct stat st;
    // A failing stat is no error yet: the file may be one that O_CREAT is about to make, and
    // open() reports the rest with its own errno.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return fail(Refusal(given, NotRegularCause(st.st_mode)));
    // O_NONBLOCK keeps the open from waiting for the other end of a FIFO that took the name after
    // the look above, and O_NOCTTY keeps a terminal from becoming the controlling one. The mode
    // matters just when the flags create a file, and the umask still cuts it.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(CFileException::FromErrno(errno, given.c_str()));
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(CFileException::FromErrno(err, given.c_str()));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(Refusal(given, NotRegularCause(st.st_mode)));
    }
    // Measured on the descriptor, so the size belongs to the file that was opened, whatever the
    // name leads to by now. A file of exactly the limit passes.
    if (limit && static_cast<std::uint64_t>(st.st_size) > limit->bytes) {
        ::close(fd);
        return fail(TooLarge(given, static_cast<std::uint64_t>(st.st_size), *limit));
    }
    // The flags are read first and written back without O_NONBLOCK, so that others, such as
    // O_APPEND, survive.
    const int status = ::fcntl(fd, F_GETFL);
    if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
        const int err = errno;
        ::close(fd);
        return fail(CFileException::FromErrno(err, given.c_str()));
    }
    return fd;
}

} // namespace

// A throw from here means the destructor does not run. Nothing leaks, since Open sets m_fd as its
// last step but the name, after all that can fail in opening.
CFile::CFile(const char* name, UINT flags)
{
    CFileException e;
    if (!Open(name, flags, &e))
        throw e;
}

CFile::~CFile()
{
    if (m_fd != hFileNull)
        ::close(m_fd);
}

BOOL CFile::Open(const char* name, UINT flags, CFileException* error)
{
    int oflags = O_CLOEXEC;
    // The two low bits select the access; the one value that is none of the three fails before
    // anything is opened.
    switch (flags & 3) {
    case modeRead: oflags |= O_RDONLY; break;
    case modeWrite: oflags |= O_WRONLY; break;
    case modeReadWrite: oflags |= O_RDWR; break;
    default: return FALSE;
    }
    // modeNoTruncate counts only together with modeCreate: it keeps the content of a file that is
    // already there. Without modeCreate a missing file is an error and an existing one is not cut.
    if (flags & modeCreate)
        oflags |= (flags & modeNoTruncate) ? O_CREAT : (O_CREAT | O_TRUNC);
    const int fd = OpenRegular(name ? name : "", oflags, error, nullptr);
    if (fd < 0)
        return FALSE;
    m_fd = fd;
    m_path = name;
    return TRUE;
}

// Goes on until count bytes are in or the file ends, so a result below count means the end of the
// file and not a short read. An error throws even when some bytes have arrived, and the position
// has then moved.
UINT CFile::Read(void* buf, UINT count)
{
    size_t done = 0;
    char* p = static_cast<char*>(buf);
    while (done < count) {
        ssize_t n = ::read(m_fd, p + done, count - done);
        if (n < 0) {
            // A signal came before any byte was moved, so the same call is simply made again.
            if (errno == EINTR)
                continue;
            throw CFileException::FromErrno(errno, m_path);
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<UINT>(done);
}

// Returns only when all bytes are handed to the system; a partial write goes on from where it
// stopped. After a throw, part of the data may already be in the file.
void CFile::Write(const void* buf, UINT count)
{
    size_t done = 0;
    const char* p = static_cast<const char*>(buf);
    while (done < count) {
        ssize_t n = ::write(m_fd, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw CFileException::FromErrno(errno, m_path);
        }
        // A write that takes nothing would keep this loop turning for ever. It sets no errno,
        // hence the -1 and the cause given by hand.
        if (n == 0)
            throw CFileException(CFileException::diskFull, -1, m_path);
        done += static_cast<size_t>(n);
    }
}

// Any value of from other than begin and current counts from the end. A position past the end is
// allowed: the file grows when something is written there, and the gap reads as zeros.
ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    if (r < 0)
        throw CFileException::FromErrno(errno, m_path);
    return static_cast<ULONGLONG>(r);
}

ULONGLONG CFile::GetLength() const
{
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        throw CFileException::FromErrno(errno, m_path);
    return static_cast<ULONGLONG>(st.st_size);
}

// A seek by zero from the current place moves nothing and returns where the descriptor stands.
ULONGLONG CFile::GetPosition() const
{
    off_t r = ::lseek(m_fd, 0, SEEK_CUR);
    if (r < 0)
        throw CFileException::FromErrno(errno, m_path);
    return static_cast<ULONGLONG>(r);
}

// Cuts or extends the file; added bytes read as zeros. The position stays, so it may lie past the
// end after a cut.
void CFile::SetLength(ULONGLONG length)
{
    if (::ftruncate(m_fd, static_cast<off_t>(length)) != 0)
        throw CFileException::FromErrno(errno, m_path);
}

void CFile::Flush()
{
    // fsync answers EINVAL or EROFS where the file cannot be synced at all, which is no loss of
    // data and so no failure. Without an open file this does nothing.
    if (m_fd != hFileNull && ::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS)
        throw CFileException::FromErrno(errno, m_path);
}

// The descriptor is forgotten before close() is called: should close fail and throw, the
// destructor must not close the same number again, which another thread may have been given by
// then. The path is emptied last because the exception names it.
void CFile::Close()
{
    int fd = m_fd;
    m_fd = hFileNull;
    if (fd != hFileNull && ::close(fd) != 0)
        throw CFileException::FromErrno(errno, m_path);
    m_path.Empty();
}

// Like Close, but a failure of close() is dropped. Cleanup code relies on this not throwing while
// another error is on its way.
void CFile::Abort()
{
    if (m_fd != hFileNull)
        ::close(m_fd);
    m_fd = hFileNull;
    m_path.Empty();
}

// For "/a/b.txt" the last slash is at 2 and the result is "b.txt"; a path without a slash is
// returned whole. Backslashes do not separate here.
CString CFile::GetFileName() const
{
    int slash = m_path.ReverseFind('/');
    return slash < 0 ? m_path : m_path.Mid(slash + 1);
}

// Follows links, so the status is that of the file they lead to. FALSE covers a missing file and
// one that cannot be reached alike, and leaves status as it was.
BOOL CFile::GetStatus(const char* path, CFileStatus& status)
{
    struct stat st;
    std::string p = platform::ToNativePath(path ? path : "");
    if (::stat(p.c_str(), &st) != 0)
        return FALSE;
    // Seconds and nanoseconds become one number, so times compare with a single test: 2 s and 5 ns
    // give 2000000005. The cast comes first so that the product is formed in 64 bits.
    status.m_mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    status.m_size = static_cast<ULONGLONG>(st.st_size);
    status.m_isDirectory = S_ISDIR(st.st_mode);
    status.m_szFullName = path;
    return TRUE;
}

// An existing file at newName is replaced without a question, as rename(2) does. A move to another
// file system fails with EXDEV and is not turned into a copy.
void CFile::Rename(const char* oldName, const char* newName)
{
    if (std::rename(platform::ToNativePath(oldName).c_str(), platform::ToNativePath(newName).c_str()) != 0)
        throw CFileException::FromErrno(errno, oldName);
}

// Removes a name, not a folder. A symbolic link goes itself, and the file it leads to stays.
void CFile::Remove(const char* name)
{
    if (::unlink(platform::ToNativePath(name).c_str()) != 0)
        throw CFileException::FromErrno(errno, name);
}

// Drops the bytes already handed out and appends up to 64 KB, keeping the unread rest so that a
// line may span several fills. m_pos becomes 0, so an offset into m_buf taken before the call is
// void after it. False means the end of the file; errors throw.
bool CStdioFile::Fill()
{
    if (m_pos > 0) {
        m_buf.erase(0, m_pos);
        m_pos = 0;
    }
    char chunk[65536];
    UINT n = CFile::Read(chunk, sizeof chunk);
    m_buf.append(chunk, n);
    return n > 0;
}

// Gives lines without their LF or CR LF. "a\r\nb" yields "a", then "b", then FALSE. An empty line
// is TRUE with an empty text, so the end shows in the return value alone.
BOOL CStdioFile::ReadString(CString& line)
{
    for (;;) {
        size_t lf = m_buf.find('\n', m_pos);
        if (lf != std::string::npos) {
            size_t end = lf;
            // The comparison with m_pos keeps an empty line from looking at a byte before the
            // unread part, which at m_pos 0 would lie before the buffer.
            if (end > m_pos && m_buf[end - 1] == '\r')
                --end;
            line = CString(m_buf.substr(m_pos, end - m_pos));
            m_pos = lf + 1;
            return TRUE;
        }
        if (!Fill()) {
            // The file has ended. Whatever is still buffered is a last line without a line end;
            // with nothing left there is no line.
            if (m_pos >= m_buf.size())
                return FALSE;
            // Fill has just set m_pos to 0 and the buffer is not empty, so end - 1 is a valid
            // index.
            size_t end = m_buf.size();
            if (m_buf[end - 1] == '\r')
                --end;
            line = CString(m_buf.substr(m_pos, end - m_pos));
            m_pos = m_buf.size();
            return TRUE;
        }
    }
}

// Adds no line end, and a null text writes nothing. The text goes where the descriptor stands,
// which after reading is past the buffered bytes; Seek first when switching from reading to
// writing.
void CStdioFile::WriteString(const char* text)
{
    if (text)
        CFile::Write(text, static_cast<UINT>(std::strlen(text)));
}

// Takes what ReadString left in the buffer first, then reads on from the descriptor. With 10 bytes
// buffered and 25 asked for, 10 are copied and 15 read; skipping the buffer would lose those 10.
UINT CStdioFile::Read(void* buf, UINT count)
{
    size_t have = m_buf.size() - m_pos;
    size_t take = have < count ? have : count;
    std::memcpy(buf, m_buf.data() + m_pos, take);
    m_pos += take;
    if (take < count)
        take += CFile::Read(static_cast<char*>(buf) + take, static_cast<UINT>(count - take));
    return static_cast<UINT>(take);
}

ULONGLONG CStdioFile::Seek(LONGLONG offset, UINT from)
{
    // The descriptor is ahead of the caller by the unread bytes. If it stands at 65536 with 100
    // unread, a move of 10 from the current place becomes -90 and lands at 65446, ten past the
    // caller's 65436.
    if (from == current)
        offset -= static_cast<LONGLONG>(m_buf.size() - m_pos);
    // The buffered bytes do not follow the new position, so they must go before the next read.
    m_buf.clear();
    m_pos = 0;
    return CFile::Seek(offset, from);
}

// The caller's position, not the descriptor's: at 65536 with 100 bytes unread it is 65436.
ULONGLONG CStdioFile::GetPosition() const
{
    return CFile::GetPosition() - (m_buf.size() - m_pos);
}

// The buffer is emptied first because CFile::Close may throw, and old bytes must not turn up in
// the next file.
void CStdioFile::Close()
{
    m_buf.clear();
    m_pos = 0;
    CFile::Close();
}

namespace platform {

// Three significant digits with the largest fitting unit of 1024: 1536 is divided once and gives
// "1.5 KB". Below 1024 the count is exact, with "1 byte" in the singular.
std::string SizeText(std::uint64_t bytes)
{
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    if (bytes < 1024)
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    double v = static_cast<double>(bytes);
    // The first division moves this to 0, the index of KB. It always takes place, since smaller
    // values have returned above, and the largest 64-bit size ends at EB, inside the table.
    int u = -1;
    while (v >= 1024.0 && u < 5) {
        v /= 1024.0;
        ++u;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.3g %s", v, units[u]);
    // The C locale is not assumed here: a decimal comma becomes a point.
    for (char& c : text)
        if (c == ',')
            c = '.';
    return text;
}

// Paths may be stored with backslashes, but here a backslash is also a legal character in a name.
// What exists decides, the path as given first and the converted one next, so the answer for one
// string can change once folders are made.
std::string ToNativePath(const std::string& stored)
{
    if (stored.find('\\') == std::string::npos)
        return stored;
    std::string converted = stored;
    std::replace(converted.begin(), converted.end(), '\\', '/');
    std::error_code ec;
    if (fs::exists(stored, ec))
        return stored;
    if (fs::exists(converted, ec))
        return converted;
    // A file or folder to be made: the backslashes separate when they lead
    // farther into folders that are there than the path as given does.
    auto reach = [&ec](const std::string& path) {
        fs::path there(path);
        while (!there.empty() && !fs::exists(there, ec)) {
            const fs::path up = there.parent_path();
            // The root is its own parent; without this test the climb would not end.
            if (up == there)
                break;
            there = up;
        }
        return there.string().size();
    };
    // Both strings are equally long, so the longer existing part tells which reading leads
    // farther. For "data\a.txt" with just the folder data there, the converted path reaches 4
    // characters and the stored one 0, so the slashes win. A tie keeps the path as given.
    return reach(converted) > reach(stored) ? converted : stored;
}

// The limit is held against the size at the moment of opening; a caller that reads must itself
// watch for growth, as ReadOpenFile does. The caller closes the descriptor.
int OpenFileForReading(const std::string& path, CFileException* error, const ReadLimit& limit)
{
    return OpenRegular(path, O_RDONLY, error, &limit);
}

int OpenRegularFile(const std::string& path, int flags, CFileException* error)
{
    return OpenRegular(path, flags, error, nullptr);
}

std::FILE* OpenStreamForReading(const std::string& path, CFileException* error, const ReadLimit& limit)
{
    return OpenStreamForReading(path, error, limit, AnyHead(limit));
}

namespace {

// Reads the rest of an open file from where it stands, up to most bytes
// (the file's size when it was judged, or less); a file that grew past
// most while read is refused as one of its size would be.
bool ReadOpenFile(int fd, const std::string& path, std::string& bytes, std::uint64_t size, std::uint64_t most,
                  const std::function<CFileException(std::uint64_t)>& tooLarge, CFileException* error)
{
    // One allocation of the size the file has, and one byte more to see
    // whether it grew since; a file that grew is read on, up to the bound.
    std::size_t got = 0;
    // The extra byte lets the end be seen without growing: a file of 100 bytes gets room for 101,
    // the first read fills 100 and the next returns 0.
    bytes.resize(static_cast<std::size_t>(std::min(size, most)) + 1);
    for (;;) {
        // A full buffer means the file is longer than it was when judged.
        if (got == bytes.size()) {
            if (got > most) {
                if (error)
                    *error = tooLarge(got);
                bytes.clear();
                return false;
            }
            // Grows by half and 64 KB, so that a file growing by small steps does not cause an
            // allocation each time, but not beyond one byte past the bound. That one byte is
            // enough to prove the file too long.
            bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(got + (got / 2) + 65536, most + 1)));
        }
        // Asks for at most 1 GB at a time; a larger file takes several rounds of the loop.
        const ssize_t n = ::read(fd, bytes.data() + got, std::min<std::size_t>(bytes.size() - got, 1u << 30));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (error)
                *error = CFileException::FromErrno(errno, path.c_str());
            // A failed read leaves nothing behind, so that half a file cannot be taken for the
            // whole.
            bytes.clear();
            return false;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    if (got > most) {
        if (error)
            *error = tooLarge(got);
        bytes.clear();
        return false;
    }
    bytes.resize(got);
    return true;
}

// Closes the descriptor on every way out of the scope, exceptions included. Must not be copied:
// both copies would close the same number.
struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
};

} // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes, const ReadLimit& limit, CFileException* error,
                   FileIdentity* identity)
{
    return ReadFileByHead(path, bytes, AnyHead(limit), limit, error, identity);
}

// Reads at an offset without moving the descriptor's position, so the content is afterwards still
// read from its first byte. Asking past the end gives fewer bytes, not an error: with a size of
// 10, four bytes at offset 8 come back as two. Judges must check the length they get.
std::string FileHead::Bytes(std::uint64_t offset, std::size_t n) const
{
    std::string out;
    if (offset >= m_size)
        return out;
    // A negative descriptor means the head of an image in memory. m_size must not exceed the
    // image's length, or substr would throw.
    if (m_fd < 0)
        return std::string(m_image.substr(static_cast<std::size_t>(offset), n));
    out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(n, m_size - offset)));
    std::size_t got = 0;
    while (got < out.size()) {
        const ssize_t r = ::pread(m_fd, out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            throw CFileException::FromErrno(errno, m_name.c_str());
        // The file has been cut since its size was taken; what is there is returned.
        if (r == 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    out.resize(got);
    return out;
}

namespace {

// What a file of `size` bytes is told when it is longer than its reader
// takes: beyond the format's bound, or beyond what its head says it holds.
CFileException LongerThanJudged(const std::string& path, std::uint64_t size, const HeadVerdict& verdict,
                                const ReadLimit& limit)
{
    // The format's own bound is named first, as it holds whatever the head says. With a limit of
    // 10 MB and a head that tells of 1 MB, a file of 3 MB gets the second text.
    if (size > limit.bytes)
        return TooLarge(path, size, limit);
    return Refusal(path,
                   "it is " + SizeText(size) + " long, but its head says it holds at most " + SizeText(verdict.bytes));
}

// The one prologue of the judged reads: opens path for reading, judges
// its head and refuses it when the judge does or when it is longer than
// judged. The open descriptor (the caller closes it) with the file's size
// and verdict, or -1 with error.
int OpenJudged(const std::string& path, const HeadJudge& judge, const ReadLimit& limit, std::uint64_t& size,
               HeadVerdict& verdict, CFileException* error)
{
    const int fd = OpenFileForReading(path, error, limit);
    if (fd < 0)
        return -1;
    // The judge reads through FileHead::Bytes, which may throw as well, so one catch closes the
    // descriptor for the failed read, the refusal and the excess length alike.
    try {
        struct stat st;
        if (::fstat(fd, &st) != 0)
            throw CFileException::FromErrno(errno, path.c_str());
        size = static_cast<std::uint64_t>(st.st_size);
        verdict = judge(FileHead(fd, size, path));
        if (!verdict.refusal.empty())
            throw Refusal(path, verdict.refusal);
        // The smaller bound rules: a judge can narrow the limit but not widen it. A file of
        // exactly that length passes.
        if (size > std::min(verdict.bytes, limit.bytes))
            throw LongerThanJudged(path, size, verdict, limit);
    } catch (const CFileException& e) {
        ::close(fd);
        if (error)
            *error = e;
        return -1;
    }
    return fd;
}

} // namespace

bool ReadFileByHead(const std::string& path, std::string& bytes, const HeadJudge& judge, const ReadLimit& limit,
                    CFileException* error, FileIdentity* identity)
{
    // Emptied before the file is opened, so that a refusal does not leave the caller with the
    // content of an earlier read.
    bytes.clear();
    std::uint64_t size = 0;
    HeadVerdict verdict;
    const int fd = OpenJudged(path, judge, limit, size, verdict, error);
    if (fd < 0)
        return false;
    FdCloser closer {fd};
    // Uses the same bound and the same refusal as OpenJudged, so a file that grew after it was
    // judged is refused in the same words.
    if (!ReadOpenFile(
            fd, path, bytes, size, std::min(verdict.bytes, limit.bytes),
            [&](std::uint64_t got) { return LongerThanJudged(path, got, verdict, limit); }, error))
        return false;
    // Needs the descriptor still open, which closer sees to, and the complete content in bytes.
    if (identity)
        *identity = FileIdentity::OfOpenFile(fd, ToNativePath(path), bytes);
    return true;
}

// Size and head are judged at opening alone; whoever reads the stream sees anything added later.
// The caller ends it with fclose, which closes the descriptor too.
std::FILE* OpenStreamForReading(const std::string& path, CFileException* error, const ReadLimit& limit,
                                const HeadJudge& judge)
{
    std::uint64_t size = 0;
    HeadVerdict verdict;
    const int fd = OpenJudged(path, judge, limit, size, verdict, error);
    if (fd < 0)
        return nullptr;
    // On success the stream owns the descriptor. On failure it is still ours and is closed here,
    // after errno has been saved.
    std::FILE* f = ::fdopen(fd, "r");
    if (!f) {
        const int err = errno;
        ::close(fd);
        if (error)
            *error = CFileException::FromErrno(err, path.c_str());
    }
    return f;
}

// An empty result means no objection. The position is counted from 1, so a zero at index 2 is
// "byte 3". Other bytes pass whatever the encoding, but UTF-16 text with plain Latin letters is
// refused for its zero bytes.
std::string TextHeadProblem(std::string_view head)
{
    const std::size_t zero = head.find('\0');
    if (zero == std::string_view::npos)
        return {};
    return "it is not a text file: byte " + std::to_string(zero + 1) + " is a zero byte";
}

// Looks at the first 4096 bytes; a zero byte after them goes unnoticed here.
HeadVerdict JudgeTextHead(const FileHead& head, const ReadLimit& limit)
{
    if (std::string problem = TextHeadProblem(head.Bytes(0, 4096)); !problem.empty())
        return HeadVerdict::Refuse(std::move(problem));
    return HeadVerdict::Holds(limit.bytes);
}

// An empty result means the file can be opened for reading. missing is set when the name itself is
// not there, and not for a link that leads nowhere, so a caller can tell a free name from a broken
// one.
std::string FileProblem(const std::string& path, bool* missing)
{
    if (missing)
        *missing = false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int err = errno;
        struct stat link {};
        // stat follows links and lstat does not: if the first finds nothing and the second does,
        // the name is a link whose target is gone. err was saved because lstat may change errno.
        if (err == ENOENT && ::lstat(path.c_str(), &link) != 0) {
            if (missing)
                *missing = true;
            return "it does not exist";
        }
        if (err == ENOENT)
            return "it is a link to a file that does not exist";
        if (err == ELOOP)
            return "its links form a loop";
        return std::strerror(err);
    }
    CFileException e;
    // Opens the file for real, since neither the kind of file nor the missing right to read shows
    // in the stat above.
    const int fd = OpenRegular(path, O_RDONLY, &e, nullptr);
    if (fd < 0)
        return !e.m_strDetail.IsEmpty() ? e.m_strDetail.str() : std::string(std::strerror(int(e.m_lOsError)));
    ::close(fd);
    return {};
}

// Shared by the maker of temporary names and the clean-up of abandoned ones; the two must agree on
// it.
static constexpr const char* kTempTail = ".part";

// The name stays in the target's folder, because a rename works within one file system only. For
// "/a/b.txt", process 123 and a draw of 0x1f it is "/a/.b.txt.123.0000001f.part".
static std::string MakeTempName(const std::string& finalPath)
{
    // Several threads save files at once (the batch worker and the windows).
    static std::mutex lock;
    static std::mt19937_64 gen {std::random_device {}()};
    unsigned long long draw;
    {
        std::lock_guard<std::mutex> g(lock);
        // Keeps 32 bits, so that the number prints as exactly the eight hex digits
        // RemoveAbandonedTemporaries looks for.
        draw = gen() & 0xffffffffULL;
    }
    fs::path p(finalPath);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%d.%08llx%s", static_cast<int>(::getpid()), draw, kTempTail);
    std::string name = ".";
    name += p.filename().string();
    name += suffix;
    return (p.parent_path() / name).string();
}

// Atomic because a save in one thread may load it while another thread sets it.
static std::atomic<SafeFileWriter::TempNameSource> tempNameSource {MakeTempName};

// Null brings back MakeTempName. The former source is returned so that the caller can restore it
// later.
SafeFileWriter::TempNameSource SafeFileWriter::SetTempNameSource(TempNameSource source)
{
    return tempNameSource.exchange(source ? source : MakeTempName);
}

// Whether the permission bits let this user write the file. Checked by
// the bits rather than access(): the superuser, to whom access() says yes,
// still keeps off a file nobody may write.
static bool UserMayWrite(const struct stat& st)
{
    // As in the kernel, one class of bits decides: an owner without the owner's write bit is
    // refused even if the group may write.
    const uid_t uid = ::geteuid();
    if (uid == 0)
        return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    if (uid == st.st_uid)
        return (st.st_mode & S_IWUSR) != 0;
    bool member = ::getegid() == st.st_gid;
    if (!member) {
        // Asks for the number of groups first and then for the list. If the second call fails, got
        // is -1 and the loop does not run, which leaves the user judged by the bits for others.
        const int n = ::getgroups(0, nullptr);
        std::vector<gid_t> groups(n > 0 ? static_cast<size_t>(n) : 0);
        const int got = n > 0 ? ::getgroups(n, groups.data()) : 0;
        for (int i = 0; i < got && !member; ++i)
            member = groups[static_cast<size_t>(i)] == st.st_gid;
    }
    return (st.st_mode & (member ? S_IWGRP : S_IWOTH)) != 0;
}

// Climbs from the folder to the nearest one that exists, as that is where missing folders would be
// made. For "/home/u/new/sub" with just "/home/u" there, the rights of "/home/u" decide and the
// text says so. An empty result means no problem was found.
std::string FolderWriteProblem(const std::string& folder)
{
    fs::path at = fs::path(ToNativePath(folder)).lexically_normal();
    if (at.empty())
        at = ".";
    bool there = true;
    for (;;) {
        struct stat st;
        if (::stat(at.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return at.string() + " is a file, not a folder";
            if (!UserMayWrite(st))
                return there ? "the folder " + at.string() + " is not writable"
                             : "the folder " + at.string() + " in which it would be made is not writable";
            return {};
        }
        // A file on the way is found as the folder above is looked at.
        if (errno != ENOENT && errno != ENOTDIR)
            return at.string() + ": " + std::strerror(errno);
        there = false;
        // Nothing is left to climb to; the root's parent is the root again, and the loop would not
        // end.
        if (!at.has_relative_path())
            return {};
        at = at.parent_path();
    }
}

// On an early return the writer's destructor removes the temporary file, so a failed write leaves
// the old file as it was and no half-written one beside it.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error)
{
    SafeFileWriter w(path);
    CFileException e;
    if (!w.Open(&e)) {
        if (error)
            *error = e.Describe().str();
        return false;
    }
    try {
        w.File().Write(bytes.data(), static_cast<UINT>(bytes.size()));
        w.Commit();
    } catch (const CFileException& ex) {
        if (error)
            *error = ex.Describe().str();
        return false;
    }
    return true;
}

// Keeps two forms of the path: the native one for system calls and the one given for messages.
// m_finalPath must be set before m_shownPath moves the argument away, and the order of the
// declarations in the class decides that, not the order here.
SafeFileWriter::SafeFileWriter(std::string finalPath)
    : m_finalPath(ToNativePath(finalPath)), m_shownPath(std::move(finalPath))
{
}

// Removes a temporary file that was not put in place; after a commit there is nothing left to do.
SafeFileWriter::~SafeFileWriter()
{
    Discard();
}

namespace {

// Where a path finally leads: symbolic links followed one by one, a relative
// link read from the link's own folder. A missing last file is where a new
// file goes. 0, or the errno of the failure.
int ResolveLinks(const std::string& path, std::string& target)
{
    std::string p = path;
    // Follows up to 40 links and then gives ELOOP, so links that lead to each other do not hold
    // the save for ever.
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return errno;
            target = p;
            return 0;
        }
        if (!S_ISLNK(st.st_mode)) {
            target = p;
            return 0;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
        if (n < 0)
            return errno;
        // readlink neither ends the text with a zero nor tells that it was cut, so a completely
        // filled buffer is taken for a cut link.
        if (n == 0 || static_cast<size_t>(n) >= link.size())
            return n == 0 ? ENOENT : ENAMETOOLONG;
        link.resize(static_cast<size_t>(n));
        // "/a/l" with the link text "../b/f" becomes "/a/../b/f", which is then looked at in its
        // turn.
        p = link[0] == '/' ? link : (fs::path(p).parent_path() / link).string();
    }
    return ELOOP;
}

// A bare name such as "a.txt" has an empty parent path, which opendir and open would refuse; "."
// stands for the same folder.
std::string FolderOf(const std::string& path)
{
    const std::string folder = fs::path(path).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

// Temporary files of this target, ".<name>.<pid>.<8 hex digits>.part", that
// a process which no longer runs left behind. A process of another user
// (kill answers EPERM) may still be writing.
void RemoveAbandonedTemporaries(const std::string& target)
{
    std::string prefix = ".";
    prefix += fs::path(target).filename().string();
    prefix += '.';
    const size_t tail = std::strlen(kTempTail);
    DIR* dir = ::opendir(FolderOf(target).c_str());
    // Cleaning up is a courtesy: a folder that cannot be listed does not stop the save.
    if (!dir)
        return;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        // The length test makes sure that prefix and tail do not overlap and that something lies
        // between them.
        if (name.size() <= prefix.size() + tail || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - tail, tail, kTempTail) != 0)
            continue;
        const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - tail);
        const size_t dot = middle.find('.');
        // For "123.0000001f" the dot is at 3 and eight digits follow. At most nine digits before
        // the dot keep the process number within an int. The checks are strict because a match may
        // be deleted, and a user's own file could look similar.
        if (dot == 0 || dot == std::string::npos || dot > 9 || middle.size() - dot - 1 != 8 ||
            middle.find_first_not_of("0123456789") != dot ||
            middle.find_first_not_of("0123456789abcdef", dot + 1) != std::string::npos)
            continue;
        const long pid = std::strtol(middle.c_str(), nullptr, 10);
        // Signal 0 sends nothing and just asks whether the process exists. Only ESRCH proves that
        // it is gone. Our own number is passed over, since another thread may be saving the same
        // file right now.
        if (pid <= 0 || pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        (void)::unlinkat(::dirfd(dir), name.c_str(), 0);
    }
    ::closedir(dir);
}

// Gives the new file the owner and group of the one it replaces, as far as
// the process may: the superuser keeps both, a user a group of its own.
void KeepOwner(int fd, const struct stat& replaced)
{
    struct stat made;
    if (::fstat(fd, &made) != 0 || (made.st_uid == replaced.st_uid && made.st_gid == replaced.st_gid))
        return;
    // Tries owner and group together; if that is refused, the group alone, where -1 leaves the
    // owner unchanged. A second refusal is accepted, and the save goes on with the process's own
    // owner and group.
    if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid);
}

// A copy of the file at from under the new name to, for file systems that
// do not give a file a second name.
int CopyToNewFile(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    // O_EXCL gives EEXIST for a name already taken, which KeepReplaced answers by drawing another.
    // Until the copy is complete its owner alone can open it.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        return err;
    }
    int err = 0;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(in, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            err = n < 0 ? errno : 0;
            break;
        }
        // Goes on after a partial write. An interrupted one meets neither branch and is tried
        // again.
        for (ssize_t done = 0; done < n && !err;) {
            const ssize_t w = ::write(out, chunk + done, static_cast<size_t>(n - done));
            if (w < 0 && errno != EINTR)
                err = errno;
            else if (w > 0)
                done += w;
        }
        if (err)
            break;
    }
    struct stat st;
    if (!err && ::fstat(in, &st) == 0)
        (void)::fchmod(out, st.st_mode & 07777);
    ::close(in);
    // Some file systems report a failed write only at close, so its result counts, but it does not
    // hide an earlier error.
    if (::close(out) != 0 && !err)
        err = errno;
    // A partial copy must not be taken for the old content later on.
    if (err)
        ::unlink(to.c_str());
    return err;
}

} // namespace

namespace {

// Gives the file at from the name to, unless something takes that name
// already: 0, EEXIST, or the errno of another failure.
int RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // These errors say that the exclusive rename is not supported here. Others, EEXIST among them,
    // are the answer itself.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // A file system without the exclusive rename: a second name, taken
    // exclusively by link, then the first one goes.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
}

} // namespace

// Writes the content to a temporary file first and then gives it the first free name among
// nameOf(1) to nameOf(tries). If the first is taken and the second is free, the second is
// returned. An existing file is not replaced, and no name appears before its content is complete.
// On failure the result is empty and error has the text.
std::string WriteNewFile(const std::string& folder, const std::function<std::string(int)>& nameOf, int tries,
                         const std::string& bytes, std::string& error)
{
    const std::string first = (fs::path(ToNativePath(folder)) / nameOf(1)).string();
    auto fail = [&](int err) {
        error = CFileException::FromErrno(err, first.c_str()).DescribeCause().str();
        return std::string();
    };
    std::string temp;
    int fd = -1;
    // A taken name leads to another draw, up to 64 times; any other error would meet the next name
    // as well and ends the attempt.
    for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
        temp = tempNameSource.load()(first);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return fail(errno);
    }
    if (fd < 0)
        return fail(EEXIST);
    int err = 0;
    for (size_t done = 0; done < bytes.size() && !err;) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR)
            err = errno;
        else if (n > 0)
            done += static_cast<size_t>(n);
    }
    // Content and length go to the disk before the file gets its name, so that a crash does not
    // leave the name on an empty or partial file.
    if (!err && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        err = errno;
    if (::close(fd) != 0 && !err)
        err = errno;
    if (err) {
        ::unlink(temp.c_str());
        return fail(err);
    }
    for (int n = 1; n <= tries; ++n) {
        const std::string path = (fs::path(ToNativePath(folder)) / nameOf(n)).string();
        err = RenameNoReplace(temp, path);
        // Someone has this name, perhaps only since a moment ago. The test and the rename are one
        // step, so there is no gap in which a file could be overwritten.
        if (err == EEXIST)
            continue;
        if (err) {
            ::unlink(temp.c_str());
            return fail(err);
        }
        // The name lasts once the folder that holds it does.
        if (const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
            (void)::fsync(dir);
            ::close(dir);
        }
        return path;
    }
    ::unlink(temp.c_str());
    error = "every name for it is taken in " + folder;
    return std::string();
}

CFileException SafeFileWriter::Failure(int err) const
{
    return CFileException::FromErrno(err, m_shownPath.c_str());
}

// Prepares a new temporary beside the target and leaves the target itself alone until the commit.
// May be called again on the same writer. After a failure m_tempPath is empty, so Finish throws
// and Discard has nothing to remove.
bool SafeFileWriter::Open(CFileException* error)
{
    auto fail = [&](const CFileException& e) {
        if (error)
            *error = e;
        return false;
    };
    // A temporary from an earlier Open that was not committed goes first, while its name is still
    // known.
    Discard();
    m_tempPath.clear();
    m_keptPath.clear();
    m_finished = false;
    m_inPlace = false;
    // A rename onto a symbolic link would replace the link. With the target resolved, the link
    // stays and the file it leads to is replaced.
    if (const int err = ResolveLinks(m_finalPath, m_targetPath))
        return fail(Failure(err));
    struct stat st;
    bool replacing = false;
    if (::stat(m_targetPath.c_str(), &st) == 0) {
        // A folder in the way is left to the rename, which refuses it.
        if (!S_ISDIR(st.st_mode)) {
            // A rename asks for rights on the folder and not on the file, so without this test a
            // write-protected file would be replaced without a word.
            if (!UserMayWrite(st))
                return fail(Failure(EACCES));
            replacing = true;
        }
    } else if (errno != ENOENT) {
        return fail(Failure(errno));
    }
    RemoveAbandonedTemporaries(m_targetPath);
    // A name already taken, by a file or a planted link, is never opened:
    // draw another.
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::string temp = tempNameSource.load()(m_targetPath);
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return fail(Failure(errno));
        }
        // Created with what the umask allows; a replaced file's owner and
        // mode stay (the owner first: a change of owner clears set-id bits).
        if (replacing) {
            KeepOwner(fd, st);
            (void)::fchmod(fd, st.st_mode & 07777);
        }
        // From here on the temporary belongs to this writer: a path together with m_committed
        // false is what Discard goes by. The file carries the shown path, so that a failed write
        // names the file the user knows and not the temporary one.
        m_tempPath = std::move(temp);
        m_file.m_fd = fd;
        m_file.m_path = m_shownPath.c_str();
        m_committed = false;
        return true;
    }
    CFileException taken = Failure(EEXIST);
    taken.m_strDetail = "no temporary file can be made beside it: every name tried is taken by another file";
    return fail(taken);
}

// Does all that can fail before the rename, so that CommitAll can finish every file before it
// touches the first target. A second call returns at once. Without an open temporary, or after a
// commit or Discard, it throws.
void SafeFileWriter::Finish()
{
    if (m_tempPath.empty() || m_committed)
        throw CFileException(CFileException::genericException, -1, m_shownPath.c_str());
    if (m_finished)
        return;
    // The content must be on the disk before the rename: a crash could otherwise leave the new
    // name on data that was not written, with the old file gone.
    m_file.Flush();
    // Taken between the flush and the close, as it needs the descriptor. The content is not at
    // hand here, so Written fills in the hash.
    m_written = FileIdentity::OfOpenFile(m_file.m_fd, m_targetPath, {});
    m_file.Close();
    m_finished = true;
}

// The hash is computed from the bytes passed in, which must be the ones that were written; nothing
// here compares them with the file.
FileIdentity SafeFileWriter::Written(std::string_view bytes) const
{
    if (!m_committed || !m_written.IsKnown())
        return FileIdentity();
    FileIdentity id = m_written;
    id.m_hash = HashBytes(bytes);
    return id;
}

void SafeFileWriter::SyncFolder()
{
    // The rename is only lasting once the folder that holds it is.
    const int fd = ::open(FolderOf(m_targetPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder may allow new files and yet not be readable. The save then stands without this
    // sync.
    if (fd < 0)
        return;
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    if (rc != 0 && err != EINVAL && err != EROFS)
        throw Failure(err);
}

// The kept name has the form of a temporary, so if the process dies before dropping it, a later
// save of the same target clears it away.
void SafeFileWriter::KeepReplaced()
{
    // A second name for the replaced file; a copy where the file system has
    // no second names.
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::string kept = tempNameSource.load()(m_targetPath);
        int err = ::link(m_targetPath.c_str(), kept.c_str()) == 0 ? 0 : errno;
        // The file system, or the file's count of links, does not allow a second name, so the
        // content is copied instead.
        if (err == EPERM || err == EMLINK || err == ENOTSUP || err == ENOSYS)
            err = CopyToNewFile(m_targetPath, kept);
        if (err == EEXIST)
            continue;
        if (err)
            throw Failure(err);
        m_keptPath = std::move(kept);
        return;
    }
    throw Failure(EEXIST);
}

// Undoes PutInPlace. A kept file goes back over the new one; if nothing was there before, the new
// file is removed. A file replaced without being kept cannot come back, so nothing is done then.
void SafeFileWriter::PutBackReplaced()
{
    if (!m_inPlace)
        return;
    if (!m_keptPath.empty()) {
        // Should this rename fail too, the kept file stays where it is: it
        // holds the only copy of the old content.
        (void)::rename(m_keptPath.c_str(), m_targetPath.c_str());
        // Forgotten even if the rename failed, because DropReplaced runs next and would delete the
        // file this name stands for.
        m_keptPath.clear();
    } else if (!m_replacedSomething) {
        ::unlink(m_targetPath.c_str());
    }
    // An error is already being reported when this runs, and a failed sync must not take its
    // place.
    try {
        SyncFolder();
    } catch (const CFileException&) {
    }
}

// Must come after PutBackReplaced in a rollback, as it deletes the old content for good.
void SafeFileWriter::DropReplaced()
{
    if (!m_keptPath.empty())
        ::unlink(m_keptPath.c_str());
    m_keptPath.clear();
}

// Needs Finish first, so that the temporary is complete and closed. With keepReplaced the old file
// stays under a second name until DropReplaced, which makes a rollback possible.
void SafeFileWriter::PutInPlace(bool keepReplaced)
{
    struct stat before;
    m_replacedSomething = ::lstat(m_targetPath.c_str(), &before) == 0 && !S_ISDIR(before.st_mode);
    // Counted before KeepReplaced adds a name of its own: a link count of 3 means two other names.
    m_otherNames = m_replacedSomething && before.st_nlink > 1 ? static_cast<unsigned long>(before.st_nlink - 1) : 0;
    if (keepReplaced && m_replacedSomething) {
        try {
            KeepReplaced();
        } catch (const CFileException&) {
            // Nothing has been renamed yet, so removing the temporary restores the state from
            // before the save.
            Discard();
            throw;
        }
    }
    // The rename is one step: whoever opens the path gets the old file or the new one whole.
    if (std::rename(m_tempPath.c_str(), m_targetPath.c_str()) != 0) {
        const int err = errno;
        // Has to run while m_committed is still false, or the temporary would stay behind.
        Discard();
        DropReplaced();
        throw Failure(err);
    }
    // The temporary's name is gone, so Discard has to leave it alone from now on.
    m_committed = true;
    m_inPlace = true;
    try {
        SyncFolder();
    } catch (const CFileException&) {
        // With a kept file the old state is restored before the error goes on. Without one the new
        // file stays in place, and the caller still hears that its name may not outlast a crash.
        if (keepReplaced) {
            PutBackReplaced();
            DropReplaced();
        }
        throw;
    }
}

void SafeFileWriter::TellOtherNames()
{
    // The rename gives the path a new file; a hard link elsewhere still
    // names the old one. Said once, by the save that parts them.
    if (m_otherNames == 0)
        return;
    CString text;
    if (m_otherNames == 1)
        text.Format("%s was saved as a new file. Its other name (hard link) keeps the content from before this save.",
                    m_shownPath.c_str());
    else
        text.Format("%s was saved as a new file. Its %lu other names (hard links) keep the content from before this "
                    "save.",
                    m_shownPath.c_str(), m_otherNames);
    // Cleared before the box is shown, so that another call does not tell it twice.
    m_otherNames = 0;
    AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
}

// A single rename needs no rollback, so the replaced file is not kept.
void SafeFileWriter::Commit()
{
    Finish();
    PutInPlace(false);
    TellOtherNames();
}

// Replaces several files together: all are finished first, then renamed one after another, and a
// failure puts back those already in place. Between the first rename and the last, others can see
// a mixture of new and old files.
void SafeFileWriter::CommitAll(const std::vector<SafeFileWriter*>& writers)
{
    // Everything that can fail before a rename comes first.
    for (SafeFileWriter* w : writers)
        w->Finish();
    // Counts the files in place. The writer that throws has cleaned up after itself, so if the
    // third of three fails this is 2 and the undoing takes number 1 and then 0.
    size_t placed = 0;
    try {
        for (; placed < writers.size(); ++placed)
            writers[placed]->PutInPlace(true);
    } catch (const CFileException&) {
        // Backwards, so that if two writers share a target, the oldest content is the one put back
        // last.
        for (size_t i = placed; i-- > 0;)
            writers[i]->PutBackReplaced();
        for (SafeFileWriter* w : writers)
            w->DropReplaced();
        throw;
    }
    // The old files go only when all new ones stand; up to here each could still be brought back.
    for (SafeFileWriter* w : writers)
        w->DropReplaced();
    // Told at the very end, so that no message speaks of a save that is then undone.
    for (SafeFileWriter* w : writers)
        w->TellOtherNames();
}

// Closes and deletes the temporary file and leaves the target untouched. Does nothing before a
// successful Open, after a commit or when called again.
void SafeFileWriter::Discard()
{
    if (m_committed || m_tempPath.empty())
        return;
    m_file.Abort();
    ::unlink(m_tempPath.c_str());
    // Marks the writer as settled, though nothing was put in place: a second Discard does nothing
    // and Finish throws until the next Open.
    m_committed = true;
}

} // namespace platform

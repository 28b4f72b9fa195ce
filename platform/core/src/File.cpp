#include "platform/File.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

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

CFileException CFileException::FromErrno(int err, const char* fileName)
{
    return CFileException(OsErrorToException(err), err, fileName);
}

CString CFileException::DescribeCause() const
{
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
    CString s((m_cause >= 0 && m_cause <= endOfFile) ? names[m_cause] : "file error");
    if (m_lOsError > 0)
        s.AppendFormat(" (%s)", std::strerror(m_lOsError));
    return s;
}

CString CFileException::Describe() const
{
    if (m_strFileName.IsEmpty())
        return DescribeCause();
    CString s;
    s.Format("%s: %s", m_strFileName.GetString(), DescribeCause().GetString());
    return s;
}

CFile::CFile(const char* name, UINT flags)
{
    CFileException e;
    if (!Open(name, flags, &e))
        throw e;
}

CFile::~CFile()
{
    if (fd_ != hFileNull)
        ::close(fd_);
}

BOOL CFile::Open(const char* name, UINT flags, CFileException* error)
{
    int oflags = O_CLOEXEC;
    switch (flags & 3) {
    case modeRead: oflags |= O_RDONLY; break;
    case modeWrite: oflags |= O_WRONLY; break;
    case modeReadWrite: oflags |= O_RDWR; break;
    default: return FALSE;
    }
    if (flags & modeCreate)
        oflags |= (flags & modeNoTruncate) ? O_CREAT : (O_CREAT | O_TRUNC);
    std::string path = platform::ToNativePath(name ? name : "");
    int fd = ::open(path.c_str(), oflags, 0666);
    if (fd < 0) {
        if (error)
            *error = CFileException::FromErrno(errno, name);
        return FALSE;
    }
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        if (error)
            *error = CFileException(CFileException::accessDenied, EISDIR, name);
        return FALSE;
    }
    fd_ = fd;
    path_ = name;
    return TRUE;
}

UINT CFile::Read(void* buf, UINT count)
{
    size_t done = 0;
    char* p = static_cast<char*>(buf);
    while (done < count) {
        ssize_t n = ::read(fd_, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw CFileException::FromErrno(errno, path_);
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<UINT>(done);
}

void CFile::Write(const void* buf, UINT count)
{
    size_t done = 0;
    const char* p = static_cast<const char*>(buf);
    while (done < count) {
        ssize_t n = ::write(fd_, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw CFileException::FromErrno(errno, path_);
        }
        if (n == 0)
            throw CFileException(CFileException::diskFull, -1, path_);
        done += static_cast<size_t>(n);
    }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (r < 0)
        throw CFileException::FromErrno(errno, path_);
    return static_cast<ULONGLONG>(r);
}

ULONGLONG CFile::GetLength() const
{
    struct stat st;
    if (::fstat(fd_, &st) != 0)
        throw CFileException::FromErrno(errno, path_);
    return static_cast<ULONGLONG>(st.st_size);
}

ULONGLONG CFile::GetPosition() const
{
    off_t r = ::lseek(fd_, 0, SEEK_CUR);
    if (r < 0)
        throw CFileException::FromErrno(errno, path_);
    return static_cast<ULONGLONG>(r);
}

void CFile::SetLength(ULONGLONG length)
{
    if (::ftruncate(fd_, static_cast<off_t>(length)) != 0)
        throw CFileException::FromErrno(errno, path_);
}

void CFile::Flush()
{
    if (fd_ != hFileNull && ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
        throw CFileException::FromErrno(errno, path_);
}

void CFile::Close()
{
    int fd = fd_;
    fd_ = hFileNull;
    if (fd != hFileNull && ::close(fd) != 0)
        throw CFileException::FromErrno(errno, path_);
    path_.Empty();
}

void CFile::Abort()
{
    if (fd_ != hFileNull)
        ::close(fd_);
    fd_ = hFileNull;
    path_.Empty();
}

CString CFile::GetFileName() const
{
    int slash = path_.ReverseFind('/');
    return slash < 0 ? path_ : path_.Mid(slash + 1);
}

BOOL CFile::GetStatus(const char* path, CFileStatus& status)
{
    struct stat st;
    std::string p = platform::ToNativePath(path ? path : "");
    if (::stat(p.c_str(), &st) != 0)
        return FALSE;
    status.m_mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    status.m_size = static_cast<ULONGLONG>(st.st_size);
    status.m_isDirectory = S_ISDIR(st.st_mode);
    status.m_szFullName = path;
    return TRUE;
}

void CFile::Rename(const char* oldName, const char* newName)
{
    if (std::rename(platform::ToNativePath(oldName).c_str(), platform::ToNativePath(newName).c_str()) != 0)
        throw CFileException::FromErrno(errno, oldName);
}

void CFile::Remove(const char* name)
{
    if (::unlink(platform::ToNativePath(name).c_str()) != 0)
        throw CFileException::FromErrno(errno, name);
}

bool CStdioFile::Fill()
{
    if (pos_ > 0) {
        buf_.erase(0, pos_);
        pos_ = 0;
    }
    char chunk[65536];
    UINT n = CFile::Read(chunk, sizeof chunk);
    buf_.append(chunk, n);
    return n > 0;
}

BOOL CStdioFile::ReadString(CString& line)
{
    for (;;) {
        size_t lf = buf_.find('\n', pos_);
        if (lf != std::string::npos) {
            size_t end = lf;
            if (end > pos_ && buf_[end - 1] == '\r')
                --end;
            line = CString(buf_.substr(pos_, end - pos_));
            pos_ = lf + 1;
            return TRUE;
        }
        if (!Fill()) {
            if (pos_ >= buf_.size())
                return FALSE;
            size_t end = buf_.size();
            if (buf_[end - 1] == '\r')
                --end;
            line = CString(buf_.substr(pos_, end - pos_));
            pos_ = buf_.size();
            return TRUE;
        }
    }
}

void CStdioFile::WriteString(const char* text)
{
    if (text)
        CFile::Write(text, static_cast<UINT>(std::strlen(text)));
}

UINT CStdioFile::Read(void* buf, UINT count)
{
    size_t have = buf_.size() - pos_;
    size_t take = have < count ? have : count;
    std::memcpy(buf, buf_.data() + pos_, take);
    pos_ += take;
    if (take < count)
        take += CFile::Read(static_cast<char*>(buf) + take, static_cast<UINT>(count - take));
    return static_cast<UINT>(take);
}

ULONGLONG CStdioFile::Seek(LONGLONG offset, UINT from)
{
    if (from == current)
        offset -= static_cast<LONGLONG>(buf_.size() - pos_);
    buf_.clear();
    pos_ = 0;
    return CFile::Seek(offset, from);
}

ULONGLONG CStdioFile::GetPosition() const
{
    return CFile::GetPosition() - (buf_.size() - pos_);
}

void CStdioFile::Close()
{
    buf_.clear();
    pos_ = 0;
    CFile::Close();
}

namespace platform {

std::string ToNativePath(const std::string& stored)
{
    std::string p = stored;
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return p;
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    CFile f;
    if (!f.Open(path.c_str(), CFile::modeRead))
        return false;
    try {
        bytes.clear();
        char chunk[65536];
        UINT n;
        while ((n = f.Read(chunk, sizeof chunk)) > 0)
            bytes.append(chunk, n);
    } catch (const CFileException&) {
        return false;
    }
    return true;
}

static std::string MakeTempName(const std::string& finalPath)
{
    // Several threads save files at once (the batch worker and the windows).
    static std::mutex lock;
    static std::mt19937_64 gen {std::random_device {}()};
    unsigned long long draw;
    {
        std::lock_guard<std::mutex> g(lock);
        draw = gen() & 0xffffffffULL;
    }
    fs::path p(finalPath);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%d.%08llx.part", static_cast<int>(::getpid()), draw);
    std::string name = ".";
    name += p.filename().string();
    name += suffix;
    return (p.parent_path() / name).string();
}

static std::atomic<SafeFileWriter::TempNameSource> tempNameSource {MakeTempName};

SafeFileWriter::TempNameSource SafeFileWriter::SetTempNameSource(TempNameSource source)
{
    return tempNameSource.exchange(source ? source : MakeTempName);
}

// Whether the permission bits let this user write the file. Checked by
// the bits rather than access(): the superuser, to whom access() says yes,
// still keeps off a file nobody may write.
static bool UserMayWrite(const struct stat& st)
{
    const uid_t uid = ::geteuid();
    if (uid == 0)
        return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    if (uid == st.st_uid)
        return (st.st_mode & S_IWUSR) != 0;
    bool member = ::getegid() == st.st_gid;
    if (!member) {
        const int n = ::getgroups(0, nullptr);
        std::vector<gid_t> groups(n > 0 ? static_cast<size_t>(n) : 0);
        const int got = n > 0 ? ::getgroups(n, groups.data()) : 0;
        for (int i = 0; i < got && !member; ++i)
            member = groups[static_cast<size_t>(i)] == st.st_gid;
    }
    return (st.st_mode & (member ? S_IWGRP : S_IWOTH)) != 0;
}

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

SafeFileWriter::SafeFileWriter(std::string finalPath)
    : finalPath_(ToNativePath(finalPath)), shownPath_(std::move(finalPath))
{
}

SafeFileWriter::~SafeFileWriter()
{
    Discard();
}

bool SafeFileWriter::Open(CFileException* error)
{
    auto fail = [&](int err) {
        if (error)
            *error = CFileException::FromErrno(err, shownPath_.c_str());
        return false;
    };
    Discard();
    tempPath_.clear();
    struct stat st;
    bool replacing = false;
    if (::stat(finalPath_.c_str(), &st) == 0) {
        // A folder in the way is left to the rename, which refuses it.
        if (!S_ISDIR(st.st_mode)) {
            if (!UserMayWrite(st))
                return fail(EACCES);
            replacing = true;
        }
    } else if (errno != ENOENT) {
        return fail(errno);
    }
    // A name already taken, by a file or a planted link, is never opened:
    // draw another.
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::string temp = tempNameSource.load()(finalPath_);
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return fail(errno);
        }
        // Created with what the umask allows; a replaced file's mode stays.
        if (replacing)
            (void)::fchmod(fd, st.st_mode & 07777);
        tempPath_ = std::move(temp);
        file_.fd_ = fd;
        file_.path_ = shownPath_.c_str();
        committed_ = false;
        return true;
    }
    return fail(EEXIST);
}

void SafeFileWriter::Commit()
{
    if (tempPath_.empty() || committed_)
        throw CFileException(CFileException::genericException, -1, shownPath_.c_str());
    file_.Flush();
    file_.Close();
    if (std::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
        int err = errno;
        ::unlink(tempPath_.c_str());
        committed_ = true;
        throw CFileException::FromErrno(err, shownPath_.c_str());
    }
    committed_ = true;
}

void SafeFileWriter::Discard()
{
    if (committed_ || tempPath_.empty())
        return;
    file_.Abort();
    ::unlink(tempPath_.c_str());
    committed_ = true;
}

} // namespace platform

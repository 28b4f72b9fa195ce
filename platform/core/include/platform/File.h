#pragma once
// Files with the shape the suite's code expects: open-mode flags, 64-bit
// positions, and exceptions that carry a cause mapped from errno.
#include "platform/CString.h"
#include "platform/FileIdentity.h"
#include "platform/Types.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#pragma GCC visibility push(default)

class CFileException {
public:
    enum Cause {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14
    };

    CFileException(int cause = none, LONG osError = -1, const char* fileName = nullptr)
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName)
    {
    }

    static int OsErrorToException(LONG osError);
    static CFileException FromErrno(int err, const char* fileName = nullptr);
    // A text naming the cause and the file, for reports.
    CString Describe() const;
    // The cause alone ("disk full (No space left on device)"), or the
    // detail when one was given.
    CString DescribeCause() const;

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
    // What happened, in words, where the cause alone would mislead.
    CString m_strDetail;
};

// What a file's status query gives: size, modification time to the
// nanosecond, whether it is a folder.
struct CFileStatus {
    std::int64_t m_mtimeNs = 0;
    ULONGLONG m_size = 0;
    bool m_isDirectory = false;
    CString m_szFullName;
    bool operator==(const CFileStatus&) const = default;
};

namespace platform {
class SafeFileWriter;
}

class CFile {
    friend class platform::SafeFileWriter;

public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };
    static constexpr int hFileNull = -1;

    CFile() = default;
    CFile(const char* name, UINT flags); // throws CFileException on failure
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    virtual BOOL Open(const char* name, UINT flags, CFileException* error = nullptr);
    virtual UINT Read(void* buf, UINT count);
    virtual void Write(const void* buf, UINT count);
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetLength() const;
    virtual ULONGLONG GetPosition() const;
    virtual void SetLength(ULONGLONG length);
    virtual void Flush();
    virtual void Close();
    virtual void Abort();
    bool IsOpen() const { return m_fd != hFileNull; }

    CString GetFilePath() const { return m_path; }
    CString GetFileName() const; // the last component
    int GetHandle() const { return m_fd; }

    // FALSE when the path does not exist.
    static BOOL GetStatus(const char* path, CFileStatus& status);
    static void Rename(const char* oldName, const char* newName);
    static void Remove(const char* name);

protected:
    int m_fd = hFileNull;
    CString m_path;
};

// A text file: lines end in LF or CR LF on reading; LF is written.
class CStdioFile : public CFile {
public:
    CStdioFile() = default;
    CStdioFile(const char* name, UINT flags) : CFile(name, flags) { }

    // Reads the next line without its line end. FALSE at end of file.
    BOOL ReadString(CString& line);
    void WriteString(const char* text);
    UINT Read(void* buf, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override;
    void Close() override;

private:
    bool Fill();
    std::string m_buf;
    size_t m_pos = 0;
};

// MFC-style archive over a file, for the binary documents.
class CArchive {
public:
    enum Mode { store = 0, load = 1 };
    CArchive(CFile* file, UINT mode) : m_file(file), m_mode(mode) { }
    bool IsLoading() const { return (m_mode & load) != 0; }
    bool IsStoring() const { return (m_mode & load) == 0; }
    CFile* GetFile() const { return m_file; }
    UINT Read(void* buf, UINT count) { return m_file->Read(buf, count); }
    void Write(const void* buf, UINT count) { m_file->Write(buf, count); }
    void Flush() { m_file->Flush(); }
    void Close() { Flush(); }

private:
    CFile* m_file;
    UINT m_mode;
};

namespace platform {

// Converts a stored path (which may use '\') to one that opens here. A
// backslash is also a character of a name on this system: the path as given
// holds when it is there; a backslash separates when the path it makes is
// there, or, for one still to be made, leads farther into existing folders.
std::string ToNativePath(const std::string& stored);

// Writes a whole file through a temporary file in the same folder and a
// rename, so a failure never leaves a half-written file under the name.
// Returns false (and leaves the old file) on any failure.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error = nullptr);

// Writes bytes, readable by the user alone, to a new file in folder under
// the first of nameOf(1), nameOf(2) ... nameOf(tries) that no entry of the
// folder takes at the moment the whole file is put there: never over a file
// made meanwhile, and never half written under its name. Answers the path,
// or empty with why in error (the folder's first failure: "disk full
// (No space left on device)", or that every name is taken).
std::string WriteNewFile(const std::string& folder, const std::function<std::string(int)>& nameOf, int tries,
                         const std::string& bytes, std::string& error);

// The most a reader takes from one file of its format: a larger file is
// refused by its size before any of it is read. kind names the format as a
// sentence does ("a condition template").
struct ReadLimit {
    std::uint64_t bytes;
    const char* kind;
};
// For readers whose format sets no bound of its own.
inline constexpr ReadLimit kAnyFileLimit {std::uint64_t(1) << 30, "a file of this kind"};
// Settings, profile and template files, language resources, the registry
// store: a few thousand short lines. The largest the suite ships is some
// 40 KB.
inline constexpr ReadLimit kSettingsFileLimit {std::uint64_t(1) << 20, "a settings file"};

// The one way a user's file is opened for reading: only a regular file
// opens. A FIFO, a device, a socket or a folder is refused at once, never
// waited on or read ("it is a FIFO (named pipe), not a regular file"), and
// so is a file larger than limit. Returns a blocking, close-on-exec
// descriptor, or -1 with error (when given) naming the file and the cause.
int OpenFileForReading(const std::string& path, CFileException* error = nullptr,
                       const ReadLimit& limit = kAnyFileLimit);
// The open under the suite's file classes: open(2)'s access and creation
// flags, the same refusals, no size bound.
int OpenRegularFile(const std::string& path, int flags, CFileException* error = nullptr);
// The same as a stdio stream for the line readers; null on failure.
std::FILE* OpenStreamForReading(const std::string& path, CFileException* error = nullptr,
                                const ReadLimit& limit = kAnyFileLimit);

// Reads a whole file through OpenFileForReading, never more than the
// limit (a file that grows past it while read is refused too); false with
// error (when given) naming the file and the cause. identity, when given,
// is set to that of the file read, taken from the descriptor it was read
// through.
bool ReadWholeFile(const std::string& path, std::string& bytes, const ReadLimit& limit = kAnyFileLimit,
                   CFileException* error = nullptr, FileIdentity* identity = nullptr);

// A reader's look at the head of an open file before it reads the rest:
// the file's size and its bytes at any offset, read where they lie.
class FileHead {
public:
    FileHead(int fd, std::uint64_t size, std::string name) : m_fd(fd), m_size(size), m_name(std::move(name)) { }
    // The head of a file's image in memory (for the fuzz targets and tests
    // of the judges); the image must outlive the head.
    FileHead(std::string_view image, std::string name)
        : m_fd(-1), m_size(image.size()), m_name(std::move(name)), m_image(image)
    {
    }
    std::uint64_t Size() const { return m_size; }
    const std::string& Name() const { return m_name; }
    // At most n bytes from offset, fewer where the file ends; throws
    // CFileException when the read fails.
    std::string Bytes(std::uint64_t offset, std::size_t n) const;

private:
    int m_fd;
    std::uint64_t m_size;
    std::string m_name;
    std::string_view m_image;
};

// What a reader decides from a file's head: the most bytes a file with
// that head holds, or why the file is none of its kind (as a refusal says
// it: "it is not an engine input (...)").
struct HeadVerdict {
    std::uint64_t bytes = 0;
    std::string refusal;
    static HeadVerdict Holds(std::uint64_t bytes) { return {bytes, {}}; }
    static HeadVerdict Refuse(std::string why) { return {0, std::move(why)}; }
};
using HeadJudge = std::function<HeadVerdict(const FileHead&)>;

// Reads a whole file judged by its head first: judge looks at the head
// and says how many bytes the file holds; a file the judge refuses, or one
// longer than its head says ("it is 4 GB long, but its head says it holds
// at most 12 KB"), is refused before anything more is read. Never reads
// more than the verdict nor than limit. False with error (when given)
// naming the file and the cause. identity, when given, is set to that of
// the file read, taken from the descriptor it was read through.
bool ReadFileByHead(const std::string& path, std::string& bytes, const HeadJudge& judge,
                    const ReadLimit& limit = kAnyFileLimit, CFileException* error = nullptr,
                    FileIdentity* identity = nullptr);

// A stream judged by its head first, as ReadFileByHead judges a file; the
// judge's bound is the reader's to keep.
std::FILE* OpenStreamForReading(const std::string& path, CFileException* error, const ReadLimit& limit,
                                const HeadJudge& judge);

// Why a head is no text of the suite's text files ("it is not a text file:
// byte 1 is a zero byte"); empty when it may be one.
std::string TextHeadProblem(std::string_view head);
// Judges a text file by its first 4 KB alone: no zero byte, within limit.
HeadVerdict JudgeTextHead(const FileHead& head, const ReadLimit& limit);

// A size as people read it: "812 bytes", "16 MB", "2.5 GB".
std::string SizeText(std::uint64_t bytes);

// Why a file cannot be opened for reading, as a message says it ("it does
// not exist", "it is a folder, not a file", "its links form a loop", "it is
// a FIFO (named pipe), not a regular file", or the system's cause); empty
// when it can be. missing, when given, is set when nothing is there at all.
std::string FileProblem(const std::string& path, bool* missing = nullptr);

// Why files cannot be made in folder, as a message says it ("the folder
// /home/u is not writable", "/home/u/x is a file, not a folder"); a folder
// not there yet is judged by the nearest one above it that is, in which it
// would be made. Judged by the permission bits, as the replacing writer
// judges a file. Empty when the folder is there or can be made.
std::string FolderWriteProblem(const std::string& folder);

// A file written under a temporary name and put in place by Commit():
// the one way the suite replaces a file. The temporary file is created
// exclusively beside the file it replaces, never through a link; it keeps
// the mode and, where the process may, the owner and group of that file,
// and a new file gets what the umask allows. A path that is a symbolic
// link (or a chain of them) replaces the file the links lead to, in that
// file's folder, and the links stay. A target the user may not write is
// refused, as editors do. Errors name the target as given, never the
// temporary file. Temporary files that a process which no longer runs left
// beside the same target are removed when it is opened.
// Destroyed without Commit() it removes the temporary file.
class SafeFileWriter {
public:
    explicit SafeFileWriter(std::string finalPath);
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Opens the temporary file; false when the target may not be replaced
    // or the file cannot be created.
    bool Open(CFileException* error = nullptr);
    CFile& File() { return m_file; }
    const std::string& TempPath() const { return m_tempPath; }
    // The file that is replaced: the path given, or where its links lead.
    const std::string& TargetPath() const { return m_targetPath; }
    // Flushes, closes, renames over the target and syncs its folder.
    // Throws CFileException. A target with other names (hard links) gets a
    // new file, and one message says that those names keep the old content.
    void Commit();
    // After Commit: the identity of the file put in place, which holds
    // bytes, from the descriptor they were written through (not from
    // whatever the name leads to by now). Unknown before.
    FileIdentity Written(std::string_view bytes) const;
    void Discard();

    // Puts the files of all writers in place, or none: every file is
    // flushed first, and each replaced file is kept until all are in place
    // and put back when one fails. Throws the failing writer's exception.
    static void CommitAll(const std::vector<SafeFileWriter*>& writers);

    // How temporary names are drawn; tests replace it to plant files in
    // the way. Null restores the default. Returns the earlier source.
    using TempNameSource = std::string (*)(const std::string& finalPath);
    static TempNameSource SetTempNameSource(TempNameSource source);

private:
    void Finish();
    void PutInPlace(bool keepReplaced);
    void KeepReplaced();
    void PutBackReplaced();
    void DropReplaced();
    void SyncFolder();
    void TellOtherNames();
    CFileException Failure(int err) const;

    std::string m_finalPath;
    std::string m_shownPath;
    std::string m_targetPath;
    std::string m_tempPath;
    std::string m_keptPath; // the replaced file, while CommitAll may put it back
    CFile m_file;
    FileIdentity m_written; // what was written, without its content's hash
    bool m_committed = false;
    bool m_finished = false;
    bool m_inPlace = false;
    bool m_replacedSomething = false;
    unsigned long m_otherNames = 0;
};

} // namespace platform

#pragma GCC visibility pop

#pragma once
// A file with 64-bit positions in the shape of CFile: open-mode flags,
// CFileException on failure. The handle is a file descriptor. Share modes
// are accepted and not enforced; range locks are advisory (fcntl, per
// open file, so two objects on one file exclude each other too).
#include <cstddef>
#include <cstdint>

#include "platform/CObject.h"
#include "platform/CString.h"
#include "platform/File.h"
#include "platform/Types.h"

#pragma GCC visibility push(default)

struct SECURITY_ATTRIBUTES;

namespace velt::base {

using HANDLE = int;

// Reads n bytes at offset `at` of the open file fd without moving its
// position; false on an error or when the file ends first.
bool ReadFileAt(HANDLE fd, void* dst, std::size_t n, std::int64_t at);

class CFile64 : public CObject {
public:
    static inline const CRuntimeClass classCFile64 {"CFile64", &CObject::classCObject};
    const CRuntimeClass* GetRuntimeClass() const override { return &classCFile64; }

    enum SeekPosition { begin = 0, current = 1, end = 2 };
    static constexpr HANDLE hFileNull = -1;

    // The operating-system open request the mode flags map onto.
    static constexpr DWORD genericRead = 0x80000000u, genericWrite = 0x40000000u;
    static constexpr DWORD fileShareRead = 1, fileShareWrite = 2;
    static constexpr DWORD createNew = 1, createAlways = 2, openExisting = 3, openAlways = 4, truncateExisting = 5;
    static constexpr DWORD fileAttributeNormal = 0x80;
    static constexpr DWORD fileTypeUnknown = 0, fileTypeDisk = 1, fileTypeChar = 2, fileTypePipe = 3;

    CFile64();
    CFile64(HANDLE h, BOOL closeOnDelete);
    virtual ~CFile64();
    CFile64(const CFile64&) = delete;
    CFile64& operator=(const CFile64&) = delete;

    // CFile mode flags. 0 (e untouched) when the access bits are 3.
    BOOL Open(const char* name, UINT flags, CFileException* e = nullptr);
    BOOL Open(const char* name, DWORD access, DWORD share, DWORD disposition, CFileException* e,
              SECURITY_ATTRIBUTES* sa, DWORD flagsAndAttributes, HANDLE templateFile);
    // How mode flags map onto access, share and disposition; false for
    // access bits 3.
    static bool MapOpenFlags(UINT flags, DWORD& access, DWORD& share, DWORD& disposition);

    DWORD Read(void* buf, DWORD n);
    void Write(const void* buf, DWORD n);
    // forward 0 moves back from the current position or the end.
    ULONGLONG Seek(ULONGLONG offset, SeekPosition from, int forward = 1);
    void SeekToBegin() { Seek(0, begin, 1); }
    ULONGLONG SeekToEnd() { return Seek(0, end, 0); }
    ULONGLONG GetLength() const;
    ULONGLONG GetPosition() const;
    void SetLength(const ULONGLONG& n);
    void LockRange(const ULONGLONG& pos, const ULONGLONG& count);
    void UnlockRange(const ULONGLONG& pos, const ULONGLONG& count);
    void Flush();
    void Close();
    void Abort();
    void Attach(HANDLE h, BOOL closeOnDelete);
    void Detach();
    // A new object on a duplicate of the handle; the caller deletes it.
    CFile64* Duplicate() const;
    DWORD GetFileType() const;

    CString GetFileName() const { return m_fileName; }
    void SetFileName(const char* name) { m_fileName = name; }
    operator HANDLE() const { return m_handle; }
    BOOL IsOpen() const { return m_handle != hFileNull; }
    BOOL IsClosed() const { return m_handle == hFileNull; }

    static ULONGLONG MakeUnsignedInt64(DWORD high, DWORD low);
    static void SplitUnsignedInt64(const ULONGLONG& v, DWORD& high, DWORD& low);

private:
    void Lock(const ULONGLONG& pos, const ULONGLONG& count, bool lock);

    HANDLE m_handle = hFileNull;
    BOOL m_closeOnDelete = FALSE;
    CString m_fileName;
};

} // namespace velt::base

#pragma GCC visibility pop

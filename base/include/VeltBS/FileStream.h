#pragma once
// The one reader and writer of the suite's text formats: reads a line at a
// time into a buffer of fixed length and pulls typed tokens out of it with
// >>, writes printf-style lines, over four kinds of source. End of data, an
// unreadable token and a failed write throw FsException (1, 1 and 2).
// Lines may end in LF or CR LF; a lone Ctrl-Z as the last line is the end
// of the data. Numbers are read and written in the C locale.
#include "VeltBS/FsException.h"

#include <cstddef>
#include <cstdio>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

class CArchive;
class CFile;

namespace velt::base {

// The clipboard line buffer: each line is one length byte (signed, so at
// most 127 characters) and its characters, without line end or NUL.
// Reading at or past size throws FsException(1); a line that does not fit
// into the size left throws FsException(2).
struct MdlCbStr {
    int offset = 0; // position of the next line
    char* base = nullptr; // start of the buffer (not owned)
    int size = 0; // bytes available at base
};

class FileStream {
public:
    enum Kind { kindFile = 0, kindStream = 1, kindArchive = 2, kindClipboard = 3 };

    // An atom name field: four characters as they stand, and a NUL.
    struct AtomType {
        char name[5] = {};
        operator char*() { return name; }
        operator const char*() const { return name; }
    };
    // A bond type field ("1 ", "AR"): two characters and a NUL.
    struct BondType {
        char name[3] = {};
        operator char*() { return name; }
        operator const char*() const { return name; }
    };

    // length is the longest line; the source is neither opened nor closed.
    FileStream(FILE* f, int length);
    FileStream(std::iostream* s, int length);
    // Reads and writes the archive's file directly (lines written end in CR LF).
    FileStream(CArchive* ar, int length);
    FileStream(MdlCbStr* cb, int length);
    virtual ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    int GetKind() const { return m_kind; }
    int GetBufferLength() const { return m_length; }
    // The current line is gone; read a new one before extracting.
    void SetBufferLength(int length);

    // The next line, valid until the next ReadLine or WriteLine. A line too
    // long for the buffer comes back in pieces (the stream kind throws).
    char* ReadLine();
    // The number of the line last read or being read (1 for the first),
    // counted from the start or the last SeekToBegin; 0 before any read.
    int GetLineNumber() const { return m_lineNumber; }
    // Formats one line (C locale) and writes it; throws FsException(2) when
    // the line is longer than the buffer or the write fails.
    void WriteLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void SeekToBegin();

    // The next blank-separated token into a character array. A token that
    // does not fit is cut to the array (NUL-terminated) and FsException(1)
    // is thrown.
    template <std::size_t N>
    FileStream& operator>>(char (&s)[N])
    {
        return ExtractToken(s, N);
    }
    template <std::size_t N>
    FileStream& operator>>(unsigned char (&s)[N])
    {
        return ExtractToken(reinterpret_cast<char*>(s), N);
    }
    template <std::size_t N>
    FileStream& operator>>(signed char (&s)[N])
    {
        return ExtractToken(reinterpret_cast<char*>(s), N);
    }
    // The same into size bytes at s.
    FileStream& ExtractToken(char* s, std::size_t size);
    FileStream& operator>>(std::string& s);

    // The next non-blank character.
    FileStream& operator>>(char& c);
    FileStream& operator>>(unsigned char& c);
    FileStream& operator>>(signed char& c);

    // Integers: the leading decimal digits of the next token with 32-bit
    // rules (a token without digits gives 0). Out of range: short and
    // unsigned short store the nearest limit and throw; int saturates at
    // the 32-bit limits silently; unsigned int, long and unsigned long
    // store the saturated 32-bit value and throw.
    FileStream& operator>>(short& v);
    FileStream& operator>>(unsigned short& v);
    FileStream& operator>>(int& v);
    FileStream& operator>>(unsigned int& v);
    FileStream& operator>>(long& v);
    FileStream& operator>>(unsigned long& v);
    FileStream& operator>>(float& v);
    FileStream& operator>>(double& v);
    FileStream& operator>>(AtomType& v);
    FileStream& operator>>(BondType& v);

private:
    int GetC();
    void UngetC(int c);
    bool AtEnd();
    std::size_t ReadTextLine();
    std::size_t ReadClipboardLine();
    void ReleaseArchiveChunk() noexcept;
    std::istringstream& Parser();
    std::string NextToken();
    [[noreturn]] void Fail();

    int m_kind;
    int m_length;
    std::vector<char> m_buf; // m_length + 1
    FILE* m_file = nullptr;
    std::iostream* m_stream = nullptr;
    CFile* m_arFile = nullptr;
    MdlCbStr* m_cb = nullptr;
    std::unique_ptr<std::istringstream> m_parser;
    bool m_haveLine = false;
    int m_lineNumber = 0;
    // Bytes read ahead from the archive's file during one ReadLine; the
    // file is put back to the end of the line afterwards.
    std::vector<char> m_chunk;
    std::size_t m_chunkPos = 0;
};

} // namespace velt::base

#pragma GCC visibility pop

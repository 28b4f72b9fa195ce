/*
 * Reads and writes lines of text over four kinds of carrier: a C file, an iostream, the file under
 * an archive, or a clipboard memory block. ReadLine fetches one line into m_buf and hands a copy
 * to a string parser, from which the extraction operators then take their fields, so a line must
 * be read before anything is extracted. WriteLine formats a whole line and sends it to the carrier
 * with that kind's line ending. Failures are thrown as FsException, endOfData for reading and
 * writeFailed for writing.
 */
#include "VeltBS/FileStream.h"

#include "platform/NumericLocale.h"
#include "platform/File.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <istream>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace velt::base {

namespace {

constexpr int kCtrlZ = 0x1A;
constexpr std::size_t kArchiveChunk = 4096;

// strtol/strtoul as they behave with a 32-bit long: optional sign, leading
// decimal digits, saturation on overflow. No digits gives 0.
struct Parsed {
    std::uint64_t magnitude = 0; // capped just above 2^32
    bool negative = false;
};

Parsed ParseDigits(const std::string& token)
{
    Parsed p;
    std::size_t i = 0;
    if (i < token.size() && (token[i] == '+' || token[i] == '-'))
        p.negative = token[i++] == '-';
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
        p.magnitude = p.magnitude * 10 + static_cast<unsigned>(token[i] - '0');
        // The cap keeps the next multiplication by 10 within 64 bits for digit strings of any
        // length, and a capped value still exceeds each 32-bit limit tested below.
        if (p.magnitude > 0x1FFFFFFFFull)
            p.magnitude = 0x1FFFFFFFFull;
    }
    return p;
}

std::int32_t ToSigned32(const std::string& token, bool& overflow)
{
    Parsed p = ParseDigits(token);
    overflow = false;
    if (p.negative) {
        if (p.magnitude > 0x80000000ull) {
            overflow = true;
            return INT32_MIN;
        }
        // Negated in 64 bits because 2147483648, the magnitude of INT32_MIN, does not fit a signed
        // 32-bit integer.
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(p.magnitude));
    }
    if (p.magnitude > 0x7FFFFFFFull) {
        overflow = true;
        return INT32_MAX;
    }
    return static_cast<std::int32_t>(p.magnitude);
}

// A leading minus negates modulo 2^32.
std::uint32_t ToUnsigned32(const std::string& token, bool& overflow)
{
    Parsed p = ParseDigits(token);
    overflow = p.magnitude > 0xFFFFFFFFull;
    if (overflow)
        return UINT32_MAX;
    std::uint32_t m = static_cast<std::uint32_t>(p.magnitude);
    // For example, "-1" gives 4294967295.
    return p.negative ? 0u - m : m;
}

} // namespace

FileStream::FileStream(FILE* f, int length) : m_kind(kindFile), m_length(length), m_file(f)
{
    SetBufferLength(length);
}

FileStream::FileStream(std::iostream* s, int length) : m_kind(kindStream), m_length(length), m_stream(s)
{
    SetBufferLength(length);
}

// Works on the archive's underlying file directly, so the archive's own buffer takes no part in
// these reads and writes.
FileStream::FileStream(CArchive* ar, int length)
    : m_kind(kindArchive), m_length(length), m_arFile(ar ? ar->GetFile() : nullptr)
{
    SetBufferLength(length);
}

FileStream::FileStream(MdlCbStr* cb, int length) : m_kind(kindClipboard), m_length(length), m_cb(cb)
{
    SetBufferLength(length);
}

FileStream::~FileStream() = default;

void FileStream::SetBufferLength(int length)
{
    // One character is the least that lets a line be read at all.
    if (length < 2)
        throw std::invalid_argument("FileStream: the line length must be at least 2");
    m_length = length;
    // The extra byte leaves room for the terminator after m_length characters. Resizing also
    // discards the text of the current line, and pointers returned by ReadLine may no longer be
    // valid.
    m_buf.assign(static_cast<std::size_t>(length) + 1, '\0');
}

// ------------------------------------------------------------------ reading

int FileStream::GetC()
{
    switch (m_kind) {
    case kindFile: return std::getc(m_file);
    case kindStream: {
        auto c = m_stream->get();
        return std::istream::traits_type::eq_int_type(c, std::istream::traits_type::eof())
            ? EOF
            : static_cast<unsigned char>(std::istream::traits_type::to_char_type(c));
    }
    case kindArchive:
        // The archive's file is read in chunks, which puts its position ahead of the characters
        // handed out; ReleaseArchiveChunk moves it back.
        if (m_chunkPos == m_chunk.size()) {
            m_chunk.resize(kArchiveChunk);
            UINT got;
            try {
                got = m_arFile->Read(m_chunk.data(), static_cast<UINT>(m_chunk.size()));
            } catch (const CFileException&) {
                m_chunk.clear();
                m_chunkPos = 0;
                throw FsException(FsException::endOfData);
            }
            m_chunk.resize(got);
            m_chunkPos = 0;
            if (got == 0)
                return EOF;
        }
        // The cast to unsigned keeps a byte of 0xFF distinct from EOF.
        return static_cast<unsigned char>(m_chunk[m_chunkPos++]);
    default: return EOF;
    }
}

// Takes back only the character that the last GetC returned. The archive case relies on that: a
// character just taken means m_chunkPos is at least 1.
void FileStream::UngetC(int c)
{
    switch (m_kind) {
    case kindFile: std::ungetc(c, m_file); break;
    case kindStream: m_stream->unget(); break;
    case kindArchive: --m_chunkPos; break;
    default: break;
    }
}

// Peeks by reading one character and pushing it back, so on the archive kind it may load a chunk
// and can throw when the read fails.
bool FileStream::AtEnd()
{
    if (m_kind == kindClipboard)
        return m_cb->offset >= m_cb->size;
    int c = GetC();
    if (c == EOF)
        return true;
    UngetC(c);
    return false;
}

// Seeks back over the characters loaded but not used, so that the file position is just after the
// last line. If 4096 bytes were loaded and 100 used, it moves back 3996. It runs from a
// destructor, possibly while an exception is passing, so nothing may escape.
void FileStream::ReleaseArchiveChunk() noexcept
{
    std::size_t unread = m_chunk.size() - m_chunkPos;
    m_chunk.clear();
    m_chunkPos = 0;
    if (unread == 0)
        return;
    try {
        m_arFile->Seek(-static_cast<LONGLONG>(unread), CFile::current);
    } catch (...) {
        // The file is unusable; the next read reports it.
    }
}

std::size_t FileStream::ReadTextLine()
{
    // Gives the chunk back on each way out of the function, exceptions included.
    struct ChunkGuard {
        FileStream* fs;
        ~ChunkGuard()
        {
            if (fs->m_kind == kindArchive)
                fs->ReleaseArchiveChunk();
        }
    } guard {this};

    // The stream kind refuses a line too long for the buffer; the others
    // return it in pieces. The archive kind may fill the whole buffer.
    const std::size_t maxChars = m_kind == kindArchive ? m_length : m_length - 1;
    char* buf = m_buf.data();
    std::size_t n = 0;
    bool any = false;
    for (;;) {
        int c = GetC();
        if (c == EOF)
            break;
        // Tells an empty line, which returns 0, from the end of the data, which throws.
        any = true;
        if (c == '\n')
            break;
        if (c == '\r') {
            int next = GetC();
            // CR LF ends the line as one mark, and so does a CR that is the last character of the
            // data.
            if (next == '\n' || next == EOF)
                break;
            UngetC(next);
            if (m_kind == kindArchive)
                break; // a lone CR ends the line there
            // Elsewhere a lone CR is text. The buffer holds m_length + 1, so
            // it still fits when the line is otherwise full.
            if (n == maxChars) {
                if (m_kind == kindStream)
                    throw FsException(FsException::endOfData);
                buf[n++] = '\r';
                break;
            }
            buf[n++] = '\r';
            continue;
        }
        // The line ends were tested above, so a line of exactly maxChars characters is still read
        // whole.
        if (n == maxChars) {
            if (m_kind == kindStream)
                throw FsException(FsException::endOfData);
            // The character that did not fit starts the next piece, which the next ReadLine
            // returns and counts as a line of its own.
            UngetC(c);
            break;
        }
        buf[n++] = static_cast<char>(c);
    }
    buf[n] = '\0';
    if (!any)
        throw FsException(FsException::endOfData);
    // A DOS end-of-file mark alone on the last line is not data.
    if (n == 1 && static_cast<unsigned char>(buf[0]) == kCtrlZ && AtEnd()) {
        buf[0] = '\0';
        throw FsException(FsException::endOfData);
    }
    return n;
}

// A record is one signed length byte followed by that many characters, without a terminator. A
// length of 5 therefore moves the offset by 6.
std::size_t FileStream::ReadClipboardLine()
{
    if (m_cb == nullptr || m_cb->base == nullptr || m_cb->offset < 0 || m_cb->offset >= m_cb->size)
        throw FsException(FsException::endOfData);
    // Plain char may be unsigned, so the cast is needed for the test below. A negative length
    // stands for an empty line that occupies just its length byte.
    int stored = static_cast<signed char>(m_cb->base[m_cb->offset]);
    if (stored < 0) {
        m_cb->offset += 1;
        return 0;
    }
    // A record that claims more characters than the block still holds is refused before anything
    // is copied, and the offset stays where it was.
    if (stored > m_cb->size - m_cb->offset - 1)
        throw FsException(FsException::endOfData);
    // A line longer than the buffer is cut, and the whole record skipped.
    std::size_t n = static_cast<std::size_t>(stored) < static_cast<std::size_t>(m_length)
        ? static_cast<std::size_t>(stored)
        : static_cast<std::size_t>(m_length);
    std::memcpy(m_buf.data(), m_cb->base + m_cb->offset + 1, n);
    m_buf[n] = '\0';
    m_cb->offset += 1 + stored;
    return n;
}

char* FileStream::ReadLine()
{
    // The old line is dropped first, so after a failed read the extraction operators throw instead
    // of returning its fields again. The line number goes up even then.
    m_buf[0] = '\0';
    m_haveLine = false;
    ++m_lineNumber;
    if (m_kind == kindClipboard)
        ReadClipboardLine();
    else
        ReadTextLine();
    Parser().str(m_buf.data());
    // Setting a new string does not reset the stream's state; without this, the end reached on the
    // previous line would make each extraction fail.
    Parser().clear();
    m_haveLine = true;
    return m_buf.data();
}

// Created on first use, with the classic locale so that numbers use a decimal point whatever the
// global locale is. Once m_haveLine is true the parser exists, which lets the operators use
// m_parser directly.
std::istringstream& FileStream::Parser()
{
    if (!m_parser) {
        m_parser = std::make_unique<std::istringstream>();
        m_parser->imbue(std::locale::classic());
    }
    return *m_parser;
}

void FileStream::Fail()
{
    if (m_parser)
        m_parser->setstate(std::ios::failbit);
    throw FsException(FsException::endOfData);
}

// Takes the whole blank-delimited token, so the integer operators leave nothing of it behind:
// "12abc" gives 12 and the next read starts after "abc".
std::string FileStream::NextToken()
{
    if (!m_haveLine)
        throw FsException(FsException::endOfData);
    std::string token;
    if (!(*m_parser >> token))
        Fail();
    return token;
}

// A token that does not fit is cut, stored with its terminator and then reported by an exception.
// With a size of 4, "ABC" fits, while "ABCDE" stores "ABC" and throws. The token is consumed
// either way.
FileStream& FileStream::ExtractToken(char* s, std::size_t size)
{
    std::string token = NextToken();
    if (size == 0)
        throw FsException(FsException::endOfData);
    std::size_t n = token.size() < size ? token.size() : size - 1;
    std::memcpy(s, token.data(), n);
    s[n] = '\0';
    if (n < token.size())
        throw FsException(FsException::endOfData);
    return *this;
}

FileStream& FileStream::operator>>(std::string& s)
{
    s = NextToken();
    return *this;
}

namespace {
template <typename C>
void ExtractChar(std::istringstream* parser, bool haveLine, C& c)
{
    char ch;
    if (!haveLine || !(*parser >> ch)) {
        // The parser is null until the first line has been read.
        if (parser)
            parser->setstate(std::ios::failbit);
        throw FsException(FsException::endOfData);
    }
    c = static_cast<C>(ch);
}
} // namespace

FileStream& FileStream::operator>>(char& c)
{
    ExtractChar(m_parser.get(), m_haveLine, c);
    return *this;
}

FileStream& FileStream::operator>>(unsigned char& c)
{
    ExtractChar(m_parser.get(), m_haveLine, c);
    return *this;
}

FileStream& FileStream::operator>>(signed char& c)
{
    ExtractChar(m_parser.get(), m_haveLine, c);
    return *this;
}

FileStream& FileStream::operator>>(short& v)
{
    bool overflow;
    std::int32_t x = ToSigned32(NextToken(), overflow);
    // The saturated 32-bit values also fall outside this range, so the overflow flag need not be
    // looked at. The nearest limit is stored before the throw.
    if (x > 32767) {
        v = 32767;
        throw FsException(FsException::endOfData);
    }
    if (x < -32768) {
        v = -32768;
        throw FsException(FsException::endOfData);
    }
    v = static_cast<short>(x);
    return *this;
}

FileStream& FileStream::operator>>(unsigned short& v)
{
    bool overflow;
    std::uint32_t x = ToUnsigned32(NextToken(), overflow);
    // Values from 2^32 - 32768 up are small negative numbers: their low
    // 16 bits are kept.
    if (overflow || (x >= 65536u && x <= 4294934527u)) {
        v = 65535;
        throw FsException(FsException::endOfData);
    }
    v = static_cast<unsigned short>(x & 0xFFFFu);
    return *this;
}

FileStream& FileStream::operator>>(int& v)
{
    bool overflow;
    v = ToSigned32(NextToken(), overflow);
    return *this;
}

FileStream& FileStream::operator>>(unsigned int& v)
{
    bool overflow;
    v = ToUnsigned32(NextToken(), overflow);
    if (overflow)
        throw FsException(FsException::endOfData);
    return *this;
}

// Keeps to the 32-bit range even where long has 64 bits. The saturated value is already in v when
// the exception is thrown.
FileStream& FileStream::operator>>(long& v)
{
    bool overflow;
    v = ToSigned32(NextToken(), overflow);
    if (overflow)
        throw FsException(FsException::endOfData);
    return *this;
}

FileStream& FileStream::operator>>(unsigned long& v)
{
    bool overflow;
    v = ToUnsigned32(NextToken(), overflow);
    if (overflow)
        throw FsException(FsException::endOfData);
    return *this;
}

FileStream& FileStream::operator>>(float& v)
{
    if (!m_haveLine || !(*m_parser >> v))
        Fail();
    return *this;
}

FileStream& FileStream::operator>>(double& v)
{
    if (!m_haveLine || !(*m_parser >> v))
        Fail();
    return *this;
}

FileStream& FileStream::operator>>(AtomType& v)
{
    if (!m_haveLine)
        throw FsException(FsException::endOfData);
    *m_parser >> std::ws;
    // After the leading blanks, exactly four characters are taken as they stand, so blanks within
    // or after a short name belong to it. Fewer than four left on the line is a failure.
    for (int i = 0; i < 4; ++i) {
        char c;
        if (!m_parser->get(c))
            Fail();
        v.name[i] = c;
    }
    v.name[4] = '\0';
    return *this;
}

FileStream& FileStream::operator>>(BondType& v)
{
    if (!m_haveLine)
        throw FsException(FsException::endOfData);
    char first;
    if (!(*m_parser >> first))
        Fail();
    v.name[0] = first;
    // A one-character type at the very end of a line lost its blank.
    char second;
    // Read with get, which does not skip blanks, so a blank second character is kept as part of
    // the type.
    if (m_parser->get(second)) {
        v.name[1] = second;
    } else {
        // Drops the fail state left by get but keeps the end state, so the next extraction from
        // this line still fails.
        m_parser->clear(std::ios::eofbit);
        v.name[1] = ' ';
    }
    v.name[2] = '\0';
    return *this;
}

// ------------------------------------------------------------------ writing

void FileStream::WriteLine(const char* format, ...)
{
    // Formatted apart first: an argument may point into the line buffer.
    std::vector<char> line(m_buf.size());
    va_list args;
    va_start(args, format);
    int n = platform::VFormatC(line.data(), line.size(), format, args);
    va_end(args);
    // Covers both a formatting error and a line that is too long, before anything reaches the
    // carrier; m_length characters and the terminator just fit m_buf.
    if (n < 0 || n > m_length)
        throw FsException(FsException::writeFailed);
    // This replaces the text that ReadLine returned a pointer to. The parser holds its own copy,
    // so fields of the last line read can still be extracted.
    std::memcpy(m_buf.data(), line.data(), static_cast<std::size_t>(n) + 1);
    const char* text = m_buf.data();

    switch (m_kind) {
    case kindFile:
        if (std::fprintf(m_file, "%s\n", text) < 0)
            throw FsException(FsException::writeFailed);
        break;
    case kindStream:
        m_stream->write(text, n);
        m_stream->put('\n');
        if (m_stream->fail())
            throw FsException(FsException::writeFailed);
        break;
    case kindArchive:
        try {
            m_arFile->Write(text, static_cast<UINT>(n));
            m_arFile->Write("\r\n", 2);
        } catch (const CFileException&) {
            throw FsException(FsException::writeFailed);
        }
        break;
    case kindClipboard:
        // The length byte is signed: 127 characters at most.
        if (m_cb == nullptr || m_cb->base == nullptr || n > 127 || m_cb->offset < 0 ||
            m_cb->size - m_cb->offset < 1 + n)
            throw FsException(FsException::writeFailed);
        m_cb->base[m_cb->offset] = static_cast<char>(n);
        std::memcpy(m_cb->base + m_cb->offset + 1, text, static_cast<std::size_t>(n));
        m_cb->offset += 1 + n;
        break;
    default: break;
    }
}

void FileStream::SeekToBegin()
{
    m_lineNumber = 0;
    switch (m_kind) {
    case kindFile: std::fseek(m_file, 0, SEEK_SET); break;
    case kindStream:
        // A stream that has failed, as after reading to its end, ignores seeks until its state is
        // cleared.
        m_stream->clear();
        m_stream->seekg(0);
        m_stream->seekp(0);
        break;
    case kindArchive: try { m_arFile->Seek(0, CFile::begin);
        } catch (const CFileException&) {
            throw FsException(FsException::endOfData);
        }
        break;
    default: break;
    }
}

} // namespace velt::base

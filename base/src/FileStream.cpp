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
    return p.negative ? 0u - m : m;
}

} // namespace

FileStream::FileStream(FILE* f, int length) : kind_(kindFile), length_(length), file_(f)
{
    SetBufferLength(length);
}

FileStream::FileStream(std::iostream* s, int length) : kind_(kindStream), length_(length), stream_(s)
{
    SetBufferLength(length);
}

FileStream::FileStream(CArchive* ar, int length)
    : kind_(kindArchive), length_(length), arFile_(ar ? ar->GetFile() : nullptr)
{
    SetBufferLength(length);
}

FileStream::FileStream(MdlCbStr* cb, int length) : kind_(kindClipboard), length_(length), cb_(cb)
{
    SetBufferLength(length);
}

FileStream::~FileStream() = default;

void FileStream::SetBufferLength(int length)
{
    // One character is the least that lets a line be read at all.
    if (length < 2)
        throw std::invalid_argument("FileStream: the line length must be at least 2");
    length_ = length;
    buf_.assign(static_cast<std::size_t>(length) + 1, '\0');
}

// ------------------------------------------------------------------ reading

int FileStream::GetC()
{
    switch (kind_) {
    case kindFile: return std::getc(file_);
    case kindStream: {
        auto c = stream_->get();
        return std::istream::traits_type::eq_int_type(c, std::istream::traits_type::eof())
            ? EOF
            : static_cast<unsigned char>(std::istream::traits_type::to_char_type(c));
    }
    case kindArchive:
        if (chunkPos_ == chunk_.size()) {
            chunk_.resize(kArchiveChunk);
            UINT got;
            try {
                got = arFile_->Read(chunk_.data(), static_cast<UINT>(chunk_.size()));
            } catch (const CFileException&) {
                chunk_.clear();
                chunkPos_ = 0;
                throw FsException(FsException::endOfData);
            }
            chunk_.resize(got);
            chunkPos_ = 0;
            if (got == 0)
                return EOF;
        }
        return static_cast<unsigned char>(chunk_[chunkPos_++]);
    default: return EOF;
    }
}

void FileStream::UngetC(int c)
{
    switch (kind_) {
    case kindFile: std::ungetc(c, file_); break;
    case kindStream: stream_->unget(); break;
    case kindArchive: --chunkPos_; break;
    default: break;
    }
}

bool FileStream::AtEnd()
{
    if (kind_ == kindClipboard)
        return cb_->offset >= cb_->size;
    int c = GetC();
    if (c == EOF)
        return true;
    UngetC(c);
    return false;
}

void FileStream::ReleaseArchiveChunk() noexcept
{
    std::size_t unread = chunk_.size() - chunkPos_;
    chunk_.clear();
    chunkPos_ = 0;
    if (unread == 0)
        return;
    try {
        arFile_->Seek(-static_cast<LONGLONG>(unread), CFile::current);
    } catch (...) {
        // The file is unusable; the next read reports it.
    }
}

std::size_t FileStream::ReadTextLine()
{
    struct ChunkGuard {
        FileStream* fs;
        ~ChunkGuard()
        {
            if (fs->kind_ == kindArchive)
                fs->ReleaseArchiveChunk();
        }
    } guard {this};

    // The stream kind refuses a line too long for the buffer; the others
    // return it in pieces. The archive kind may fill the whole buffer.
    const std::size_t maxChars = kind_ == kindArchive ? length_ : length_ - 1;
    char* buf = buf_.data();
    std::size_t n = 0;
    bool any = false;
    for (;;) {
        int c = GetC();
        if (c == EOF)
            break;
        any = true;
        if (c == '\n')
            break;
        if (c == '\r') {
            int next = GetC();
            if (next == '\n' || next == EOF)
                break;
            UngetC(next);
            if (kind_ == kindArchive)
                break; // a lone CR ends the line there
            // Elsewhere a lone CR is text. The buffer holds length_ + 1, so
            // it still fits when the line is otherwise full.
            if (n == maxChars) {
                if (kind_ == kindStream)
                    throw FsException(FsException::endOfData);
                buf[n++] = '\r';
                break;
            }
            buf[n++] = '\r';
            continue;
        }
        if (n == maxChars) {
            if (kind_ == kindStream)
                throw FsException(FsException::endOfData);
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

std::size_t FileStream::ReadClipboardLine()
{
    if (cb_ == nullptr || cb_->base == nullptr || cb_->offset < 0 || cb_->offset >= cb_->size)
        throw FsException(FsException::endOfData);
    int stored = static_cast<signed char>(cb_->base[cb_->offset]);
    if (stored < 0) {
        cb_->offset += 1;
        return 0;
    }
    if (stored > cb_->size - cb_->offset - 1)
        throw FsException(FsException::endOfData);
    // A line longer than the buffer is cut, and the whole record skipped.
    std::size_t n = static_cast<std::size_t>(stored) < static_cast<std::size_t>(length_)
        ? static_cast<std::size_t>(stored)
        : static_cast<std::size_t>(length_);
    std::memcpy(buf_.data(), cb_->base + cb_->offset + 1, n);
    buf_[n] = '\0';
    cb_->offset += 1 + stored;
    return n;
}

char* FileStream::ReadLine()
{
    buf_[0] = '\0';
    haveLine_ = false;
    if (kind_ == kindClipboard)
        ReadClipboardLine();
    else
        ReadTextLine();
    Parser().str(buf_.data());
    Parser().clear();
    haveLine_ = true;
    return buf_.data();
}

std::istringstream& FileStream::Parser()
{
    if (!parser_) {
        parser_ = std::make_unique<std::istringstream>();
        parser_->imbue(std::locale::classic());
    }
    return *parser_;
}

void FileStream::Fail()
{
    if (parser_)
        parser_->setstate(std::ios::failbit);
    throw FsException(FsException::endOfData);
}

std::string FileStream::NextToken()
{
    if (!haveLine_)
        throw FsException(FsException::endOfData);
    std::string token;
    if (!(*parser_ >> token))
        Fail();
    return token;
}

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
        if (parser)
            parser->setstate(std::ios::failbit);
        throw FsException(FsException::endOfData);
    }
    c = static_cast<C>(ch);
}
} // namespace

FileStream& FileStream::operator>>(char& c)
{
    ExtractChar(parser_.get(), haveLine_, c);
    return *this;
}

FileStream& FileStream::operator>>(unsigned char& c)
{
    ExtractChar(parser_.get(), haveLine_, c);
    return *this;
}

FileStream& FileStream::operator>>(signed char& c)
{
    ExtractChar(parser_.get(), haveLine_, c);
    return *this;
}

FileStream& FileStream::operator>>(short& v)
{
    bool overflow;
    std::int32_t x = ToSigned32(NextToken(), overflow);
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
    if (!haveLine_ || !(*parser_ >> v))
        Fail();
    return *this;
}

FileStream& FileStream::operator>>(double& v)
{
    if (!haveLine_ || !(*parser_ >> v))
        Fail();
    return *this;
}

FileStream& FileStream::operator>>(AtomType& v)
{
    if (!haveLine_)
        throw FsException(FsException::endOfData);
    *parser_ >> std::ws;
    for (int i = 0; i < 4; ++i) {
        char c;
        if (!parser_->get(c))
            Fail();
        v.name[i] = c;
    }
    v.name[4] = '\0';
    return *this;
}

FileStream& FileStream::operator>>(BondType& v)
{
    if (!haveLine_)
        throw FsException(FsException::endOfData);
    char first;
    if (!(*parser_ >> first))
        Fail();
    v.name[0] = first;
    // A one-character type at the very end of a line lost its blank.
    char second;
    if (parser_->get(second)) {
        v.name[1] = second;
    } else {
        parser_->clear(std::ios::eofbit);
        v.name[1] = ' ';
    }
    v.name[2] = '\0';
    return *this;
}

// ------------------------------------------------------------------ writing

void FileStream::WriteLine(const char* format, ...)
{
    // Formatted apart first: an argument may point into the line buffer.
    std::vector<char> line(buf_.size());
    va_list args;
    va_start(args, format);
    int n = platform::VFormatC(line.data(), line.size(), format, args);
    va_end(args);
    if (n < 0 || n > length_)
        throw FsException(FsException::writeFailed);
    std::memcpy(buf_.data(), line.data(), static_cast<std::size_t>(n) + 1);
    const char* text = buf_.data();

    switch (kind_) {
    case kindFile:
        if (std::fprintf(file_, "%s\n", text) < 0)
            throw FsException(FsException::writeFailed);
        break;
    case kindStream:
        stream_->write(text, n);
        stream_->put('\n');
        if (stream_->fail())
            throw FsException(FsException::writeFailed);
        break;
    case kindArchive:
        try {
            arFile_->Write(text, static_cast<UINT>(n));
            arFile_->Write("\r\n", 2);
        } catch (const CFileException&) {
            throw FsException(FsException::writeFailed);
        }
        break;
    case kindClipboard:
        // The length byte is signed: 127 characters at most.
        if (cb_ == nullptr || cb_->base == nullptr || n > 127 || cb_->offset < 0 || cb_->size - cb_->offset < 1 + n)
            throw FsException(FsException::writeFailed);
        cb_->base[cb_->offset] = static_cast<char>(n);
        std::memcpy(cb_->base + cb_->offset + 1, text, static_cast<std::size_t>(n));
        cb_->offset += 1 + n;
        break;
    default: break;
    }
}

void FileStream::SeekToBegin()
{
    switch (kind_) {
    case kindFile: std::fseek(file_, 0, SEEK_SET); break;
    case kindStream:
        stream_->clear();
        stream_->seekg(0);
        stream_->seekp(0);
        break;
    case kindArchive: try { arFile_->Seek(0, CFile::begin);
        } catch (const CFileException&) {
            throw FsException(FsException::endOfData);
        }
        break;
    default: break;
    }
}

} // namespace velt::base

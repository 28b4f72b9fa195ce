#pragma once
// The one byte codec of the binary files. Every 4-byte int and float and
// 8-byte double is big-endian on disk (the live data blocks alone are
// little-endian); records are framed by their length before and after.
// ByteWriter appends to a byte buffer; ByteReader walks a byte image and
// checks every field, count and length against the bytes that remain
// before it takes or allocates anything. Its errors name the file, the
// record and the byte offset.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::base {

// ----------------------------------------------------------- byte order

inline std::uint32_t LoadBig32(const void* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap32(v);
    return v;
}

inline std::uint64_t LoadBig64(const void* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap64(v);
    return v;
}

inline void StoreBig32(void* p, std::uint32_t v)
{
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}

inline void StoreBig64(void* p, std::uint64_t v)
{
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}

inline std::int32_t LoadBigInt(const void* p)
{
    return static_cast<std::int32_t>(LoadBig32(p));
}
inline double LoadBigDouble(const void* p)
{
    return std::bit_cast<double>(LoadBig64(p));
}
inline float LoadBigFloat(const void* p)
{
    return std::bit_cast<float>(LoadBig32(p));
}
inline void StoreBigInt(void* p, std::int32_t v)
{
    StoreBig32(p, static_cast<std::uint32_t>(v));
}
inline void StoreBigDouble(void* p, double v)
{
    StoreBig64(p, std::bit_cast<std::uint64_t>(v));
}

// The live data blocks are little-endian: their words in host order.
inline std::uint32_t LoadLittle32(const void* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap32(v);
    return v;
}

inline void StoreLittle32(void* p, std::uint32_t v)
{
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}

// Copies count little-endian 4-byte words to host order, or host words to
// little-endian: the same copy both ways.
inline void CopyLittleWords32(void* dst, const void* src, std::size_t count)
{
    if (count == 0)
        return;
    std::memcpy(dst, src, 4 * count);
    if constexpr (std::endian::native == std::endian::big) {
        auto* p = static_cast<unsigned char*>(dst);
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t w;
            std::memcpy(&w, p + 4 * i, 4);
            w = __builtin_bswap32(w);
            std::memcpy(p + 4 * i, &w, 4);
        }
    }
}

// Big-endian to host order (and back) of count 4- or 8-byte elements in
// place. Values move as integers, so no float with reversed bytes is ever
// loaded as a number; vectorised where the machine allows.
void SwapWords32(void* data, std::size_t count);
void SwapWords64(void* data, std::size_t count);

// Puts a big-endian int at a byte offset of an image (fixtures patch
// fields with it); the image must hold the four bytes.
template <class Buffer>
void PokeInt(Buffer& bytes, std::size_t at, std::int32_t v)
{
    if (at + 4 > bytes.size())
        throw std::out_of_range("PokeInt past the end of the image");
    StoreBigInt(reinterpret_cast<unsigned char*>(bytes.data()) + at, v);
}

template <class Buffer>
std::int32_t PeekInt(const Buffer& bytes, std::size_t at)
{
    if (at + 4 > bytes.size())
        throw std::out_of_range("PeekInt past the end of the image");
    return LoadBigInt(reinterpret_cast<const unsigned char*>(bytes.data()) + at);
}

template <class Buffer>
double PeekDouble(const Buffer& bytes, std::size_t at)
{
    if (at + 8 > bytes.size())
        throw std::out_of_range("PeekDouble past the end of the image");
    return LoadBigDouble(reinterpret_cast<const unsigned char*>(bytes.data()) + at);
}

// ---------------------------------------------------------------- writer

// Appends big-endian fields and framed records to a byte buffer
// (std::string or std::vector<unsigned char>).
template <class Buffer>
class BasicByteWriter {
public:
    BasicByteWriter() = default;

    void Int(std::int32_t v) { StoreBigInt(Grow(4), v); }
    void Float(float v) { StoreBig32(Grow(4), std::bit_cast<std::uint32_t>(v)); }
    void Double(double v) { StoreBigDouble(Grow(8), v); }
    void Ints(std::span<const std::int32_t> v) { Bulk<4>(v.data(), v.size()); }
    void Floats(std::span<const float> v) { Bulk<4>(v.data(), v.size()); }
    void Doubles(std::span<const double> v) { Bulk<8>(v.data(), v.size()); }
    // A fixed-width text field: the text up to its first zero, cut at
    // width, then zeros.
    void Text(std::string_view text, std::size_t width)
    {
        const std::size_t zero = text.find('\0');
        const std::size_t n = std::min({text.size(), zero, width});
        if (width == 0)
            return;
        unsigned char* p = Grow(width);
        if (n > 0)
            std::memcpy(p, text.data(), n);
        std::memset(p + n, 0, width - n);
    }
    void Raw(const void* data, std::size_t n)
    {
        if (n > 0)
            std::memcpy(Grow(n), data, n);
    }
    void Zeros(std::size_t n)
    {
        if (n > 0)
            std::memset(Grow(n), 0, n);
    }

    // A framed record: BeginRecord, its fields, EndRecord. Records do not
    // nest; one longer than a length word can say throws std::length_error.
    void BeginRecord()
    {
        m_recordStart = m_bytes.size();
        Int(0);
    }
    void EndRecord()
    {
        const std::size_t length = m_bytes.size() - m_recordStart - 4;
        if (length > 0x7fffffffu)
            throw std::length_error("record too long for its length word");
        PokeInt(m_bytes, m_recordStart, static_cast<std::int32_t>(length));
        Int(static_cast<std::int32_t>(length));
    }
    // A record of one int.
    void IntRecord(std::int32_t v)
    {
        BeginRecord();
        Int(v);
        EndRecord();
    }

    void PutIntAt(std::size_t at, std::int32_t v) { PokeInt(m_bytes, at, v); }
    std::size_t Size() const { return m_bytes.size(); }
    const Buffer& Bytes() const { return m_bytes; }
    Buffer& Bytes() { return m_bytes; }
    Buffer Take() { return std::move(m_bytes); }

private:
    unsigned char* Grow(std::size_t n)
    {
        const std::size_t at = m_bytes.size();
        m_bytes.resize(at + n);
        return reinterpret_cast<unsigned char*>(m_bytes.data()) + at;
    }
    template <std::size_t W>
    void Bulk(const void* data, std::size_t count)
    {
        if (count == 0)
            return;
        unsigned char* p = Grow(W * count);
        std::memcpy(p, data, W * count);
        if constexpr (W == 4)
            SwapWords32(p, count);
        else
            SwapWords64(p, count);
    }

    Buffer m_bytes;
    std::size_t m_recordStart = 0;
};

using ByteWriter = BasicByteWriter<std::vector<unsigned char>>;
using ByteStringWriter = BasicByteWriter<std::string>;

// ---------------------------------------------------------------- reader

// A binary file that ends early, holds counts that do not fit it or
// breaks its framing. what() reads "file: record N at byte X: cause" (or
// "file: byte X: cause" outside records).
class ByteReadError : public std::runtime_error {
public:
    ByteReadError(const std::string& message, std::int64_t offset, int record)
        : std::runtime_error(message), m_offset(offset), m_record(record)
    {
    }
    std::int64_t Offset() const { return m_offset; }
    int Record() const { return m_record; }

private:
    std::int64_t m_offset;
    int m_record;
};

class ByteReader {
public:
    // The image must outlive the reader and every record taken from it.
    ByteReader(const void* data, std::size_t size, std::string fileName);
    ByteReader(std::string_view bytes, std::string fileName)
        : ByteReader(bytes.data(), bytes.size(), std::move(fileName))
    {
    }
    ByteReader(const std::vector<unsigned char>& bytes, std::string fileName)
        : ByteReader(bytes.data(), bytes.size(), std::move(fileName))
    {
    }

    // Fields; `what` names the field in the error.
    std::int32_t Int(const char* what = "int") { return LoadBigInt(Take(4, what)); }
    float Float(const char* what = "float") { return LoadBigFloat(Take(4, what)); }
    double Double(const char* what = "double") { return LoadBigDouble(Take(8, what)); }
    void Ints(std::int32_t* dst, std::size_t count, const char* what = "ints");
    void Floats(float* dst, std::size_t count, const char* what = "floats");
    void Doubles(double* dst, std::size_t count, const char* what = "doubles");
    // A fixed-width text field up to its first zero.
    std::string Text(std::size_t width, const char* what = "text");
    // The same into dst, which holds width + 1 characters.
    void Text(char* dst, std::size_t width, const char* what = "text");
    // width bytes as they stand.
    std::string_view Raw(std::size_t width, const char* what = "bytes");
    void Skip(std::int64_t bytes, const char* what = "bytes");

    // A count read from the file: refused when negative or when count
    // items of bytesEach cannot fit into what remains.
    std::int64_t Count(std::int64_t count, std::int64_t bytesEach, const char* what);

    // The next framed record, which must have `expected` bytes (-1: any).
    // Checks both length words; the reader moves past the record and the
    // answer reads its data. Records are numbered from 1.
    ByteReader Record(std::int64_t expected = -1);
    // Records of a layout variant that are absent keep their numbers.
    void SkipRecordNumbers(int n) { m_recordNo += n; }
    int RecordNumber() const { return m_recordNo; }

    std::size_t Position() const { return m_pos; }
    std::size_t Remaining() const { return m_size - m_pos; }
    std::size_t Size() const { return m_size; }
    // Bytes left after the current position, as a view of the image.
    std::string_view Rest() const { return {reinterpret_cast<const char*>(m_data) + m_pos, m_size - m_pos}; }
    const std::string& FileName() const { return m_fileName; }

    [[noreturn]] void Fail(const std::string& cause) const;

private:
    ByteReader(const unsigned char* data, std::size_t size, const std::string& fileName, int record, std::int64_t base);
    const unsigned char* Take(std::size_t n, const char* what)
    {
        if (n > m_size - m_pos)
            Missing(what);
        const unsigned char* p = m_data + m_pos;
        m_pos += n;
        return p;
    }
    [[noreturn]] void Missing(const char* what) const;

    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    std::string m_fileName;
    int m_recordNo = 0; // the last record opened (a record view: its own)
    std::int64_t m_recordAt = 0; // file offset of that record's length word
    std::int64_t m_base = 0; // file offset of m_data[0]
    bool m_isRecord = false;
};

// Where the framed records of an image start: the offset of each one's
// leading length word, for `count` records (fewer when the framing breaks).
std::vector<std::size_t> RecordOffsets(std::string_view bytes, std::size_t count);
inline std::vector<std::size_t> RecordOffsets(const std::vector<unsigned char>& bytes, std::size_t count)
{
    return RecordOffsets(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), count);
}

} // namespace velt::base

#pragma GCC visibility pop

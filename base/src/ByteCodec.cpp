#include "VeltBS/ByteCodec.h"

#include <type_traits>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#endif

namespace velt::base {

namespace {

// The plain loops; the compiler vectorises them where the target allows.
template <class Word>
void SwapPlain(unsigned char* p, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        Word w;
        std::memcpy(&w, p + sizeof(Word) * i, sizeof(Word));
        if constexpr (sizeof(Word) == 4)
            w = __builtin_bswap32(w);
        else
            w = __builtin_bswap64(w);
        std::memcpy(p + sizeof(Word) * i, &w, sizeof(Word));
    }
}

} // namespace

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)

namespace {

// Trajectories and images are swapped at the speed of the cache they sit
// in: four vectors in flight a turn, chosen once for the processor by its
// features. 256-bit vectors: 512-bit ones measured slower between reads.
using SwapRun = void (*)(unsigned char*, std::size_t);

__attribute__((target("avx2"))) void SwapAvx2(unsigned char* p, std::size_t bytes, __m256i mask)
{
    std::size_t i = 0;
    for (; i + 128 <= bytes; i += 128) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 64));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 96));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), _mm256_shuffle_epi8(a, mask));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i + 32), _mm256_shuffle_epi8(b, mask));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i + 64), _mm256_shuffle_epi8(c, mask));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i + 96), _mm256_shuffle_epi8(d, mask));
    }
    for (; i + 32 <= bytes; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), _mm256_shuffle_epi8(a, mask));
    }
}

// The byte order within each word of a 16-byte lane, reversed.
template <int Word>
constexpr char LaneByte(int i)
{
    return static_cast<char>(i / Word * Word + Word - 1 - i % Word);
}

template <int Word>
__attribute__((target("avx2"))) void Swap256(unsigned char* p, std::size_t count)
{
    const __m128i lane = _mm_setr_epi8(LaneByte<Word>(0), LaneByte<Word>(1), LaneByte<Word>(2), LaneByte<Word>(3),
                                       LaneByte<Word>(4), LaneByte<Word>(5), LaneByte<Word>(6), LaneByte<Word>(7),
                                       LaneByte<Word>(8), LaneByte<Word>(9), LaneByte<Word>(10), LaneByte<Word>(11),
                                       LaneByte<Word>(12), LaneByte<Word>(13), LaneByte<Word>(14), LaneByte<Word>(15));
    const std::size_t whole = count / (32 / Word) * (32 / Word);
    SwapAvx2(p, Word * whole, _mm256_broadcastsi128_si256(lane));
    using W = std::conditional_t<Word == 4, std::uint32_t, std::uint64_t>;
    SwapPlain<W>(p + Word * whole, count - whole);
}

template <int Word>
SwapRun PickSwap()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return Swap256<Word>;
    return SwapPlain<std::conditional_t<Word == 4, std::uint32_t, std::uint64_t>>;
}

} // namespace

void SwapWords32(void* data, std::size_t count)
{
    if constexpr (std::endian::native == std::endian::big)
        return;
    static const SwapRun run = PickSwap<4>();
    run(static_cast<unsigned char*>(data), count);
}

void SwapWords64(void* data, std::size_t count)
{
    if constexpr (std::endian::native == std::endian::big)
        return;
    static const SwapRun run = PickSwap<8>();
    run(static_cast<unsigned char*>(data), count);
}

#else

void SwapWords32(void* data, std::size_t count)
{
    if constexpr (std::endian::native == std::endian::big)
        return;
    SwapPlain<std::uint32_t>(static_cast<unsigned char*>(data), count);
}

void SwapWords64(void* data, std::size_t count)
{
    if constexpr (std::endian::native == std::endian::big)
        return;
    SwapPlain<std::uint64_t>(static_cast<unsigned char*>(data), count);
}

#endif

namespace {

// The framing of the record whose opening length word is at `at`, with
// `left` bytes from there to the end of the buffer: the one check that
// the reader and the offset scan share.
enum class FrameState { Ok, NoLengthWord, Overrun, Mismatch };

struct Frame {
    FrameState state;
    std::int64_t length;
};

Frame CheckFrame(const unsigned char* at, std::size_t left)
{
    if (left < 4)
        return {FrameState::NoLengthWord, 0};
    const std::int64_t length = LoadBigInt(at);
    if (length < 0 || static_cast<std::uint64_t>(length) + 8 > left)
        return {FrameState::Overrun, length};
    if (LoadBigInt(at + 4 + static_cast<std::size_t>(length)) != length)
        return {FrameState::Mismatch, length};
    return {FrameState::Ok, length};
}

} // namespace

ByteReader::ByteReader(const void* data, std::size_t size, std::string fileName)
    : m_data(static_cast<const unsigned char*>(data)), m_size(size), m_fileName(std::move(fileName))
{
}

ByteReader::ByteReader(const unsigned char* data, std::size_t size, const std::string& fileName, int record,
                       std::int64_t base)
    : m_data(data), m_size(size), m_fileName(fileName), m_recordNo(record), m_recordAt(base - 4), m_base(base),
      m_isRecord(true)
{
}

void ByteReader::Fail(const std::string& cause) const
{
    if (m_recordNo > 0)
        throw ByteReadError(m_fileName + ": record " + std::to_string(m_recordNo) + " at byte " +
                                std::to_string(m_recordAt) + ": " + cause,
                            m_recordAt, m_recordNo);
    const std::int64_t at = m_base + static_cast<std::int64_t>(m_pos);
    throw ByteReadError(m_fileName + ": byte " + std::to_string(at) + ": " + cause, at, 0);
}

void ByteReader::Missing(const char* what) const
{
    if (m_isRecord)
        Fail(std::string("the record ends before its ") + what);
    Fail(std::string("bad or missing ") + what);
}

void ByteReader::Ints(std::int32_t* dst, std::size_t count, const char* what)
{
    if (count > Remaining() / 4)
        Missing(what);
    if (count == 0)
        return;
    std::memcpy(dst, Take(4 * count, what), 4 * count);
    SwapWords32(dst, count);
}

void ByteReader::Floats(float* dst, std::size_t count, const char* what)
{
    if (count > Remaining() / 4)
        Missing(what);
    if (count == 0)
        return;
    std::memcpy(dst, Take(4 * count, what), 4 * count);
    SwapWords32(dst, count);
}

void ByteReader::Doubles(double* dst, std::size_t count, const char* what)
{
    if (count > Remaining() / 8)
        Missing(what);
    if (count == 0)
        return;
    std::memcpy(dst, Take(8 * count, what), 8 * count);
    SwapWords64(dst, count);
}

std::string ByteReader::Text(std::size_t width, const char* what)
{
    const char* p = reinterpret_cast<const char*>(Take(width, what));
    // A field of no bytes may come from a reader without data at all.
    return width == 0 ? std::string() : std::string(p, strnlen(p, width));
}

void ByteReader::Text(char* dst, std::size_t width, const char* what)
{
    const char* p = reinterpret_cast<const char*>(Take(width, what));
    const std::size_t n = width == 0 ? 0 : strnlen(p, width);
    if (n > 0)
        std::memcpy(dst, p, n);
    std::memset(dst + n, 0, width + 1 - n);
}

std::string_view ByteReader::Raw(std::size_t width, const char* what)
{
    return {reinterpret_cast<const char*>(Take(width, what)), width};
}

void ByteReader::Skip(std::int64_t bytes, const char* what)
{
    if (bytes < 0 || static_cast<std::uint64_t>(bytes) > Remaining())
        Missing(what);
    m_pos += static_cast<std::size_t>(bytes);
}

std::int64_t ByteReader::Count(std::int64_t count, std::int64_t bytesEach, const char* what)
{
    if (count < 0)
        Fail(std::string(what) + " is negative (" + std::to_string(count) + ")");
    if (bytesEach > 0 && count > static_cast<std::int64_t>(Remaining()) / bytesEach)
        Fail(std::string(what) + " of " + std::to_string(count) + " needs more bytes than the " +
             (m_isRecord ? "record" : "file") + " has left");
    return count;
}

ByteReader ByteReader::Record(std::int64_t expected)
{
    ++m_recordNo;
    m_recordAt = m_base + static_cast<std::int64_t>(m_pos);
    const Frame frame = CheckFrame(m_data + m_pos, Remaining());
    const std::int64_t length = frame.length;
    if (frame.state == FrameState::NoLengthWord)
        Fail("the file ends before the record");
    if (frame.state == FrameState::Overrun)
        Fail("record length " + std::to_string(length) + " runs past the end of the file (" +
             std::to_string(Remaining()) + " bytes left)");
    if (frame.state == FrameState::Mismatch)
        Fail("the closing length word does not match the opening one (" + std::to_string(length) + ")");
    if (expected >= 0 && length != expected)
        Fail("length " + std::to_string(length) + " where the counts give " + std::to_string(expected));
    ByteReader record(m_data + m_pos + 4, static_cast<std::size_t>(length), m_fileName, m_recordNo, m_recordAt + 4);
    m_pos += static_cast<std::size_t>(length) + 8;
    return record;
}

std::vector<std::size_t> RecordOffsets(std::string_view bytes, std::size_t count)
{
    std::vector<std::size_t> offsets;
    std::size_t at = 0;
    while (offsets.size() < count && at < bytes.size()) {
        // Only the length words place a record; a wrong closing word is the
        // reader's to report.
        const Frame frame = CheckFrame(reinterpret_cast<const unsigned char*>(bytes.data()) + at, bytes.size() - at);
        if (frame.state == FrameState::NoLengthWord || frame.state == FrameState::Overrun)
            break;
        offsets.push_back(at);
        at += static_cast<std::size_t>(frame.length) + 8;
    }
    return offsets;
}

} // namespace velt::base

#pragma once
// Buffered reading of a trajectory's big-endian framed records over a
// CFile64, by positional reads that leave the file's own position alone.
// Small items come out of one block buffer; large arrays go straight from
// the file into the caller's memory and are byte-swapped there. Short
// reads and file errors end the read as SimReadFailure, which the callers
// turn into the exception or the stop their contract asks for.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#pragma GCC visibility push(default)

namespace velt::base {
class CFile64;
}

namespace velt::db {

struct SimReadFailure { };

class SimFileReader {
public:
    explicit SimFileReader(velt::base::CFile64* file);

    // The file's length when the reader was made: nothing past it is read.
    std::int64_t Length() const { return m_length; }
    std::int64_t Position() const { return m_position; }
    void SeekTo(std::int64_t position);
    void Skip(std::int64_t bytes) { SeekTo(m_position + bytes); }

    void ReadBytes(void* dst, std::size_t bytes);
    std::int32_t ReadInt();
    float ReadFloat();
    void ReadInts(std::int32_t* dst, std::size_t count);
    void ReadFloats(float* dst, std::size_t count);

    // The leading length of the next record.
    std::int32_t ReadLength() { return ReadInt(); }
    // The leading length, which must equal expected (else FsException(3)),
    // and the record must lie within the file.
    void BeginRecord(std::int64_t expected);
    // The trailing length: skipped, never compared.
    void EndRecord() { Skip(4); }
    // A whole record of any length; its length must not be negative.
    void SkipRecord();

    // Arrays of big-endian floats at known file offsets (inside records the
    // caller has checked), read straight into place piece by piece, each
    // piece swapped while it is still in the cache.
    struct FloatArray {
        std::int64_t at;
        float* dst;
        std::size_t count;
    };
    void ReadFloatArrays(const FloatArray* arrays, std::size_t n);
    // See KesDbSim::SetReadHelpers.
    static void SetReadHelpers(int mode);

private:
    void Refill();
    int Handle() const;

    velt::base::CFile64* m_file;
    std::int64_t m_length = 0;
    std::int64_t m_position = 0; // logical position
    std::int64_t m_bufferStart = 0; // file offset of m_buffer[0]
    std::size_t m_bufferFill = 0; // valid bytes in m_buffer
    std::unique_ptr<unsigned char[]> m_buffer; // kBlock bytes, not cleared
};

} // namespace velt::db

#pragma GCC visibility pop

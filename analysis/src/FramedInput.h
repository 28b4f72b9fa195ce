#pragma once
// The one place where the trajectory reader touches bytes: big-endian
// records framed by a length word before and after. Every record's two
// words are compared with the length the layout expects and the record
// must lie inside the file before any of it is read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velt::analysis {

// A framing or reading fault: the reader's result code and a message that
// names the file, the record and the byte offset.
struct FramedInputFault {
    int code;
    std::string message;
};

class FramedInput {
public:
    // Opens the file; false when it cannot be opened.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    ~FramedInput() { Close(); }

    std::int64_t Length() const { return length_; }
    std::int64_t Position() const { return position_; }

    // The leading length word of the next record, without consuming it.
    std::int32_t PeekLength(const char* what);
    // A whole record whose length must be expected; its bytes stay valid
    // until the next record is read.
    const unsigned char* Record(std::int64_t expected, const char* what);
    // A record of one of two lengths; its length comes back in length.
    const unsigned char* RecordOf(std::int64_t a, std::int64_t b, std::int64_t& length, const char* what);

    // Big-endian values out of a record.
    static std::int32_t Int(const unsigned char* p)
    {
        return static_cast<std::int32_t>((std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16)
                                         | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]));
    }
    static float Float(const unsigned char* p);
    // count floats, big-endian, into dst.
    static void Floats(const unsigned char* p, float* dst, std::size_t count);

    std::string Where() const;

private:
    [[noreturn]] void Throw(int code, const std::string& what) const;
    void ReadAt(std::int64_t offset, void* dst, std::size_t bytes, const char* what);

    int fd_ = -1;
    std::string path_;
    std::int64_t length_ = 0;
    std::int64_t position_ = 0;
    std::vector<unsigned char> record_;
};

} // namespace velt::analysis

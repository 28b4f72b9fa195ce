#pragma once
// The one place where the trajectory reader touches bytes: the file is
// mapped read-only and walked by the base library's big-endian codec, which
// checks both length words of every record and every field against the
// bytes that remain before anything is taken from them.
#include "VeltBS/ByteCodec.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace velt::analysis {

// A framing or reading fault: the reader's result code and a message that
// names the file, the record and the byte offset.
struct FramedInputFault {
    int code;
    std::string message;
};

class FramedInput {
public:
    FramedInput() = default;
    FramedInput(const FramedInput&) = delete;
    FramedInput& operator=(const FramedInput&) = delete;
    ~FramedInput() { Close(); }

    // Maps the file; false when it cannot be opened.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return image_.has_value(); }

    std::int64_t Length() const { return static_cast<std::int64_t>(size_); }
    std::int64_t Position() const { return image_ ? static_cast<std::int64_t>(image_->Position()) : 0; }

    // The leading length word of the next record, without taking it.
    std::int32_t PeekLength(const char* what);
    // The next record, which must have `expected` bytes; `what` names it in
    // the message of a fault.
    base::ByteReader Record(std::int64_t expected, const char* what);

private:
    std::string path_;
    void* map_ = nullptr;
    std::size_t size_ = 0;
    std::optional<base::ByteReader> image_;
};

} // namespace velt::analysis

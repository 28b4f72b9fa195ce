#include "FramedInput.h"

#include "analysis/SimReader.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velt::analysis {

bool FramedInput::Open(const std::string& path)
{
    Close();
    path_ = path;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        return false;
    struct stat st;
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        return false;
    }
    length_ = st.st_size;
    position_ = 0;
    return true;
}

void FramedInput::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

std::string FramedInput::Where() const
{
    return path_ + ", byte " + std::to_string(position_);
}

void FramedInput::Throw(int code, const std::string& what) const
{
    throw FramedInputFault{code, path_ + ": " + what};
}

void FramedInput::ReadAt(std::int64_t offset, void* dst, std::size_t bytes, const char* what)
{
    if (fd_ < 0)
        Throw(SIM_READ_FAILED, std::string("the file is closed (") + what + ")");
    auto* out = static_cast<unsigned char*>(dst);
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::pread(fd_, out + done, bytes - done, static_cast<off_t>(offset + std::int64_t(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            Throw(SIM_READ_FAILED, std::string("cannot read ") + what + " at byte " + std::to_string(offset) + ": "
                      + std::strerror(errno));
        if (n == 0)
            Throw(SIM_READ_FAILED, std::string("the file ends inside ") + what + " at byte "
                      + std::to_string(offset + std::int64_t(done)));
        done += static_cast<std::size_t>(n);
    }
}

std::int32_t FramedInput::PeekLength(const char* what)
{
    if (length_ - position_ < 4)
        Throw(SIM_READ_FAILED, std::string("the file ends before ") + what + " at byte " + std::to_string(position_));
    unsigned char word[4];
    ReadAt(position_, word, 4, what);
    return Int(word);
}

const unsigned char* FramedInput::RecordOf(std::int64_t a, std::int64_t b, std::int64_t& length, const char* what)
{
    const std::int32_t lead = PeekLength(what);
    if (lead != a && lead != b)
        Throw(SIM_BAD_RECORD, std::string(what) + " at byte " + std::to_string(position_) + " has length "
                  + std::to_string(lead) + ", expected " + std::to_string(a)
                  + (a != b ? " or " + std::to_string(b) : std::string()));
    length = lead;
    // Both words and the data must be in the file before anything is
    // allocated for them.
    if (length_ - position_ < length + 8)
        Throw(SIM_READ_FAILED, std::string("the file ends inside ") + what + " at byte " + std::to_string(position_));
    record_.resize(static_cast<std::size_t>(length) + 4);
    ReadAt(position_ + 4, record_.data(), record_.size(), what);
    const std::int32_t trail = Int(record_.data() + length);
    if (trail != lead)
        Throw(SIM_BAD_RECORD, std::string(what) + " at byte " + std::to_string(position_) + " ends with length "
                  + std::to_string(trail) + ", expected " + std::to_string(lead));
    position_ += length + 8;
    return record_.data();
}

const unsigned char* FramedInput::Record(std::int64_t expected, const char* what)
{
    std::int64_t length = 0;
    return RecordOf(expected, expected, length, what);
}

float FramedInput::Float(const unsigned char* p)
{
    return std::bit_cast<float>(static_cast<std::uint32_t>(Int(p)));
}

void FramedInput::Floats(const unsigned char* p, float* dst, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i, p += 4)
        dst[i] = Float(p);
}

} // namespace velt::analysis

#include "FramedInput.h"

#include "analysis/SimReader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velt::base;

namespace velt::analysis {

bool FramedInput::Open(const std::string& path)
{
    Close();
    path_ = path;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    size_ = static_cast<std::size_t>(st.st_size);
    if (size_ > 0) {
        // Frames are read once, front to back.
        map_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map_ == MAP_FAILED) {
            map_ = nullptr;
            ::close(fd);
            return false;
        }
        ::madvise(map_, size_, MADV_SEQUENTIAL);
    }
    ::close(fd);
    static const unsigned char none = 0;
    image_.emplace(map_ ? map_ : &none, size_, path);
    return true;
}

void FramedInput::Close()
{
    image_.reset();
    if (map_)
        ::munmap(map_, size_);
    map_ = nullptr;
    size_ = 0;
}

std::int32_t FramedInput::PeekLength(const char* what)
{
    if (!image_)
        throw FramedInputFault {SIM_READ_FAILED, path_ + ": the file is closed (" + what + ")."};
    if (image_->Remaining() < 4)
        throw FramedInputFault {SIM_READ_FAILED,
                                path_ + ": byte " + std::to_string(image_->Position()) + ": the file ends before " +
                                    what + "."};
    return base::LoadBigInt(image_->Rest().data());
}

base::ByteReader FramedInput::Record(std::int64_t expected, const char* what)
{
    if (!image_)
        throw FramedInputFault {SIM_READ_FAILED, path_ + ": the file is closed (" + what + ")."};
    try {
        return image_->Record(expected);
    } catch (const base::ByteReadError& e) {
        throw FramedInputFault {SIM_BAD_RECORD, std::string(e.what()) + " (" + what + ")"};
    }
}

} // namespace velt::analysis

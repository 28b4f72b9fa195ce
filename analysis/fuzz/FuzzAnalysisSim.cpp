// Fuzz target of the analysis program's trajectory reader: header, then
// frames until the reader refuses one.
#include "analysis/SimReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

using namespace velt::analysis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The reader opens a path: the input goes into an anonymous file.
    const int fd = ::memfd_create("sim", 0);
    if (fd < 0)
        return 0;
    if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) {
        ::close(fd);
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    {
        SimReader reader(path.c_str());
        if (reader.ReadHeader() == SIM_OK)
            for (int frame = 0; frame < 64 && reader.ReadStep() == SIM_OK; ++frame) { }
    }
    ::close(fd);
    return 0;
}

// libFuzzer target: the host's reader of the worker's frames takes any
// stream to its end or to the first frame that is not the worker's, never
// reading past what arrived.
#include "WorkerPipe.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using namespace velt::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = ::memfd_create("worker-pipe", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (WorkerPipe::WriteFully(fd, data, size) && ::lseek(fd, 0, SEEK_SET) == 0) {
        std::uint32_t type = 0;
        std::vector<unsigned char> payload;
        while (WorkerPipe::ReadFrame(fd, type, payload)) {
            int code = 0;
            std::string why;
            if (type == WorkerPipe::kResult)
                WorkerPipe::DecodeResult(payload, code, why);
        }
    }
    ::close(fd);
    return 0;
}

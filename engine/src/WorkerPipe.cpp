#include "WorkerPipe.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace velt::engine {

namespace WorkerPipe {

bool WriteFully(int fd, const void* data, std::size_t n)
{
    const auto* p = static_cast<const unsigned char*>(data);
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

bool ReadFully(int fd, void* data, std::size_t n)
{
    auto* p = static_cast<unsigned char*>(data);
    while (n > 0) {
        const ssize_t r = ::read(fd, p, n);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

} // namespace WorkerPipe

using namespace WorkerPipe;

void PipeHost::SetMaxStep(int step)
{
    Send(kMaxStep, &step, sizeof step);
}
void PipeHost::SetCurrentStep(int step)
{
    Send(kCurrentStep, &step, sizeof step);
}

void PipeHost::Poll(bool& canceled, bool& displayed)
{
    Send(kPoll, nullptr, 0);
    std::int32_t answer[2] = {1, 0};
    if (!ReadFully(in, answer, sizeof answer))
        answer[0] = 1; // the host is gone: stop
    canceled = answer[0] != 0;
    displayed = answer[1] != 0;
}

void PipeHost::SendResult(int code)
{
    const std::int32_t value = code;
    const std::uint64_t head[2] = {kResult, sizeof value};
    if (WriteFully(out, head, sizeof head))
        WriteFully(out, &value, sizeof value);
}

void PipeHost::SendBlock(const std::vector<unsigned char>& block)
{
    Send(kBlock, block.data(), block.size());
}

void PipeHost::Send(std::uint32_t type, const void* data, std::size_t n)
{
    const std::uint64_t head[2] = {type, n};
    // Without its host the run has no one to report to.
    if (!WriteFully(out, head, sizeof head) || (n > 0 && !WriteFully(out, data, n)))
        std::_Exit(kExitBase + 1);
}

} // namespace velt::engine

#pragma once
// The connection between MDMAIN (in the host's process) and the worker
// that runs LAMMPS (its rank 0 under MPI): framed requests from the worker,
// answers to polls back, and the run's outcome last.
#include "EngineHost.h"

#include <cstddef>
#include <cstdint>

#pragma GCC visibility push(default)

namespace velt::engine {

namespace WorkerPipe {

// The worker's exit code is this plus 0 (normal end), 1 (error) or 2
// (cancelled); LAMMPS itself exits with 1 on a fault.
constexpr int kExitBase = 40;
enum Message : std::uint32_t { kMaxStep = 1, kCurrentStep = 2, kPoll = 3, kBlock = 4, kResult = 5 };

bool WriteFully(int fd, const void* data, std::size_t n);
bool ReadFully(int fd, void* data, std::size_t n);

} // namespace WorkerPipe

// The worker's side: every host call goes over the pipe.
class PipeHost : public EngineHost {
public:
    PipeHost(int toParent, int fromParent) : out(toParent), in(fromParent) { }
    void SetMaxStep(int step) override;
    void SetCurrentStep(int step) override;
    void Poll(bool& canceled, bool& displayed) override;
    void SendBlock(const std::vector<unsigned char>& block) override;
    // The run's outcome (0 normal end, 1 error, 2 cancelled), last of all.
    void SendResult(int code);

private:
    void Send(std::uint32_t type, const void* data, std::size_t n);
    int out, in;
};

} // namespace velt::engine

#pragma GCC visibility pop

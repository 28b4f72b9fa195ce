// Fuzz target of the trajectory reader: header, every step, snapshot rebuild
// and trajectory lines over an in-memory file.
#include "VeltBS/CFile64.h"
#include "VeltBS/FsException.h"
#include "VeltDB/KesDbSim.h"
#include "VeltDB/TrajectoryHeaderReader.h"

#include <string>

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

using namespace velt::base;
using namespace velt::db;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    int fd = memfd_create("sim", 0);
    if (fd < 0)
        return 0;
    if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) {
        ::close(fd);
        return 0;
    }
    ::lseek(fd, 0, SEEK_SET);
    // The header walk that merges and the analysis readers share.
    TrajectoryHeader header;
    try {
        velt::db::ReadTrajectoryHeader("/proc/self/fd/" + std::to_string(fd), header);
    } catch (const velt::db::TrajectoryHeaderError&) {
        // A refused header is an expected outcome, as below.
    } catch (const velt::base::ByteReadError&) {
    }
    CFile64 file(fd, TRUE);
    KesDbSim sim;
    try {
        sim.ReadHead(&file);
        const int last = sim.storedSteps < 4 ? sim.storedSteps : 4;
        for (int step = 0; step <= last; ++step) {
            sim.ReadStep(&file, step);
            sim.UpdateMcr(1, 1, step % 2);
        }
        sim.CreateTraj(&file, 1, last, 3, 1, 1, 1);
    } catch (const FsException&) {
        // Refusing a damaged file is the expected outcome.
    }
    return 0;
}

// Fuzz target of the trajectory reader's look into the MD input document:
// the per-atom flags and vectors of a system of 4 atoms in 2 kinds.
#include "VeltBS/FsException.h"
#include "VeltDB/KesDbSim.h"
#include "platform/File.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

using namespace velt::base;
using namespace velt::db;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    int fd = memfd_create("zep", 0);
    if (fd < 0)
        return 0;
    if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) {
        ::close(fd);
        return 0;
    }
    CFile file;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const bool open = file.Open(path.c_str(), CFile::modeRead);
    ::close(fd);
    if (!open)
        return 0;
    KesDbSim sim;
    sim.atomCount = 4;
    sim.kindCount = 2;
    try {
        sim.ReadZepInfo(&file);
    } catch (const FsException&) {
        // Refusing a document of another system or a damaged one is expected.
    }
    return 0;
}

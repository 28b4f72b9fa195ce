// libFuzzer target: a potential function file and a function-type table
// made of arbitrary bytes are read without a crash or an unbounded read.
#include "VeltDocument/FunctypeDoc.h"
#include "VeltForcefield/PotLibFile.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

using namespace velt::doc;
using namespace velt::ff;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    char path[] = "/tmp/ff-fuzz-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0)
        return 0;
    if (::write(fd, data, size) != static_cast<ssize_t>(size)) {
        ::close(fd);
        ::unlink(path);
        return 0;
    }
    ::close(fd);
    PotLibFile f;
    f.Read(path);
    (void)f.Format();
    FunctypeDoc t;
    t.Read(path);
    ::unlink(path);
    return 0;
}

// libFuzzer target of the readers of a run's status: whether its status
// file says it ended normally, and the step of the restart file of a run
// that stopped. The bytes stand for both files.
#include "VeltDocument/CZepDoc.h"
#include "testing/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace velt::doc;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string folder = fuzz_support::Folder();
    for (const char* tail : {".sts", ".rst", ".sim"})
        if (!fuzz_support::WriteFile(folder + "/run" + tail, data, size))
            return 0;
    const bool normal = CZepDoc::RunEndedNormally(folder.c_str(), "run");
    const int step = CZepDoc::StoppedRunRestartStep(folder.c_str(), "run");
    if (normal && step != -1)
        std::abort(); // a run that ended normally did not stop
    return 0;
}

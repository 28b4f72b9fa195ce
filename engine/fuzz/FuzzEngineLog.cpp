// libFuzzer target: the readers of LAMMPS's log and of a launcher's output,
// and the reading of LAMMPS's error line into the engine's words, take any
// text.
#include "EngineLog.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view log(reinterpret_cast<const char*>(data), size);
    const std::string error = velt::engine::LastLammpsError(log);
    if (!error.empty() && error.rfind("ERROR", 0) != 0)
        std::abort();
    if (velt::engine::LastTextLine(log).size() > size)
        std::abort();
    const velt::engine::LammpsFailure failure = velt::engine::ReadLammpsFailure(error);
    if (failure.text.size() > error.size())
        std::abort();
    if (velt::engine::RunFailureText(failure, 12, 100, "").find("The MD run stopped after step 12 of 100: ") != 0)
        std::abort();
    return 0;
}

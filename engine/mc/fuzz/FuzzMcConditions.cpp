// libFuzzer target: the condition file reader refuses any bytes with its own
// error, and what it accepts writes back to a text that reads the same.
#include "VeltMc/McConditions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace velt::mc;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    McConditions c;
    try {
        c = ReadMcConditions(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const McFileError&) {
        return 0;
    }
    const std::string text = WriteMcConditions(c);
    const McConditions back = ReadMcConditions(text);
    if (WriteMcConditions(back) != text)
        std::abort();
    return 0;
}

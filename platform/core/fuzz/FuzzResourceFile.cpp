// Fuzz target of the language resource reader: any text is taken or refused
// with a line number, and what was taken can be looked up.
#include "platform/Resources.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::size_t Count(const std::vector<platform::MenuEntry>& entries)
{
    std::size_t n = entries.size();
    for (const platform::MenuEntry& e : entries)
        n += Count(e.children) + static_cast<std::size_t>(e.text.GetLength());
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::ResourceFile res;
    std::string error;
    if (!res.Parse(std::string(reinterpret_cast<const char*>(data), size), &error)) {
        if (error.empty())
            std::abort(); // a refusal always says where and why
        return 0;
    }
    volatile std::size_t seen = 0;
    for (UINT id : {0u, 1u, 100u, 101u, 128u, 200u, 57600u})
        seen = seen + res.GetString(id).GetLength();
    for (UINT id : {1u, 2u, 128u})
        if (const auto* menu = res.GetMenu(id))
            seen = seen + Count(*menu);
    for (UINT id : {1u, 2u, 128u})
        if (const auto* accels = res.GetAccelerators(id))
            seen = seen + accels->size();
    return 0;
}

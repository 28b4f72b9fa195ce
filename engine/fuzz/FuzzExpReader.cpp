// libFuzzer target: the engine input reader and the system checks behind it
// must refuse any bytes with their own errors, never read out of bounds.
#include "Dynacore/ExpReader.h"
#include "SystemModel.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<unsigned char> bytes(data, data + size);
    try {
        BuildSystemModel(ExpReader::ReadBytes(bytes, "fuzz.exp"));
    } catch (const ExpReadError&) {
    } catch (const UnsupportedInput&) {
    }
    return 0;
}

// Fuzz target of the BMP reader: any file is read or refused without a
// fault, and a picture read has as many pixels as its size says.
#include "VeltBS/CBmpFile.h"
#include "testing/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace velt::base;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz_support::Path("picture.bmp");
    if (!fuzz_support::WriteFile(path, data, size))
        return 0;
    CBmpFile bmp;
    CBmpFile::Palette palette;
    if (bmp.ReadImage(path.c_str(), &palette) &&
        bmp.bitmap.pixels.size() != std::size_t(bmp.bitmap.width) * std::size_t(bmp.bitmap.height))
        std::abort();
    return 0;
}

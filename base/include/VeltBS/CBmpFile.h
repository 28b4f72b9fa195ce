#pragma once
// Reads a Windows BMP file into an image in memory, with its colour table
// as a palette, for the pictures the programs keep beside them.
#include "platform/Types.h"

#include <cstdint>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::base {

class CBmpFile {
public:
    // Pixels as 0x00RRGGBB, top row first.
    struct Bitmap {
        int width = 0;
        int height = 0;
        int bitsPerPixel = 0; // as stored in the file
        std::vector<std::uint32_t> pixels;
        bool IsEmpty() const { return pixels.empty(); }
    };
    // The colour table, as packed 0x00BBGGRR values.
    struct Palette {
        std::vector<COLORREF> entries;
    };

    CBmpFile() = default;
    virtual ~CBmpFile();

    // 1 when the image was read (it replaces an earlier one); 0 when the
    // file cannot be read or is not a valid BMP, leaving bitmap as it was.
    // The palette is filled for pictures of 256 colours or fewer.
    int ReadImage(const char* path, Palette* palette);

    Bitmap bitmap;
};

// A 24-bit picture as a BMP file stores it: rows bottom-up, blue, green,
// red, each row padded to a multiple of 4 bytes.
struct Dib24 {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> bits;

    static int RowBytes(int width) { return (width * 3 + 3) / 4 * 4; }
    int ImageSize() const { return RowBytes(width) * height; }
};

// The name a bitmap is saved under: ".bmp" is appended unless the name
// already ends in exactly ".bmp" (case counts, as the views always did).
std::string BmpFileName(const std::string& name);
// The bytes of a 24-bit BMP file: 14-byte file header, 40-byte info header,
// the pixels; unused header fields are 0.
std::string EncodeBmp24(const Dib24& image);
// Writes the file through a temporary name and a rename: false, and no
// file left behind, when it cannot be written.
bool WriteBmp24(const std::string& path, const Dib24& image);

} // namespace velt::base

#pragma GCC visibility pop

#pragma once
// Reads a Windows BMP file into an image in memory, with its colour table
// as a palette, for the pictures the programs keep beside them.
#include "platform/Types.h"

#include <cstdint>
#include <vector>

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

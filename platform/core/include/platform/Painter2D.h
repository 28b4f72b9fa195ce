#pragma once
// A small 2D painter for text and rectangle overlays drawn over a 3D
// picture: the windows implement it on their toolkit's painter; the tests
// use the recorder. Colours are packed 0x00BBGGRR values, coordinates are
// device pixels with y from the top.
#include "platform/CString.h"

#include <cstdint>
#include <vector>

#pragma GCC visibility push(default)

namespace platform {

using ColorRef = std::uint32_t;

// A font request. A negative height asks for that many pixels of character
// height; weight 700 is bold. The face "FONT" names no real face: the
// family hint then chooses (16 serif, 32 sans serif, anything else the
// painter's default).
struct FontDesc {
    int height = 0;
    int weight = 400;
    int italic = 0;
    int underline = 0;
    int family = 0;
    CString face;

    enum FAMILY { FAMILY_DEFAULT = 0, FAMILY_SERIF = 16, FAMILY_SANS = 32 };
    // The family that the face and hint ask for.
    int ResolvedFamily() const;
    int PixelHeight() const { return height < 0 ? -height : height; }
    friend bool operator==(const FontDesc&, const FontDesc&) = default;
};

struct TextExtent {
    int cx = 0;
    int cy = 0;
};

class Painter2D {
public:
    virtual ~Painter2D() = default;
    virtual void SetFont(const FontDesc& font) = 0;
    virtual void SetBkColor(ColorRef colour) = 0;
    virtual void SetTextColor(ColorRef colour) = 0;
    // The rectangle from (left, top) to (right, bottom), right and bottom
    // excluded.
    virtual void FillRect(int left, int top, int right, int bottom, ColorRef colour) = 0;
    // A one-pixel outline of the same rectangle.
    virtual void FrameRect(int left, int top, int right, int bottom, ColorRef colour) = 0;
    // Text with its top-left corner at (x, y) in the current font and colours.
    virtual void TextOut(int x, int y, const CString& text) = 0;
    virtual TextExtent GetTextExtent(const CString& text) = 0;
};

// Records every call; text extents come from a fixed cell of
// (pixel height / 2) x pixel height per character.
class RecordingPainter2D : public Painter2D {
public:
    enum KIND { FONT, BKCOLOR, TEXTCOLOR, FILL, FRAME, TEXT };
    struct Call {
        KIND kind = FONT;
        int x = 0, y = 0, x2 = 0, y2 = 0;
        ColorRef colour = 0;
        CString text;
        FontDesc font;
    };

    void SetFont(const FontDesc& font) override;
    void SetBkColor(ColorRef colour) override;
    void SetTextColor(ColorRef colour) override;
    void FillRect(int left, int top, int right, int bottom, ColorRef colour) override;
    void FrameRect(int left, int top, int right, int bottom, ColorRef colour) override;
    void TextOut(int x, int y, const CString& text) override;
    TextExtent GetTextExtent(const CString& text) override;

    // The calls of one kind, in order.
    std::vector<Call> Of(KIND kind) const;

    std::vector<Call> calls;
    FontDesc font;
};

} // namespace platform

#pragma GCC visibility pop

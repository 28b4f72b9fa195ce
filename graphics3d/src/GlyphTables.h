#pragma once

#pragma GCC visibility push(default)

namespace velt::gc {

// Bitmap glyph tables compiled into the library.
namespace glyphtables {

// Codes 32..129: printable ASCII, then alpha, beta, gamma. 8 x 12, rows
// bottom first, baseline on row 1.
extern const unsigned char kBmpString[98][12];
// Codes 32..126 of a fixed 8 x 13 face: rows bottom first, baseline on
// row 2, advance 8.
extern const unsigned char kFixed8x13[95][13];

} // namespace glyphtables

} // namespace velt::gc

#pragma GCC visibility pop

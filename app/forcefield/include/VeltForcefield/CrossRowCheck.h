#pragma once
// What Check Run says of the input's own potentials: a row of two molecule
// types that takes a library made for other kinds gives one type's atoms
// the parameters of the other's sites (water's hydrogens a methyl
// hydrogen's Lennard-Jones), which the engine cannot see in its input.
#include "VeltDocument/CZepDoc.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <vector>

#pragma GCC visibility push(default)

namespace velt::ff {

// The warning of such a row ("%s" the row, its library, what it is made
// for and the sites that take another's parameters).
inline constexpr UINT kStrCrossRowWarning = 8705;

// One warning line for each such row, in row order; none when every row of
// two molecule types takes a library made for both, or their models
// combined.
std::vector<CString> CrossRowWarnings(const velt::doc::CZepDoc& doc);

} // namespace velt::ff

#pragma GCC visibility pop

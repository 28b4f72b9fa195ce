#pragma once
// How much of a structure file (.bdl, .mol, .mcr, .cry, MDL molfile, .csf)
// its readers take: a larger file is refused by its size, unread.
#include "platform/File.h"

#include <cstdint>

namespace velt::db {

// At most the atoms one run holds (100 million), a line of some 80
// characters each, with their bonds.
inline constexpr platform::ReadLimit kStructureFileLimit {std::uint64_t(16) << 30, "a structure file"};

} // namespace velt::db

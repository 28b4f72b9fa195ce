#pragma once
// Random orders of lattice sites for the cell wizards, drawn with the
// suite's 15-bit generator so that a seeded run repeats its cell.
#include <vector>

#pragma GCC visibility push(default)

namespace velt::building {

// What a draw of exactly 1.0 means in the small-site branch: the liquid-crystal
// wizard draws again, the random cell takes the site of the previous draw
// (0 before the first), which is then drawn again when it is taken.
enum class WholeDraw { DrawAgain, PreviousSite };

// A random permutation of 0..sites-1. Up to 32767 sites each position draws
// floor(Random() × sites) until an unused site comes; above that, residues r
// of 0..32766 are drawn once each and bring r, r + 32767, r + 2·32767 …
// below sites. Empty for sites < 1.
std::vector<int> RandomPermutation(int sites, WholeDraw whole);

struct SiteOrder {
    int repeat = 1; // m: blocks along each axis
    std::vector<int> order; // a permutation of 0..perBlock·m^dimension - 1
};

// Sites for count molecules in blocks of perBlock sites repeated along
// dimension (2 or 3) axes: m is 1 when one block holds them, else the least
// m ≥ 2 with perBlock·m^dimension ≥ count.
SiteOrder RandomSiteOrder(int dimension, int perBlock, int count);

// The random cell's face-centred grid: the least k ≥ 1 with 4k³ ≥ count.
int FccGridSize(int count);

} // namespace velt::building

#pragma GCC visibility pop

/*
 * Draws random orders in which lattice sites are to be filled, and finds how many blocks per
 * direction a lattice needs to hold a given number of copies. RandomSiteOrder first settles the
 * block count, then has RandomPermutation shuffle all resulting sites, so the order may be longer
 * than the count asked for.
 */
#include "VeltBuilding/CellSiteOrder.h"

#include "VeltBS/Calc.h"

#include <cmath>
#include <cstdint>

using velt::base::Calc;

namespace velt::building {

namespace {

constexpr int kDraws = 32767; // Calc::Rand gives 0..32767

std::int64_t Power(std::int64_t base, int exponent)
{
    std::int64_t p = 1;
    while (exponent-- > 0)
        p *= base;
    return p;
}

} // namespace

std::vector<int> RandomPermutation(int sites, WholeDraw whole)
{
    std::vector<int> order;
    if (sites < 1)
        return order;
    order.reserve(static_cast<size_t>(sites));
    std::vector<char> used(static_cast<size_t>(sites), 0);
    if (sites <= kDraws) {
        int previous = 0;
        while (static_cast<int>(order.size()) < sites) {
            const double x = Calc::Random();
            int site;
            // A draw of exactly 1 would give an index equal to sites, one past the end of used.
            if (x == 1.0) {
                if (whole == WholeDraw::DrawAgain)
                    continue;
                // The previous site is already taken, so this draw is dropped below; only as the
                // very first draw does it yield site 0.
                site = previous;
            } else {
                site = static_cast<int>(std::floor(x * sites));
            }
            previous = site;
            if (used[static_cast<size_t>(site)])
                continue;
            used[static_cast<size_t>(site)] = 1;
            order.push_back(site);
        }
        return order;
    }
    // Each residue modulo 32767 is drawn once and brings its whole class.
    std::vector<char> residueUsed(kDraws, 0);
    while (static_cast<int>(order.size()) < sites) {
        const int r = Calc::Rand();
        // 32767 belongs to the same class as 0, so accepting it would list those sites twice.
        if (r >= kDraws || residueUsed[static_cast<size_t>(r)])
            continue;
        residueUsed[static_cast<size_t>(r)] = 1;
        // With 40000 sites, residue 5 brings 5 and 32772, which stay neighbours in the order.
        for (std::int64_t s = r; s < sites && static_cast<int>(order.size()) < sites; s += kDraws)
            order.push_back(static_cast<int>(s));
    }
    return order;
}

SiteOrder RandomSiteOrder(int dimension, int perBlock, int count)
{
    SiteOrder result;
    std::int64_t total = perBlock;
    if (perBlock < count) {
        result.repeat = 2;
        // For 100 copies with 4 sites per block in three dimensions, repeat 2 gives 32 sites and
        // repeat 3 gives 108, so it stops at 3.
        while (perBlock * Power(result.repeat, dimension) < count)
            ++result.repeat;
        total = perBlock * Power(result.repeat, dimension);
    }
    result.order = RandomPermutation(static_cast<int>(total), WholeDraw::DrawAgain);
    return result;
}

// Smallest k for which k³ cubes of 4 sites hold count: 1 up to 4 copies, 2 for 5 to 32.
int FccGridSize(int count)
{
    int k = 1;
    while (4 * Power(k, 3) < count)
        ++k;
    return k;
}

} // namespace velt::building

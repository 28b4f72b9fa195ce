// Times the check run's look at a start configuration (contact table,
// overlap search through the cell list, bonded spans) on 32,768 rigid
// waters (98,304 atoms) and prints the min/median/max of the times.
// Arguments: [repeats (5)].
#include "ExpBuilder.h"
#include "StartCheck.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace velt::engine;

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const SystemModel model = BuildSystemModel(WaterBox(32, 2, 100, 10, 1.0, 300.0));
    std::vector<double> times;
    std::size_t pairs = 0;
    for (int r = 0; r < repeats; ++r) {
        const auto start = std::chrono::steady_clock::now();
        const ContactTable contacts(model, {"O", "H"});
        pairs = FindOverlaps(model, contacts, kOverlapFraction).pairs;
        LongestBondedSpan(model);
        LongestPotentialRange(model, contacts);
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("start check of %zu atoms (%zu overlapping pairs): min %.3f s, median %.3f s, max %.3f s\n",
                model.atoms.size(), pairs, times.front(), times[times.size() / 2], times.back());
    return 0;
}

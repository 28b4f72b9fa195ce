// Times the build of an amorphous cell of ten polyethylene chains of 50
// units at 0.85 g/cm³ (3,020 atoms, 60-degree rotation steps) from the
// shipped chain, in a fresh work folder each round; prints every round, the
// median and the builder's result.
//
//   CellpackBench [rounds] [polymer folder]
// The polymer folder defaults to Polymer/polymer beside the program.
#include "CellBuilder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string folder =
        argc > 2 ? fs::path(argv[2]).string() + "/"
                 : (fs::canonical("/proc/self/exe").parent_path() / "Polymer" / "polymer").string() + "/";
    const fs::path work = fs::temp_directory_path() / ("CellpackBench." + std::to_string(::getpid()));
    fs::create_directories(work / "tmp");
    // C100H202 with the masses of the chain file.
    const double mass = 10 * (100 * 12.011 + 202 * 1.008);
    const double edge = std::cbrt(mass / 6.0221415e23 / (0.85 * 1e-24));
    std::ofstream(work / "ql.aci") << "300\n0.85\n1\n6\n" << edge << "\n" << edge << "\n1\nPE50 10 " << folder << "\n";
    std::vector<double> seconds;
    int code = 0;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        code = velt::cellpack::BuildCells("", (work.string() + "/").c_str());
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        std::printf("round %d: %.3f s\n", r + 1, seconds.back());
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("10 x PE50 at 0.85 g/cm3: median %.3f s over %d rounds, result %d\n", seconds[seconds.size() / 2],
                rounds, code);
    std::error_code ec;
    fs::remove_all(work, ec);
    return code == 0 ? 0 : 1;
}

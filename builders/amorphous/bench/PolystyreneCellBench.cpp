// Builds one amorphous cell of twenty polystyrene chains of 50 units at
// 1.04 g/cm³ (16,040 atoms, 300 K, 60-degree steps, a cube), the shipped
// 20-unit chain lengthened to 50; prints the wall time, the builder's result
// and the builder's log.
//
//   PolystyreneCellBench [polymer folder [cell file to keep]]
// The polymer folder defaults to Polymer/polymer beside the program.
#include "PolymerTemplates.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    fs::path shipped =
        argc > 1 ? fs::path(argv[1]) : fs::canonical("/proc/self/exe").parent_path() / "Polymer" / "polymer";
    // A folder named with a closing separator has its lists beside it all the same.
    if (!shipped.has_filename())
        shipped = shipped.parent_path();
    const fs::path work = fs::temp_directory_path() / ("PolystyreneCellBench." + std::to_string(::getpid()));
    const fs::path chains = work / "Polymer" / "polymer";
    fs::create_directories(chains);
    fs::create_directories(work / "Polymer" / "rblist");
    fs::copy_file(shipped / "PS20.mol", chains / "PS20.mol");
    fs::copy_file(shipped.parent_path() / "rblist" / "rblist_PS20.dat", work / "Polymer" / "rblist" / "rblist_PS20.dat");
    if (!polymer_templates::WriteLongerChain(chains.string() + "/", "PS20", "PS50", 50)) {
        std::fprintf(stderr, "The 50-unit chain cannot be made from %s.\n", shipped.c_str());
        return 1;
    }
    const polymer_templates::PolymerTemplate cell {"Polystyrene", "PS50", 20, 1.04};
    std::string text;
    const auto start = std::chrono::steady_clock::now();
    const int code = polymer_templates::BuildTemplate(cell, chains.string() + "/", (work / "cell").string(), text);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::ifstream spool(work / "cell" / "spool.txt");
    for (std::string line; std::getline(spool, line);)
        std::printf("%s\n", line.c_str());
    std::printf("20 x PS50 at 1.04 g/cm3: %.1f s, result %d\n", seconds, code);
    if (argc > 2)
        std::ofstream(argv[2], std::ios::binary) << text;
    std::error_code ec;
    fs::remove_all(work, ec);
    return code == 0 ? 0 : 1;
}

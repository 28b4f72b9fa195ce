// Grellan: the Monte Carlo engine. Runs in its work folder on the
// mc_cond.txt found there; exit 0 after writing the output system, else a
// line on standard error and at the end of the log, and exit 1.
#include "McRun.h"

#include <clocale>
#include <cstdio>
#include <fstream>

int main(int, char**)
{
    std::setlocale(LC_ALL, "C");
    std::string why;
    if (velt::mc::RunInFolder(".", why) != 0) {
        std::fprintf(stderr, "Grellan: %s\n", why.c_str());
        std::ofstream(velt::mc::kLogFileName, std::ios::app) << why << "\n";
        return 1;
    }
    return 0;
}

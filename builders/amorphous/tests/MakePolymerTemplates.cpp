// Gives the shipped polymer chains their charges and writes the shipped
// polymer cell templates from them:
//   MakePolymerTemplates <polymer chain folder> <template folder>
// e.g. MakePolymerTemplates data/Polymer/polymer data/Template/Polymers
#include "PolymerTemplates.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: MakePolymerTemplates <polymer chain folder> <template folder>\n");
        return 2;
    }
    try {
        const std::string chains = fs::absolute(argv[1]).string() + "/";
        const fs::path work = fs::temp_directory_path() / ("MakePolymerTemplates." + std::to_string(::getpid()));
        int failures = 0;
        for (const polymer_templates::PolymerTemplate& t : polymer_templates::kTemplates) {
            const std::string path = chains + t.chain + ".mol";
            const std::string charged = polymer_templates::ChargedChain(path);
            if (charged.empty()) {
                std::fprintf(stderr, "%s: cannot be read or charged.\n", path.c_str());
                return 1;
            }
            std::ofstream(path, std::ios::binary) << charged;
        }
        for (const polymer_templates::PolymerTemplate& t : polymer_templates::kTemplates) {
            std::string cell;
            const int code = polymer_templates::BuildTemplate(t, chains, (work / t.file).string(), cell);
            const fs::path out = fs::path(argv[2]) / (std::string(t.file) + ".bdl");
            if (code != 0 || cell.empty()) {
                std::fprintf(stderr, "%s: the cell builder returned %d; %s is left as it was.\n", t.file, code,
                             out.c_str());
                ++failures;
                continue;
            }
            std::ofstream(out, std::ios::binary) << cell;
            std::printf("%s\n", out.c_str());
        }
        std::error_code ec;
        fs::remove_all(work, ec);
        return failures ? 1 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

// Writes the shipped deposition example: MakeDepositionExample <potential
// library folder> <document path>.
#include "DepositionExample.h"

#include <cstdio>
#include <exception>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: MakeDepositionExample <potential library folder> <document.zep>\n");
        return 2;
    }
    try {
        velt::doc::CZepDoc doc;
        ff_test::BuildDepositionExample(doc, std::filesystem::absolute(argv[1]).c_str());
        if (!doc.OnSaveDocument(argv[2])) {
            std::fprintf(stderr, "Cannot write %s.\n", argv[2]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

// Fuzz target of the engine input converter's .zep reading: any bytes as
// the .zep, with an empty function-type table; must never crash or hang.
#include "VeltDocument/CnvExp.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace velt::doc;

namespace {

const std::string& Folder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/FuzzCnvExp.XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made)
            std::abort();
        const std::string f = made;
        if (FILE* ft = std::fopen((f + "/functype.dat").c_str(), "wb")) {
            std::fputs("1\n/* f */\n1 0 2 2\nf\na               b\n2.0             0.5\n", ft);
            std::fclose(ft);
        }
        return f;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& folder = Folder();
    const std::string zep = folder + "/in.zep";
    FILE* f = std::fopen(zep.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    CnvExp cnv;
    cnv.Convert("in", folder.c_str(), folder.c_str(), folder.c_str(), ".zep", ".exp", ".rst", "functype.dat");
    return 0;
}

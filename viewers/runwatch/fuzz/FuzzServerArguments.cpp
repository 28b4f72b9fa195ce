// Fuzz target of the local server programs' command lines: the input is the
// arguments after the program name, each ended by a NUL. Runwatch looks for
// its registration switch in the joined line; the live viewers take a switch
// only as the whole argument.
#include "MdDataObjImpl.h"
#include "live/LiveServerStart.h"
#include "testing/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args = fuzz_support::Arguments(data, size);
    args.insert(args.begin(), "Runwatch");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(args.size());
    const std::string found = velt::runwatch::FindRegistrationSwitch(argc, argv.data());
    if (!found.empty() && found != "RegServer" && found != "UnregServer")
        std::abort();
    for (int i = 1; i < argc; ++i)
        for (const char* name : {"RegServer", "Embedding", "Automation"})
            velt::live::IsSwitch(argv[static_cast<std::size_t>(i)], name);
    return 0;
}

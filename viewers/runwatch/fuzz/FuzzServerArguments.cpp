// Fuzz target of the local server programs' command lines: the input is the
// arguments after the program name, each ended by a NUL. Runwatch looks for
// its registration switch in the joined line; the live viewers take a switch
// only as the whole argument.
#include "MdDataObjImpl.h"
#include "live/LiveServerStart.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args {"Runwatch"};
    std::string arg;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += static_cast<char>(data[i]);
        }
    }
    if (!arg.empty())
        args.push_back(arg);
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

// Fuzz target of the main program's command line: the input is the
// arguments after the program name, each ended by a NUL. Whatever they are,
// the file to open is the first argument that is not one of the switches.
#include "CommandLine.h"
#include "testing/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using velt::mainwin::CommandLineInfo;
using velt::mainwin::ParseCommandLine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string> args = fuzz_support::Arguments(data, size);
    const CommandLineInfo info = ParseCommandLine(args);
    if (!info.path.empty()) {
        // The path is an argument as given, and no switch.
        bool given = false;
        for (const std::string& a : args)
            given = given || a == info.path;
        if (!given || ParseCommandLine({info.path}).kind != CommandLineInfo::Normal)
            std::abort();
    }
    return 0;
}

#pragma once
// The main program's command line: only the exact switches it knows are
// switches ("/" or "-", any case); every other argument is a path, since an
// absolute path starts with "/" too.
#include <string>
#include <vector>

namespace velt::mainwin {

struct CommandLineInfo {
    enum Kind { Normal, RegServer, Embedding, Automation } kind = Normal;
    // The file to open (the first path given), or empty.
    std::string path;
};

// args: the arguments after the program name.
CommandLineInfo ParseCommandLine(const std::vector<std::string>& args);

} // namespace velt::mainwin

#include "CommandLine.h"

#include <algorithm>
#include <cctype>

namespace velt::mainwin {

namespace {

// The switch's name without its lead-in and in lower case, or empty when
// the argument is not one of our switches.
CommandLineInfo::Kind SwitchOf(const std::string& arg, bool& isSwitch)
{
    isSwitch = false;
    if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-'))
        return CommandLineInfo::Normal;
    std::string name = arg.substr(1);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    isSwitch = true;
    if (name == "regserver")
        return CommandLineInfo::RegServer;
    if (name == "embedding")
        return CommandLineInfo::Embedding;
    if (name == "automation")
        return CommandLineInfo::Automation;
    isSwitch = false;
    return CommandLineInfo::Normal;
}

} // namespace

CommandLineInfo ParseCommandLine(const std::vector<std::string>& args)
{
    CommandLineInfo info;
    for (const std::string& arg : args) {
        bool isSwitch = false;
        const CommandLineInfo::Kind kind = SwitchOf(arg, isSwitch);
        if (isSwitch) {
            if (info.kind == CommandLineInfo::Normal)
                info.kind = kind;
            continue;
        }
        if (info.path.empty() && !arg.empty())
            info.path = arg;
    }
    return info;
}

} // namespace velt::mainwin

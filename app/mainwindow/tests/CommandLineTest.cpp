#include "CommandLine.h"

#include <gtest/gtest.h>

using velt::mainwin::CommandLineInfo;
using velt::mainwin::ParseCommandLine;

TEST(CommandLine, OnlyTheKnownSwitchesAreSwitchesEverythingElseIsAPath)
{
    struct Case {
        std::vector<std::string> args;
        CommandLineInfo::Kind kind;
        std::string path;
    };
    const Case cases[] = {
        {{}, CommandLineInfo::Normal, ""},
        {{"/REGSERVER"}, CommandLineInfo::RegServer, ""},
        {{"/regserver"}, CommandLineInfo::RegServer, ""},
        {{"-RegServer"}, CommandLineInfo::RegServer, ""},
        {{"-Embedding"}, CommandLineInfo::Embedding, ""},
        {{"/Automation"}, CommandLineInfo::Automation, ""},
        {{"/home/me/water.zep"}, CommandLineInfo::Normal, "/home/me/water.zep"},
        {{"/regserver2"}, CommandLineInfo::Normal, "/regserver2"},
        {{"-x"}, CommandLineInfo::Normal, "-x"},
        {{"a.zep", "b.zep"}, CommandLineInfo::Normal, "a.zep"},
    };
    for (const Case& c : cases) {
        const CommandLineInfo info = ParseCommandLine(c.args);
        EXPECT_EQ(info.kind, c.kind) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(info.path, c.path) << (c.args.empty() ? "" : c.args[0]);
    }
}

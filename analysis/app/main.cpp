// The analysis program: one analysis of a trajectory, chosen by the
// condition file named on the command line.
#include "AnalysisApp.h"

#include "platform/ui/Application.h"

int main(int argc, char** argv)
{
    platform::ui::Application app(argc, argv, "analysis");
    std::vector<std::string> args(argv + 1, argv + argc);
    return velt::analysis::RunAnalysisProgram(args);
}

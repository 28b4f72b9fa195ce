#pragma once
// Start-up of the analysis program: language resources, settings, the
// condition path from the command line, the progress dialog.
#include <string>
#include <vector>

namespace velt::analysis {

// Runs the program with its arguments (without the program's own name);
// the application object must exist. Returns the exit code.
int RunAnalysisProgram(const std::vector<std::string>& args);

} // namespace velt::analysis

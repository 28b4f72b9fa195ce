#pragma once
// The condition file of a Monte Carlo run, mc_cond.txt: sixteen lines, each
// a keyword, a run of tabs and a value. The main program writes it into the
// run's work folder and Grellan reads it there. Numbers are written and
// read without the user's locale; either line end is read.
#include <stdexcept>
#include <string>
#include <string_view>

namespace velt::mc {

class McFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The engine's log in the work folder; a failed run ends it with the line
// that says why.
inline constexpr const char* kLogFileName = "Mc.log";

struct McConditions {
    std::string inputFile = "McI.bdl";
    std::string outputFile = "McO.bdl";
    std::string simFile = "Mc.sim";
    int totalSteps = 1001;
    int averageInterval = 1; // steps between two samples of the averages
    double deltaX = 0.1, deltaY = 0.1, deltaZ = 0.1; // cell fractions
    double temperature = 300.0; // K
    // Folder and set name joined by one backslash, relative to the work folder.
    std::string potential = "PotLib\\vescaMM3";
    double scaling14 = 0.5; // 0..1
    int translation = 1, rotation = 1, twist = 1, inter14 = 1;
    double cutoff = 10.0; // Å
};

// The file's text, lines ending in LF; the flags are written as 0 or 1.
std::string WriteMcConditions(const McConditions& c);
// Throws McFileError naming the line for a missing line, a wrong keyword or
// a value that does not convert.
McConditions ReadMcConditions(std::string_view text);

} // namespace velt::mc

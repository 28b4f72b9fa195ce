#pragma once
// The dendrimer log, "dendrimer.log" in the output folder: the input, the
// start time, a line per dendron generation with the connection points
// chosen for the next one, an entry per surface molecule and the end time.
// Nothing reads it back; a log that cannot be created leaves the build
// running without one.
#include "Arborgen.h"

#include <ctime>
#include <fstream>
#include <string>

namespace velt::arborgen {

class CLogOut {
public:
    CLogOut(const std::string& outputFolder, std::time_t (*now)());
    void writeInputSummary(const CDenInput& input);
    void logDendronChoice(const CDenInput& input, int generation, int kind);
    void logConnectionCount(int count);
    void logConnectionPoint(int candidate, double weight);
    void logSurfaceStart();
    void logSurfaceMolecule(const CDenInput& input, int point, int kind);
    void logSurfaceEnd();
    void writeEndBlock();

    // "yyyy.M.d. HH:mm" in local time.
    static std::string DateAndTime(std::time_t when);

private:
    void Put(const std::string& text);

    std::ofstream m_out;
    std::time_t (*m_now)();
};

} // namespace velt::arborgen

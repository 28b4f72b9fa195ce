#pragma once
// What the engine takes from the logs of a worker that ended without a
// result: LAMMPS's last error line, and the last line a launcher printed.
#include <string>
#include <string_view>

#pragma GCC visibility push(default)

namespace velt::engine {

// The last line of LAMMPS's log that starts with "ERROR"; empty when none.
std::string LastLammpsError(std::string_view log);
// The last line with more than blanks and dashes; empty when none.
std::string LastTextLine(std::string_view log);

} // namespace velt::engine

#pragma GCC visibility pop

#pragma once
// Where things are: the running program's folder, the user's home and
// configuration folders. Tests override them through the environment.
#include <string>

#pragma GCC visibility push(default)

namespace platform {

// The folder of the running executable, without a trailing '/'.
// VELT_PROGRAM_DIR, or SetProgramDirOverride, replaces it (tests).
std::string ProgramDir();
void SetProgramDirOverride(const std::string& dir);

// $HOME (falls back to the password database).
std::string HomeDir();

// $XDG_CONFIG_HOME, else ~/.config.
std::string ConfigDir();

// Joins two path parts with one '/'.
std::string JoinPath(const std::string& a, const std::string& b);

} // namespace platform

#pragma GCC visibility pop

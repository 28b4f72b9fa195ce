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

// dir as a folder of this user's alone, made (mode 0700) when missing, in a
// place others may write (the temporary folder): empty, and why in words
// ("is open to other users"), when it is a link, no folder, another user's
// or open to others, or cannot be made.
std::string OwnFolder(const std::string& dir, std::string& why);

// The user's own folder in the temporary folder (velt-{uid}); empty, and why
// in words, when it cannot be used.
std::string OwnTempFolder(std::string& why);

} // namespace platform

#pragma GCC visibility pop

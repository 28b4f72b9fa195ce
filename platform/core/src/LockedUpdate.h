#pragma once
#include <functional>
#include <string>

#pragma GCC visibility push(default)

namespace platform::detail {

// Read-modify-write of a whole file under an exclusive lock held on the
// file itself. update gets the current text ("" for a missing file) and
// returns false to leave the file as it is. The new text is written to a
// temporary file and renamed into place. Returns false when the file could
// not be created, locked or replaced.
bool LockedUpdate(const std::string& path, const std::function<bool(std::string&)>& update);

} // namespace platform::detail

#pragma GCC visibility pop

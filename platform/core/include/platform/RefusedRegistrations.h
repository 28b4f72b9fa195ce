#pragma once
// Registrations refused at start-up (a dialog template whose id another
// module already holds, ...). A program keeps running with the first
// holder; the test support fails every test program in which this list
// is not empty, so a clash is found before it ships.
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace platform {

void NoteRefusedRegistration(std::string what);
std::vector<std::string> RefusedRegistrations();
// Returns the list and empties it (for the tests of a registry itself).
std::vector<std::string> TakeRefusedRegistrations();

} // namespace platform

#pragma GCC visibility pop

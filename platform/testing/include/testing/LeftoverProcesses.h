#pragma once
// Ends what a test program started and left running.

namespace testing_support {

// Sends SIGTERM to every process below this one (servers the tests started,
// their engines and viewers). Returns how many were sent it.
int EndLeftoverProcesses();

} // namespace testing_support

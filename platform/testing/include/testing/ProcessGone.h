#pragma once
// Whether a process a test started has gone for good.

namespace testing_support {

// True when the process pid has ended and been collected (is no longer in
// the process table, not even as a zombie) within the milliseconds given.
bool ProcessGone(int pid, int milliseconds = 5000);

} // namespace testing_support

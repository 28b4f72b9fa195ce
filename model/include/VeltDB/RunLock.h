#pragma once
// The lock by which a running MD run owns its name in its folder: an
// open-file-description lock on {name}.lck, held by the engine for the
// run's life (its worker inherits it) and released by the kernel when the
// last process that holds it ends, so a run that crashed never blocks the
// next. A second run of the name is refused before it opens any file.
#include <string>

#pragma GCC visibility push(default)

namespace velt::db {

class RunLock {
public:
    static constexpr char kTail[] = ".lck";

    RunLock() = default;
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Takes the lock of the run name in the folder. False, and a sentence
    // for the user in why, when a live run holds it or it cannot be made.
    bool Acquire(const std::string& folder, const std::string& name, std::string& why);
    // Removes the lock file and gives the lock up.
    void Release();
    // The descriptor that holds the lock, for a child process to inherit;
    // -1 when none is held.
    int Fd() const { return m_fd; }

    // Whether a live run holds the lock of the name now; never takes it.
    static bool IsHeld(const std::string& folder, const std::string& name);
    // Whether a live run writes the file at path now: its folder and its
    // name without the tail name the run.
    static bool IsHeldOver(const std::string& path);
    // The sentence that refuses a second run of the name.
    static std::string HeldText(const std::string& folder, const std::string& name);

private:
    int m_fd = -1;
    std::string m_path;
};

} // namespace velt::db

#pragma GCC visibility pop

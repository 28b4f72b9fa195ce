#pragma once
// The ends a user does not choose that come from outside: SIGTERM and
// SIGHUP (a shutdown, a logout, a closed terminal), the display that goes
// (an X server that ends or crashes, a remote session that closes), and the
// session manager's request to save before it ends the session. Each
// modified document's recovery copy is written first, as at a fault that
// escaped every guard, and the program's ending steps run
// (platform/EndingSteps.h); then the program ends as the signal says, or
// with code 1 as Qt ends a program without its display, asking nothing. A
// second signal, or copies not written within the grace time, end it at
// once.

#pragma GCC visibility push(default)

namespace platform::ui {

class EndingSignals {
public:
    // Once per process, after the Qt application exists. A signal that the
    // program was started to ignore (nohup) stays ignored. Qt's messages go
    // on to the handler installed before.
    static void Install();
    // How long the event loop has to keep the work before the end comes
    // without it; tests shorten it.
    static void SetGraceSeconds(unsigned seconds);
    static constexpr unsigned kDefaultGraceSeconds = 10;
};

} // namespace platform::ui

#pragma GCC visibility pop

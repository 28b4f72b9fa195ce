// Holds one connection to the X server for the life of an OpenGL test
// process, opened before any window code runs.
//
// An X server without -noreset (xvfb-run's default) resets whenever its last
// client leaves, and drops a connection that arrives during that reset: with
// many test processes starting and ending at once, a test now and then could
// not connect to its display and Qt aborted it. While this connection stands
// the server never resets, so only this first connect can meet a reset, and
// it tries again instead of failing.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

Display* OpenDisplayPatiently()
{
    if (!std::getenv("DISPLAY"))
        return nullptr;
    Display* display = nullptr;
    for (int attempt = 0; attempt < 100 && !display; ++attempt) {
        display = XOpenDisplay(nullptr);
        if (!display)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!display)
        std::fprintf(stderr, "cannot open the X display %s\n", std::getenv("DISPLAY"));
    return display;
}

// Left open to the end: the server closes it when the process ends.
[[maybe_unused]] Display* const heldDisplay = OpenDisplayPatiently();

} // namespace

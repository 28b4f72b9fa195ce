#pragma once
// The program's top-level windows: where they open on the screen, and
// whether the program's event loop runs (a program ends with its last
// frame only then).
class QWidget;

#pragma GCC visibility push(default)

namespace platform::ui {

// The corners of the screen where the suite's windows open: each program
// its own, so that windows that show together do not hide each other.
enum class ScreenPlace { TopLeft, TopRight, BottomRight, BottomLeft };

// Moves a top-level window into a corner of its screen's free area with its
// whole frame, title bar included, on the screen; a window larger than the
// free area is made smaller. Call it once the window has its size. The
// window `stacked` places of its corner's stack from the corner opens below
// (above, in a bottom corner) that many windows of its size, so that windows
// of one kind open side by side rather than on top of each other.
void PlaceOnScreen(QWidget* window, ScreenPlace place, int stacked = 0);

// True while Application::Run's event loop runs.
bool MainLoopRunning();

} // namespace platform::ui

#pragma GCC visibility pop

#pragma once
// The program's top-level windows: where they open on the screen, and
// whether the program's event loop runs (a program ends with its last
// frame only then).
class QWidget;
class QMargins;
class QRect;
class QSize;

#pragma GCC visibility push(default)

namespace platform::ui {

// The corners of the screen where the suite's windows open: each program
// its own, so that windows that show together do not hide each other. The
// halves of the right edge hold the two live windows of a run: each is made
// no taller than half the free area, so that neither covers the other.
enum class ScreenPlace { TopLeft, TopRight, BottomRight, BottomLeft, RightUpperHalf, RightLowerHalf };

// Moves a top-level window into a corner of its screen's free area with its
// whole frame, title bar included, on the screen; a window larger than the
// free area is made smaller. Call it once the window has its size. The
// window `stacked` places of its corner's stack from the corner opens below
// (above, in a bottom corner) that many windows of its size, so that windows
// of one kind open side by side rather than on top of each other.
void PlaceOnScreen(QWidget* window, ScreenPlace place, int stacked = 0);
// The client rectangle PlaceOnScreen gives a window of size whose window
// manager's frame adds frame, on a screen whose free area is free.
QRect PlaceInArea(const QRect& free, const QMargins& frame, const QSize& size, ScreenPlace place, int stacked = 0);

// As PlaceOnScreen, in the first place of the corner's stack where the
// window covers no shown window of its kind: a window of the same program
// file (of any process of it) whose title ends with titleTail. The windows
// of two runs then open side by side, whichever process shows them and
// whichever of them closed first. Without window places other programs can
// read (only X11 has them), the place of fallbackStacked is taken.
void PlaceBesideOwnKind(QWidget* window, ScreenPlace place, const char* titleTail, int fallbackStacked = 0);

// Moves a top-level window that is not shown yet down and to the right, a
// title bar's height at a time, while a window of the same program (of
// another process of it too) stands at its place: windows of one kind
// opened one after another then cascade, none wholly over the one before.
// Only where windows have places that other programs can read (X11).
void CascadeFromOwnKind(QWidget* window);

// Makes a window that would reach past its screen's free area (at a large
// scale factor, on a small screen) small enough to fit it, frame included,
// and moves it inside; a window that fits is left as it is. The layout
// must allow the smaller size: see ScrolledPageHost.
void FitOnScreen(QWidget* window);
// Puts a scrolled area into area's layout and returns the widget whose
// layout takes the pages: the area asks for room for the largest page and
// scrolls when the screen gives less, so that no page is cut off.
QWidget* ScrolledPageHost(QWidget* area);

// Keeps the dialogs of the programs this one starts above window: its
// window id goes to them in their environment. Only on a window system
// whose windows have ids that other programs can name (X11).
void OfferOwnerWindow(QWidget* window);
// Makes a top-level window a transient of the window the starting program
// offered: above it, as its dialog is, and not above every other window.
// False when no window was offered.
bool KeepAboveOwner(QWidget* window);
// The environment variable that carries the offered window's id.
inline constexpr char kOwnerWindowVariable[] = "VELT_OWNER_WINDOW";

// Brings a shown top-level window to the top and gives it the keyboard, as
// the user's click on it would. For windows the user's own command brings
// up (the progress window of the run the user started, the status at its
// end): a window manager would otherwise leave them behind the window that
// has the focus.
void ActivateForUser(QWidget* window);
// Hides a top-level window; when it had the keyboard, the window it belongs
// to gets it back, as when the user closes a dialog of that window, and
// stays where it is among the others. A window manager would otherwise
// hand the keys to a window of its own choosing, such as a viewer that
// opened while the dialog was in front.
void HideGivingBackKeys(QWidget* window);
// Shows a top-level window without taking the keyboard from the window the
// user is in, and places it directly below that window, above every other:
// in sight, and not over what the user reads. For windows the suite opens
// on its own (the live windows, the viewer at a run's end).
void ShowWithoutFocus(QWidget* window);
// Shows a top-level window, or brings a shown one, in front of the others
// without taking the keyboard from the window the user is in. For what a
// window of the suite shows on its own while the user types elsewhere (the
// end of a run started in another window): in sight, and no key of the
// user's lands in it.
void ShowInFrontWithoutFocus(QWidget* window);
// As ShowWithoutFocus, for a window that opens over the window the
// starting program offered (OfferOwnerWindow): directly below that
// window's dialog in front when it shows one, whichever window has the
// keyboard; directly above it when it has the keyboard itself. The viewer a
// run's end opens then shows over the run's main window and under its
// status, however soon the user closed the status and wherever the user
// types. Without an offered window, as ShowWithoutFocus.
void ShowOverOwnerWithoutFocus(QWidget* window);
// The process that shows the window with the keyboard, as the window
// manager says: 0 when no window has it or the window does not say, -1
// where windows have no owners other programs can read (only X11 has them).
long KeyboardWindowProcess();
// The environment variable by which a program of the suite starts another
// whose windows must open without taking the focus; StartedWithoutFocus
// reads it (and removes it, so that what that program starts does not
// inherit it).
inline constexpr char kStartWithoutFocusVariable[] = "VELT_START_WITHOUT_FOCUS";
bool StartedWithoutFocus();

// Asks the window manager to close the top-level windows that process pid
// shows, as their close buttons would: the program may refuse, and say
// why. False when it shows none (or windows have no owners others can
// read: only on X11).
bool CloseWindowsOf(int pid);

// True while Application::Run's event loop runs.
bool MainLoopRunning();

} // namespace platform::ui

#pragma GCC visibility pop

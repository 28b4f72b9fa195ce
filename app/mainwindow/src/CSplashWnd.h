#pragma once
// The picture shown while the program starts: a topmost window with the
// product's bitmap, gone after three seconds or at the first key or mouse
// press, which it swallows.
#include "platform/CString.h"
#include "platform/Types.h"

class CWnd;
class QEvent;
class QWidget;

namespace velt::mainwin {

class CSplashWnd {
public:
    static constexpr int kShowMilliseconds = 3000;

    static void SetBitmapName(const CString& name);
    static void EnableSplashScreen(BOOL enable);
    static void ShowSplashScreen(CWnd* parent);
    // TRUE when the event was a key or mouse-button press that hid the
    // splash; the caller swallows it. Every other event passes.
    static BOOL PreTranslateAppMessage(QEvent* event);
    // The splash on the screen, or null.
    static CSplashWnd* Shown();
    // Takes a shown splash away at once (at exit).
    static void DestroyShown();

    QWidget* GetWidget() const { return m_widget; }
    // The bitmap the splash shows.
    static CString BitmapPath();
    void HideSplashScreen();

private:
    CSplashWnd() = default;
    ~CSplashWnd();
    bool Create(CWnd* parent);

    QWidget* m_widget = nullptr;
};

} // namespace velt::mainwin

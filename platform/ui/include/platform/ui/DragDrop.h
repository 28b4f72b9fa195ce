#pragma once
// Drag and drop of data packages between windows and programs: a drag
// offers a package in the clipboard's formats (so that whatever fills a
// copy fills a drag), and a drop target on a window receives the package
// with the position under the cursor. Formats travel as the system
// clipboard carries them (MimeData.h).
#include "platform/Clipboard.h"
#include "platform/Types.h"
#include "platform/ui/Geometry.h"

#pragma GCC visibility push(default)

class CWnd;
class QObject;

using DROPEFFECT = DWORD;
enum : DROPEFFECT { DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2, DROPEFFECT_LINK = 4 };

namespace platform::ui {

// Drags the package from the window until it is dropped or cancelled; the
// window keeps painting meanwhile. The result is the effect the target
// took (one of allowed), DROPEFFECT_NONE when nothing took it or there was
// nothing to drag.
DROPEFFECT DoDragDrop(CWnd* source, const platform::DataPackage& package,
                      DROPEFFECT allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE);

} // namespace platform::ui

// Receives drops on one window. Derive and override the handlers; points
// are in the window's client coordinates, key states are MK_* flags. A
// drop arrives only while the last OnDragEnter or OnDragOver offered an
// effect the source allows.
class COleDropTarget {
public:
    COleDropTarget();
    virtual ~COleDropTarget();
    COleDropTarget(const COleDropTarget&) = delete;
    COleDropTarget& operator=(const COleDropTarget&) = delete;

    // Makes the window accept drops; FALSE when it has no widget yet or
    // this target is registered already.
    BOOL Register(CWnd* wnd);
    void Revoke();
    CWnd* GetWindow() const { return m_wnd; }

    virtual DROPEFFECT OnDragEnter(CWnd* wnd, const platform::DataPackage& data, DWORD keyState, CPoint point);
    virtual DROPEFFECT OnDragOver(CWnd* wnd, const platform::DataPackage& data, DWORD keyState, CPoint point);
    virtual void OnDragLeave(CWnd* wnd);
    // TRUE when the data was taken.
    virtual BOOL OnDrop(CWnd* wnd, const platform::DataPackage& data, DROPEFFECT effect, CPoint point);

private:
    friend class DropTargetBridge;
    bool Dispatch(void* event);

    CWnd* m_wnd = nullptr;
    QObject* m_bridge = nullptr;
    // The dragged data, taken once when the drag enters.
    platform::DataPackage m_data;
    DROPEFFECT m_lastEffect = DROPEFFECT_NONE;
};

#pragma GCC visibility pop

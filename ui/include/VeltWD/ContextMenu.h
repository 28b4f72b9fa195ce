#pragma once
// Menus of the views library's language resources on its windows.
#include "platform/ui/Wnd.h"

#include <functional>
#include <map>
#include <vector>

#pragma GCC visibility push(default)

class QMenuBar;
class QAction;
class QWidget;
namespace platform {
struct MenuEntry;
}

namespace velt::wd {

// Pops up the submenu at index of menu menuId at point (client logical
// pixels of at, or of window when at is null); its commands go to window's
// OnCommand.
void PopupContextMenu(CWnd* window, UINT menuId, int index, CPoint point, QWidget* at = nullptr);
// Pops up the entries of a popup of any program's menu at point (client
// logical pixels of window); the commands in checks are shown checked or
// unchecked as given.
void PopupContextMenu(CWnd* window, const std::vector<platform::MenuEntry>& entries, CPoint point,
                      const std::map<UINT, bool>& checks);

// Builds menu menuId into bar; commands go to window's OnCommand. The
// actions by command id, so that they can be checked.
std::map<UINT, QAction*> BuildMenuBar(QMenuBar* bar, UINT menuId, CWnd* window);
// The same from the entries of a program's own menu.
std::map<UINT, QAction*> BuildMenuBar(QMenuBar* bar, const std::vector<platform::MenuEntry>& entries,
                                     CWnd* window);

} // namespace velt::wd

#pragma GCC visibility pop

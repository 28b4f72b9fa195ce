#include "VeltWD/ContextMenu.h"
#include "platform/ui/Application.h"

#include "VeltWD/VeltWD.h"
#include "platform/Resources.h"
#include "platform/ui/Text.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>

namespace velt::wd {

namespace {

void AddEntries(QMenu* menu, const std::vector<platform::MenuEntry>& entries, CWnd* window,
                std::map<UINT, QAction*>& actions)
{
    for (const platform::MenuEntry& e : entries) {
        if (e.kind == platform::MenuEntry::Separator) {
            menu->addSeparator();
        } else if (e.kind == platform::MenuEntry::Popup) {
            AddEntries(menu->addMenu(platform::ui::ToQString(e.text)), e.children, window, actions);
        } else {
            QAction* a = menu->addAction(platform::ui::ToQString(e.text));
            const UINT id = e.id;
            QObject::connect(a, &QAction::triggered, menu, [window, id]() {
                platform::ui::GuardCommand([&] { return window->OnCommand(id, 0); });
            });
            actions[id] = a;
        }
    }
}

const std::vector<platform::MenuEntry>* Menu(UINT menuId)
{
    auto resources = VwdResources();
    return resources ? resources->GetMenu(menuId) : nullptr;
}

} // namespace

void PopupContextMenu(CWnd* window, UINT menuId, int index, CPoint point, QWidget* at)
{
    const std::vector<platform::MenuEntry>* entries = Menu(menuId);
    if (!window || !window->GetWidget() || !entries || index < 0 || index >= static_cast<int>(entries->size()))
        return;
    const platform::MenuEntry& popup = (*entries)[static_cast<size_t>(index)];
    QMenu menu;
    std::map<UINT, QAction*> actions;
    AddEntries(&menu, popup.children, window, actions);
    QWidget* origin = at ? at : window->GetWidget();
    menu.exec(origin->mapToGlobal(QPoint(point.x, point.y)));
}

void PopupContextMenu(CWnd* window, const std::vector<platform::MenuEntry>& entries, CPoint point,
                      const std::map<UINT, bool>& checks)
{
    if (!window || !window->GetWidget())
        return;
    QMenu menu;
    std::map<UINT, QAction*> actions;
    AddEntries(&menu, entries, window, actions);
    for (const auto& [id, checked] : checks) {
        auto it = actions.find(id);
        if (it == actions.end())
            continue;
        it->second->setCheckable(true);
        it->second->setChecked(checked);
    }
    menu.exec(window->GetWidget()->mapToGlobal(QPoint(point.x, point.y)));
}

std::map<UINT, QAction*> BuildMenuBar(QMenuBar* bar, UINT menuId, CWnd* window)
{
    const std::vector<platform::MenuEntry>* entries = Menu(menuId);
    if (!entries)
        return {};
    return BuildMenuBar(bar, *entries, window);
}

std::map<UINT, QAction*> BuildMenuBar(QMenuBar* bar, const std::vector<platform::MenuEntry>& entries, CWnd* window)
{
    std::map<UINT, QAction*> actions;
    if (!bar)
        return actions;
    for (const platform::MenuEntry& e : entries) {
        if (e.kind != platform::MenuEntry::Popup)
            continue;
        AddEntries(bar->addMenu(platform::ui::ToQString(e.text)), e.children, window, actions);
    }
    return actions;
}

} // namespace velt::wd

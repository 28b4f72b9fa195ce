#include "platform/ui/CommandRegistry.h"

namespace platform::ui {

void CommandRegistry::Add(UINT id, Handler handler, Updater updater)
{
    m_entries[id] = Entry {std::move(handler), std::move(updater)};
}

void CommandRegistry::Remove(UINT id)
{
    m_entries.erase(id);
}

bool CommandRegistry::Execute(UINT id) const
{
    auto it = m_entries.find(id);
    if (it == m_entries.end() || !it->second.handler)
        return false;
    // A copy: the handler may replace its own entry.
    Handler h = it->second.handler;
    h();
    return true;
}

bool CommandRegistry::Update(UINT id, CCmdUI& ui) const
{
    auto it = m_entries.find(id);
    if (it == m_entries.end() || !it->second.updater)
        return false;
    it->second.updater(ui);
    return true;
}

} // namespace platform::ui

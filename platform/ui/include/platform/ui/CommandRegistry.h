#pragma once
// The command handlers of a program, keyed by command id. A program fills
// it from its command table; menus, tool bars, accelerators and the context
// menu send every command through it. A command without a handler is
// disabled, so a command whose dialog has not come yet cannot be chosen.
#include "platform/ui/Frame.h"

#include <functional>
#include <map>

#pragma GCC visibility push(default)

namespace platform::ui {

class CommandRegistry {
public:
    using Handler = std::function<void()>;
    // Sets enabled, checked or text of the command; without one the rule
    // table (or nothing) decides.
    using Updater = std::function<void(CCmdUI&)>;

    // Adds or replaces the command's handler and, when given, its updater.
    void Add(UINT id, Handler handler, Updater updater = {});
    void Remove(UINT id);
    bool Has(UINT id) const { return m_entries.count(id) != 0; }
    // Runs the handler; false when there is none.
    bool Execute(UINT id) const;
    // Runs the updater; false when the command has none.
    bool Update(UINT id, CCmdUI& ui) const;

private:
    struct Entry {
        Handler handler;
        Updater updater;
    };
    std::map<UINT, Entry> m_entries;
};

} // namespace platform::ui

#pragma GCC visibility pop

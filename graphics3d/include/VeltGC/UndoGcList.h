#pragma once
// The undo stack of the editing views. One user command is one group; each
// record goes back to the drawable that made it, newest first.
#include <list>

#pragma GCC visibility push(default)

class CObject;

namespace velt::gc {

class GcComp;

class UndoGcList {
public:
    struct Entry {
        GcComp* target = nullptr;
        CObject* record = nullptr; // owned until handed back to the target
        int groupStart = 0;
    };

    UndoGcList() = default;
    UndoGcList(const UndoGcList&) = delete;
    UndoGcList& operator=(const UndoGcList&) = delete;
    virtual ~UndoGcList();

    // The next registered entry starts a new group.
    void MarkEnd() { m_mark = 1; }
    void Register(GcComp* target, CObject* record);
    // Replays the newest group, newest record first.
    void Undo();
    // Discards every record, oldest first, so that a drawable kept alive by
    // a newer record outlives the older records that point at it.
    void ClearList();
    int GetCount() const { return static_cast<int>(m_entries.size()); }

private:
    std::list<Entry> m_entries; // newest at the front
    // A new list starts a group with its first entry.
    int m_mark = 1;
};

} // namespace velt::gc

#pragma GCC visibility pop

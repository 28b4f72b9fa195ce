/*
 * Keeps undo records as a stack of groups: Register pushes at the front, Undo replays newest first
 * down to the record that opens the group, and ClearList discards oldest first.
 */
#include "VeltGC/UndoGcList.h"

#include "VeltGC/GcComp.h"

namespace velt::gc {

UndoGcList::~UndoGcList()
{
    ClearList();
}

void UndoGcList::Register(GcComp* target, CObject* record)
{
    m_entries.push_front(Entry {target, record, m_mark});
    // Only the first record after a mark opens a group.
    m_mark = 0;
}

void UndoGcList::Undo()
{
    while (!m_entries.empty()) {
        Entry entry = m_entries.front();
        m_entries.pop_front();
        entry.target->ExeUndo(entry.record);
        if (entry.groupStart)
            break;
    }
}

void UndoGcList::ClearList()
{
    while (!m_entries.empty()) {
        Entry entry = m_entries.back();
        m_entries.pop_back();
        entry.target->DelUndo(entry.record);
    }
}

} // namespace velt::gc

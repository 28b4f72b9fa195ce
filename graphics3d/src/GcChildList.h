#pragma once
// The child drawables of a container drawable (the atoms of a crystal or a
// molecule, the molecules of a molecular crystal) kept in step with the
// model's own list: appending and deleting a child, with the undo records
// of both and their replay, written once for the three containers.
#include "VeltDB/DbCompSet.h"
#include "VeltGC/GcCell.h"
#include "VeltGC/GcComp.h"
#include "VeltGC/Renderer.h"
#include "VeltGC/UndoGcList.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::gc {

// Record kinds 0 and 1 of every container.
enum ChildEditKind { CHILD_APPENDED = 0, CHILD_DELETED = 1 };

// The model side of a child list: the set holding the children's model
// objects (null for a container without a model) and how its kind list is
// rebuilt after a change.
struct ChildModel {
    velt::db::DbCompSet* set = nullptr;
    std::function<void()> updateTypes;
};

// Record is the container's undo record: kind, index and the child (owned,
// with its model object, by a kind-1 record until replayed or discarded).
template <class Record, class Child>
void AppendChild(GcComp* owner, std::vector<Child*>& list, Child* child, const ChildModel& model, UndoGcList* undo)
{
    if (undo) {
        auto* record = new Record;
        record->kind = CHILD_APPENDED;
        record->index = static_cast<int>(list.size());
        record->child = child;
        undo->Register(owner, record);
    }
    list.push_back(child);
    model.set->Append(child->GetDb());
    model.updateTypes();
}

// Throws std::invalid_argument (with `outOfRange`) for an index outside the list.
template <class Record, class Child>
void DeleteChild(GcComp* owner, std::vector<Child*>& list, int index, const ChildModel& model, UndoGcList* undo,
                 const char* outOfRange)
{
    if (index < 0 || index >= static_cast<int>(list.size()))
        throw std::invalid_argument(outOfRange);
    Child* child = list[static_cast<size_t>(index)];
    if (model.set && index < model.set->GetCount()) {
        // With a list the model object goes into the record with its drawable.
        if (undo)
            model.set->Remove(index);
        else
            model.set->Delete(index);
    }
    if (undo) {
        auto* record = new Record;
        record->kind = CHILD_DELETED;
        record->index = index;
        record->child = child;
        undo->Register(owner, record);
    } else {
        delete child;
    }
    list.erase(list.begin() + index);
    if (model.set)
        model.updateTypes();
}

// Replays a kind-0 or kind-1 record (`descend` hands the container's
// settings to a child that comes back); false for the container's own kinds.
template <class Record, class Child>
bool UndoChildEdit(std::vector<Child*>& list, Record* record, const ChildModel& model,
                   const std::function<void(Child*)>& descend)
{
    if (record->kind == CHILD_APPENDED) {
        auto it = std::find(list.begin(), list.end(), record->child);
        if (it != list.end()) {
            const int index = static_cast<int>(it - list.begin());
            list.erase(it);
            if (model.set && index < model.set->GetCount())
                model.set->Delete(index);
            delete record->child;
            if (model.set)
                model.updateTypes();
        }
        return true;
    }
    if (record->kind != CHILD_DELETED)
        return false;
    if (Child* child = record->child) {
        record->child = nullptr;
        descend(child);
        const int index = std::min(record->index, static_cast<int>(list.size()));
        list.insert(list.begin() + index, child);
        if (model.set) {
            model.set->Append(index, child->GetDb());
            model.updateTypes();
        }
    }
    return true;
}

// A discarded kind-1 record frees the child it holds and its model object.
template <class Record>
void DiscardChildEdit(Record* record)
{
    if (record->kind == CHILD_DELETED && record->child) {
        delete record->child->GetDb();
        delete record->child;
        record->child = nullptr;
    }
}

// The cell of a crystal container, drawn under its own attributes.
inline void DrawCellOf(GcCell* cell, Renderer* renderer)
{
    if (!cell)
        return;
    GlObject::PushAttrib();
    cell->Draw(renderer);
    GlObject::PopAttrib();
}

} // namespace velt::gc

#pragma GCC visibility pop

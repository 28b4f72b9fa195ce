#include "VeltDB/DbCompSet.h"

namespace velt::db {

struct DbCompSet::Node {
    DbComp* comp;
    Node* prev;
    Node* next;
};

// POSITION is an opaque pointer type; the node behind it is ours.
static inline POSITION ToPos(const void* node)
{
    return reinterpret_cast<POSITION>(const_cast<void*>(node));
}

DbCompSet::DbCompSet(const DbCompSet& other)
{
    *this += other;
}

DbCompSet::~DbCompSet()
{
    Clear();
}

DbCompSet& DbCompSet::operator=(const DbCompSet& other)
{
    if (this == &other)
        return *this;
    Clear();
    return *this += other;
}

DbCompSet& DbCompSet::operator+=(const DbCompSet& other)
{
    // Count first: appending to ourselves must not chase its own tail.
    const int n = other.count_;
    Node* node = other.head_;
    for (int i = 0; i < n && node; ++i, node = node->next)
        Append(node->comp->Copy());
    UpdateTypeList();
    return *this;
}

void DbCompSet::Append(DbComp* p)
{
    Node* node = new Node {p, tail_, nullptr};
    if (tail_)
        tail_->next = node;
    else
        head_ = node;
    tail_ = node;
    ++count_;
    if (indexValid_)
        index_.push_back(node);
}

void DbCompSet::Append(int i, DbComp* p)
{
    Node* at = (i >= 0 && i < count_) ? NodeAt(i) : nullptr;
    if (!at) {
        Append(p);
        return;
    }
    Node* node = new Node {p, at->prev, at};
    if (at->prev)
        at->prev->next = node;
    else
        head_ = node;
    at->prev = node;
    ++count_;
    InvalidateIndex();
}

void DbCompSet::Unlink(Node* node)
{
    if (node->prev)
        node->prev->next = node->next;
    else
        head_ = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        tail_ = node->prev;
    --count_;
    if (indexValid_ && !index_.empty() && index_.back() == node)
        index_.pop_back();
    else
        InvalidateIndex();
    delete node;
}

DbComp* DbCompSet::Remove(POSITION pos)
{
    if (!pos)
        return nullptr;
    Node* node = reinterpret_cast<Node*>(pos);
    DbComp* p = node->comp;
    Unlink(node);
    return p;
}

DbComp* DbCompSet::Remove(int i)
{
    Node* node = NodeAt(i);
    if (!node)
        return nullptr;
    DbComp* p = node->comp;
    Unlink(node);
    return p;
}

void DbCompSet::Delete(POSITION pos)
{
    delete Remove(pos);
}

void DbCompSet::Delete(int i)
{
    delete Remove(i);
}

void DbCompSet::Clear()
{
    Node* node = head_;
    head_ = tail_ = nullptr;
    count_ = 0;
    while (node) {
        Node* next = node->next;
        delete node->comp;
        delete node;
        node = next;
    }
    index_.clear();
    indexValid_ = true;
    ClearType();
    ClearArray();
}

DbCompSet::Node* DbCompSet::NodeAt(int i) const
{
    if (i < 0 || i >= count_)
        return nullptr;
    if (!indexValid_) {
        index_.clear();
        index_.reserve(static_cast<size_t>(count_));
        for (Node* node = head_; node; node = node->next)
            index_.push_back(node);
        indexValid_ = true;
    }
    return index_[static_cast<size_t>(i)];
}

DbComp* DbCompSet::GetAt(int i) const
{
    Node* node = NodeAt(i);
    return node ? node->comp : nullptr;
}

POSITION DbCompSet::GetHeadPosition() const
{
    return ToPos(head_);
}

POSITION DbCompSet::GetHeadPosition(const char* type) const
{
    for (Node* node = head_; node; node = node->next)
        if (node->comp->name == type)
            return ToPos(node);
    return nullptr;
}

POSITION DbCompSet::GetPosition(int i) const
{
    return ToPos(NodeAt(i));
}

DbComp* DbCompSet::GetNext(POSITION& pos) const
{
    Node* node = reinterpret_cast<Node*>(pos);
    pos = ToPos(node->next);
    return node->comp;
}

DbComp* DbCompSet::GetNext(const char* type, POSITION& pos) const
{
    Node* node = reinterpret_cast<Node*>(pos);
    Node* next = node->next;
    while (next && !(next->comp->name == type))
        next = next->next;
    pos = ToPos(next);
    return node->comp;
}

void DbCompSet::UpdateTypeList()
{
    ClearType();
    for (Node* node = head_; node; node = node->next)
        if (GetTypeIndex(node->comp->name) == -1)
            types_.push_back(new CString(node->comp->name));
}

CString* DbCompSet::GetTypeAt(int i) const
{
    if (i < 0 || i >= GetTypeCount())
        return nullptr;
    return types_[static_cast<size_t>(i)];
}

int DbCompSet::GetTypeIndex(const char* type) const
{
    for (size_t i = 0; i < types_.size(); ++i)
        if (*types_[i] == type)
            return static_cast<int>(i);
    return -1;
}

int DbCompSet::GetCountOfType(const char* type) const
{
    int n = 0;
    for (Node* node = head_; node; node = node->next)
        if (node->comp->name == type)
            ++n;
    return n;
}

void DbCompSet::CreateArray()
{
    ClearArray();
    if (count_ == 0)
        return;
    array_ = new DbComp*[static_cast<size_t>(count_)];
    int i = 0;
    for (Node* node = head_; node; node = node->next)
        array_[i++] = node->comp;
}

void DbCompSet::ClearType()
{
    for (CString* s : types_)
        delete s;
    types_.clear();
}

void DbCompSet::ClearArray()
{
    delete[] array_;
    array_ = nullptr;
}

} // namespace velt::db

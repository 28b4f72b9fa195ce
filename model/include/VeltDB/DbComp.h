#pragma once
// A named record of the in-memory model; the root of every atom, bond,
// molecule, crystal, trajectory line and Z-matrix row.
#include "VeltBS/SlabPool.h"
#include "platform/CString.h"
#include "platform/Types.h"

#pragma GCC visibility push(default)

namespace velt::db {

class DbComp {
public:
    DbComp() = default;
    explicit DbComp(const char* name) { SetName(name); }
    DbComp(const char* name, UINT len) { SetName(name, len); }
    DbComp(const DbComp&) = default;
    DbComp& operator=(const DbComp&) = default;
    virtual ~DbComp() = default;
    VELT_POOLED_ALLOCATION

    // A new object of the same most-derived class with the same content;
    // the caller owns it.
    virtual DbComp* Copy() const;

    void SetName(const char* name) { this->name = name; }
    // Keeps at most len characters; a shorter name is not padded.
    void SetName(const char* name, UINT len);
    CString GetName() const { return name; }

    // Turns the name into the name of a copy: X -> X~1 ... X~9 -> X~9~1.
    // 0 when no further copy name fits into maxLen characters.
    int RenameAsCopy(int maxLen);

    CString name;
};

} // namespace velt::db

#pragma GCC visibility pop

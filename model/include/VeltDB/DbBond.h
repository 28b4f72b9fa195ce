#pragma once
// A bond kind: the two-character bond type ("1 ", "2 ", "3 ", "AR", "C ", "PL", "R ").
#include "VeltDB/DbComp.h"

#pragma GCC visibility push(default)

namespace velt::db {

class DbBond : public DbComp {
public:
    DbBond() : DbComp("  ") { }
    explicit DbBond(const char* type) : DbComp(type, 2) { }
    DbBond(const DbBond&) = default;
    DbBond& operator=(const DbBond&) = default;
    DbComp* Copy() const override;

    void SetName(const char* type) { DbComp::SetName(type, 2); }
};

} // namespace velt::db

#pragma GCC visibility pop

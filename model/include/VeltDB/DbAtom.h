#pragma once
// An atom kind: element name (at most 4 characters) with mass, charge and
// display radius.
#include "VeltDB/DbComp.h"

#pragma GCC visibility push(default)

namespace velt::db {

class DbAtom : public DbComp {
public:
    DbAtom() : DbComp("    ") { }
    DbAtom(const char* name, double mass, double charge, double radius);
    DbAtom(const DbAtom&) = default;
    DbAtom& operator=(const DbAtom&) = default;
    DbComp* Copy() const override;

    void SetName(const char* name) { DbComp::SetName(name, 4); }

    double mass = 0.0; // atomic mass units
    double charge = 0.0;
    double radius = 0.0; // display radius, Å
};

} // namespace velt::db

#pragma GCC visibility pop

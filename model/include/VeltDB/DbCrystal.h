#pragma once
// A cell with a list of atoms; atom positions are cell fractions.
#include "VeltDB/DbAtomVSet.h"
#include "VeltDB/DbCell.h"
#include "VeltDB/DbComp.h"

#pragma GCC visibility push(default)

namespace velt::db {

class DbCrystal : public DbComp, public DbCell, public DbAtomVSet {
public:
    DbCrystal() : DbComp("                ") { }
    explicit DbCrystal(const char* name) : DbComp(name, 16) { }
    DbCrystal(const char* name, double a, double b, double c, double alpha, double beta, double gamma)
        : DbComp(name, 16), DbCell(a, b, c, alpha, beta, gamma)
    {
    }
    DbCrystal(const DbCrystal& other) = default;
    // The name, the six cell values (the shown box stays) and copies of the atoms.
    DbCrystal& operator=(const DbCrystal& other);
    DbComp* Copy() const override;
    // A new crystal, the nx × ny × nz supercell of this one; the caller owns it.
    virtual DbComp* CopySymmetry(int nx, int ny, int nz) const;

    void SetName(const char* name) { DbComp::SetName(name, 16); }

    // g/Å³ (callers show ×1e24 as g/cm³); 0 for a volume of exactly 0.
    double GetDensity() const;
};

} // namespace velt::db

#pragma GCC visibility pop

#pragma once
// The system model of the suite: a cell with a list of molecules whose atom
// positions are cell fractions. The molecule names are the molecule kinds,
// and the set's type list is the kind list.
//
// Every operation that creates a molecule goes through the virtual
// CreateDbMolecule and every copy is made with the virtual Copy, so that
// subclasses keep their own classes throughout.
#include "platform/CString.h"
#include "VeltDB/DbCell.h"
#include "VeltDB/DbComp.h"
#include "VeltDB/DbMoleculeSet.h"

#pragma GCC visibility push(default)

namespace velt::db {

class DbMolCrystal : public DbComp, public DbCell, public DbMoleculeSet {
public:
    DbMolCrystal() : DbComp("                ") { }
    explicit DbMolCrystal(const char* name) : DbComp(name, 16) { }
    DbMolCrystal(const char* name, double a, double b, double c, double alpha, double beta, double gamma)
        : DbComp(name, 16), DbCell(a, b, c, alpha, beta, gamma)
    {
    }
    DbMolCrystal(const DbMolCrystal& other) = default;
    // The name, the six cell values (the shown box stays) and copies of the molecules.
    DbMolCrystal& operator=(const DbMolCrystal& other);
    DbComp* Copy() const override;
    // A new molecular crystal, the nx × ny × nz supercell of this one; the
    // caller owns it. A bonded molecule is copied into every image; an
    // unbonded one stays one molecule holding all images.
    virtual DbComp* CopySymmetry(int nx, int ny, int nz) const;

    void SetName(const char* name) { DbComp::SetName(name, 16); }

    // Makes this the nx × ny × nz supercell of unit. 0, with nothing changed,
    // when a count is below 1 or a cell has no (invertible) H-matrix.
    int CreateStructure(DbMolCrystal* unit, int nx, int ny, int nz);
    // An n × n × n lattice of the sites (fractions of one cubic cell) in the
    // present cell, as one molecule of copies of atom. The cell is the caller's.
    int CreateStructure(DbAtomV* atom, int nsites, const double sites[][3], int n);
    // The same with copies of mol, oriented by the Euler angles (degrees);
    // any angle below 0 orients every copy at random. 0, with nothing
    // changed, when the cell has no (invertible) H-matrix.
    int CreateStructure(DbMolecule* mol, int nsites, const double sites[][3], int n, double phi, double theta,
                        double psi);
    // Simple cubic, body-centred, face-centred and diamond lattices; n <= 0
    // does nothing.
    int CreateSc(DbAtomV* atom, int n);
    int CreateBcc(DbAtomV* atom, int n);
    int CreateFcc(DbAtomV* atom, int n);
    int CreateDia(DbAtomV* atom, int n);
    int CreateSc(DbMolecule* mol, int n, double phi, double theta, double psi);
    int CreateBcc(DbMolecule* mol, int n, double phi, double theta, double psi);
    int CreateFcc(DbMolecule* mol, int n, double phi, double theta, double psi);
    int CreateDia(DbMolecule* mol, int n, double phi, double theta, double psi);

    // Rebuilds the kind list and renames molecules (W, W~1, W~2 …) until
    // every kind name stands for one composition (atom and bond counts).
    // Returns 0 when the copy names of a kind ran out and a molecule had to
    // take a numbered name of its own (W~10 …); the kinds are consistent
    // either way.
    int UpdateMolTypeList();

    // g/Å³ (callers show ×1e24 as g/cm³); 0 for a volume of exactly 0.
    double GetDensity() const;
    // Of the molecules of entry kind of the kind list.
    double GetDensity(int kind) const;
    // Of the atoms named entry atomKind of each such molecule's atom type list.
    double GetDensity(int kind, int atomKind) const;

    // Reflects every atom through the mid-plane 0.5 of each chosen axis.
    void Mirror(int mx, int my, int mz);
    // Splits unbonded molecules of several elements into one molecule per
    // element, kind by kind, until the first kind that is bonded or of one
    // element.
    void Reconstruct();
    // Replaces every molecule of kind: an unbonded one atom for atom, a
    // bonded one at its centre of mass; all the atoms go into one new molecule.
    void ReplaceMolTypeOf(CString kind, DbAtomV* atom);
    // The same with copies of mol (kept in its Cartesian shape).
    void ReplaceMolTypeOf(CString kind, DbMolecule* mol);
    void ReplaceMolTypeAt(int index, DbAtomV* atom);
    void ReplaceMolTypeAt(int index, DbMolecule* mol);
};

} // namespace velt::db

#pragma GCC visibility pop

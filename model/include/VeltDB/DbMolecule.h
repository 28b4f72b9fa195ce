#pragma once
// A named molecule: its atoms and bonds, with the rigid-body geometry the
// builders and dialogs rely on. Positions are Cartesian Å in a free molecule
// and cell fractions inside a molecular crystal.
#include "VeltDB/DbAtomVSet.h"
#include "VeltDB/DbBondVSet.h"
#include "VeltDB/DbComp.h"

#pragma GCC visibility push(default)

namespace velt::db {

class DbMolecule : public DbComp, public DbAtomVSet, public DbBondVSet {
public:
    DbMolecule() : DbComp("                ") { }
    explicit DbMolecule(const char* name) : DbComp(name, 16) { }
    DbMolecule(const DbMolecule& other);
    // The name, and copies of the other molecule's atoms and bonds.
    DbMolecule& operator=(const DbMolecule& other);
    DbComp* Copy() const override;

    void SetName(const char* name) { DbComp::SetName(name, 16); }

    // Removes the atom at the 0-based index with its bonds and renumbers the
    // remaining bonds.
    void DeleteAtomWithBond(int index);
    // (0, 0, 0) when the atoms weigh nothing.
    velt::base::Vertex3D GetCenterOfMass() const;
    void AtZero();
    // The rotation that takes the molecule, centred at its centre of mass,
    // onto its principal axes of inertia (largest moment along x), with the
    // heaviest-and-farthest atom turned to x >= 0 and y >= 0.
    void GetInertiaMatrix(double r[3][3]) const;
    // Turns the molecule about its centre of mass onto its principal axes.
    void OnInertiaAxis();
    // Orientation from z-x-z Euler angles in degrees, relative to the
    // principal axes: A = Z(psi)·X(theta)·Z(phi).
    void SetEulerAngle(double phi, double theta, double psi);
    // The angles SetEulerAngle would need for the present orientation:
    // phi and psi in [0, 360), theta in [0, 180].
    void GetEulerAngle(double& phi, double& theta, double& psi) const;
};

} // namespace velt::db

#pragma GCC visibility pop

#pragma once
// One Z-matrix row: the distance of an atom to an earlier atom, the angle to
// a second and the torsion about a third (atom numbers 1-based, 0 = none).
#include "VeltBS/Vertex3D.h"
#include "VeltDB/DbComp.h"

#pragma GCC visibility push(default)

namespace velt::db {

class DbZmatV : public DbComp {
public:
    DbZmatV() = default;
    DbZmatV(int bondAtom, int angleAtom, int torsionAtom, double bond, double angle, double torsion)
        : bondAtom(bondAtom), angleAtom(angleAtom), torsionAtom(torsionAtom), bondLength(bond), angle(angle),
          torsion(torsion)
    {
    }
    DbZmatV(const DbZmatV& other) : DbComp() { *this = other; }
    // Copies the atoms and values; the name is not used and not copied.
    DbZmatV& operator=(const DbZmatV& other);
    DbComp* Copy() const override;

    void SetBond(const velt::base::Vertex3D& p1, const velt::base::Vertex3D& p2);
    // The angle at p2 between p1 and p3, degrees; 90 when p2 meets p1 or p3.
    void SetAngle(const velt::base::Vertex3D& p1, const velt::base::Vertex3D& p2, const velt::base::Vertex3D& p3);
    // The signed torsion p1–p2–p3–p4, degrees in [−180, 180].
    void SetTorsion(const velt::base::Vertex3D& p1, const velt::base::Vertex3D& p2, const velt::base::Vertex3D& p3,
                    const velt::base::Vertex3D& p4);

    int bondAtom = 0;
    int angleAtom = 0;
    int torsionAtom = 0;
    double bondLength = 0.0; // Å
    double angle = 0.0; // degrees, 0 to 180
    double torsion = 0.0; // degrees, −180 to 180
};

} // namespace velt::db

#pragma GCC visibility pop

/*
 * Copies molecules, deletes atoms together with their bonds, and measures or sets a molecule's
 * orientation. The orientation work rests on GetInertiaMatrix, which finds the rotation from the
 * current pose to the principal axes of inertia. OnInertiaAxis applies that rotation to the atoms,
 * SetEulerAngle starts from the aligned pose and turns it by three angles, and GetEulerAngle
 * inverts the same rotation to read the angles back. The turns are made about the centre of mass,
 * so the molecule keeps its place.
 */
#include "VeltDB/DbMolecule.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "VeltBS/Calc.h"
#include "Geometry.h"

using namespace velt::base;

namespace velt::db {

namespace {

constexpr double kMolToRadian = 0.017453292519943295;
constexpr double kMolToDegree = 57.29577951308232;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

} // namespace

DbMolecule::DbMolecule(const DbMolecule& other) : DbComp(other), DbAtomVSet(other), DbBondVSet(other)
{
}

DbMolecule& DbMolecule::operator=(const DbMolecule& other)
{
    if (this == &other)
        return *this;
    DbComp::operator=(other);
    DbAtomVSet::operator=(other);
    DbBondVSet::operator=(other);
    return *this;
}

DbComp* DbMolecule::Copy() const
{
    DbMolecule* m = new DbMolecule;
    *m = *this;
    return m;
}

// Takes a zero-based index, while bonds hold one-based atom numbers, so index 2 is atom 3 in the
// bond list. A bond 3-5 is then deleted and a bond 4-5 becomes 3-4, which keeps the remaining
// bonds on the same atoms. An index out of range changes nothing.
void DbMolecule::DeleteAtomWithBond(int index)
{
    if (index < 0 || index >= GetAtomCount())
        return;
    DeleteAtom(index);
    const int number = index + 1;
    POSITION pos = GetBondHeadPosition();
    while (pos) {
        // GetBondNext moves pos on, so the bond's own position is kept for DeleteBond and the walk
        // continues from the next one.
        POSITION here = pos;
        DbBondV* bond = GetBondNext(pos);
        if (bond->atom1 == number || bond->atom2 == number) {
            DeleteBond(here);
            continue;
        }
        if (bond->atom1 > number)
            --bond->atom1;
        if (bond->atom2 > number)
            --bond->atom2;
    }
}

Vertex3D DbMolecule::GetCenterOfMass() const
{
    Vertex3D sum;
    double mass = 0.0;
    POSITION pos = GetAtomHeadPosition();
    while (pos) {
        const DbAtomV* atom = GetAtomNext(pos);
        Vertex3D p = atom->position;
        p *= atom->mass;
        sum += p;
        mass += atom->mass;
    }
    if (mass != 0.0)
        sum /= mass;
    return sum;
}

void DbMolecule::AtZero()
{
    Vertex3D c = GetCenterOfMass();
    c *= -1.0;
    DbAtomVSet::Transform(c);
}

// Gives back a rotation in r, not the inertia tensor: it diagonalises the tensor and then picks
// axis signs from one reference atom.
void DbMolecule::GetInertiaMatrix(double r[3][3]) const
{
    // Positions relative to the centre of mass; the molecule itself stays.
    const Vertex3D com = GetCenterOfMass();
    std::vector<Vertex3D> p;
    std::vector<double> m;
    p.reserve(static_cast<size_t>(GetAtomCount()));
    m.reserve(static_cast<size_t>(GetAtomCount()));
    POSITION pos = GetAtomHeadPosition();
    while (pos) {
        const DbAtomV* atom = GetAtomNext(pos);
        p.push_back(atom->position - com);
        m.push_back(atom->mass);
    }

    double inertia[3][3] = {};
    for (size_t i = 0; i < p.size(); ++i) {
        const double x = p[i].x, y = p[i].y, z = p[i].z;
        inertia[0][0] += m[i] * (y * y + z * z);
        inertia[1][1] += m[i] * (x * x + z * z);
        inertia[2][2] += m[i] * (x * x + y * y);
        inertia[0][1] -= m[i] * x * y;
        inertia[0][2] -= m[i] * x * z;
        inertia[1][2] -= m[i] * y * z;
    }
    inertia[1][0] = inertia[0][1];
    inertia[2][0] = inertia[0][2];
    inertia[2][1] = inertia[1][2];

    double v[3][3];
    Calc::Jacobi(inertia, v);

    // The principal axes fix the orientation only up to the signs of two
    // axes; the heaviest-and-farthest atom settles them.
    bool found = false;
    Vertex3D ref;
    double maximum = 0.0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vertex3D q = velt_model::Apply(v, p[i]);
        const double value = m[i] * q.GetAbsolute2();
        // A nearly equal value does not replace the current choice, so among tied atoms the first
        // stays. If all values are about zero, found stays false and no axis is flipped.
        if (value > maximum && !Calc::Neighbor(value, maximum)) {
            maximum = value;
            ref = q;
            found = true;
        }
    }
    double s[3][3];
    velt_model::Identity(s);
    if (found) {
        const bool xNegative = ref.x < 0.0 && !Calc::Neighbor(ref.x, 0.0);
        const bool yNegative = ref.y < 0.0 && !Calc::Neighbor(ref.y, 0.0);
        // Two axes are flipped together because a single flip would turn the rotation into a
        // mirror image. A reference atom at (-1, 2, 3) flips x and z and ends at (1, 2, -3).
        if (xNegative && yNegative) {
            s[0][0] = -1.0;
            s[1][1] = -1.0;
        } else if (xNegative) {
            s[0][0] = -1.0;
            s[2][2] = -1.0;
        } else if (yNegative) {
            s[1][1] = -1.0;
            s[2][2] = -1.0;
        }
    }
    velt_model::Multiply(s, v, r);
}

void DbMolecule::OnInertiaAxis()
{
    double r[3][3];
    GetInertiaMatrix(r);
    const Vertex3D c = GetCenterOfMass();
    Vertex3D back = c;
    back *= -1.0;
    DbAtomVSet::Transform(back);
    DbAtomVSet::Transform(r);
    DbAtomVSet::Transform(c);
}

void DbMolecule::SetEulerAngle(double phi, double theta, double psi)
{
    // Aligning first makes the angles absolute instead of adding them to the present pose.
    OnInertiaAxis();
    const Vertex3D c = GetCenterOfMass();
    Vertex3D back = c;
    back *= -1.0;
    DbAtomVSet::Transform(back);

    const double cp = std::cos(phi * kMolToRadian), sp = std::sin(phi * kMolToRadian);
    const double ct = std::cos(theta * kMolToRadian), st = std::sin(theta * kMolToRadian);
    const double cs = std::cos(psi * kMolToRadian), ss = std::sin(psi * kMolToRadian);
    const double zPhi[3][3] = {{cp, sp, 0.0}, {-sp, cp, 0.0}, {0.0, 0.0, 1.0}};
    const double xTheta[3][3] = {{1.0, 0.0, 0.0}, {0.0, ct, st}, {0.0, -st, ct}};
    const double zPsi[3][3] = {{cs, ss, 0.0}, {-ss, cs, 0.0}, {0.0, 0.0, 1.0}};
    DbAtomVSet::Transform(zPhi);
    DbAtomVSet::Transform(xTheta);
    DbAtomVSet::Transform(zPsi);

    DbAtomVSet::Transform(c);
}

void DbMolecule::GetEulerAngle(double& phi, double& theta, double& psi) const
{
    double r[3][3];
    GetInertiaMatrix(r);
    double a[3][3];
    // The inverse leads from the principal axes to the present pose, the product zPsi * xTheta *
    // zPhi of SetEulerAngle. If inversion fails, the identity gives three zero angles.
    if (!velt_model::Invert(r, a))
        velt_model::Identity(a);

    const double c = Calc::Within(a[2][2], -1.0, 1.0);
    // With theta at 0 or 180 degrees both z turns share one axis, and the other branch would
    // divide by a sine near zero. The whole turn goes into phi.
    if (Calc::Neighbor(c, 1.0) || Calc::Neighbor(c, -1.0)) {
        phi = std::acos(Calc::Within(a[0][0], -1.0, 1.0));
        if (a[0][1] < 0.0)
            phi = -phi;
        if (phi < 0.0)
            phi += kTwoPi;
        theta = Calc::Neighbor(c, 1.0) ? 0.0 : std::numbers::pi;
        psi = 0.0;
    } else {
        theta = std::acos(c);
        const double s = std::sin(theta);
        // acos covers 0 to pi, so the sign comes from the matching sine term. A phi of -30 degrees
        // is then reported as 330.
        phi = std::acos(Calc::Within(-a[2][1] / s, -1.0, 1.0));
        if (Calc::Within(a[2][0] / s, -1.0, 1.0) < 0.0)
            phi = -phi;
        psi = std::acos(Calc::Within(a[1][2] / s, -1.0, 1.0));
        if (Calc::Within(a[0][2] / s, -1.0, 1.0) < 0.0)
            psi = -psi;
        if (phi < 0.0)
            phi += kTwoPi;
        if (psi < 0.0)
            psi += kTwoPi;
    }
    phi *= kMolToDegree;
    theta *= kMolToDegree;
    psi *= kMolToDegree;
}

} // namespace velt::db

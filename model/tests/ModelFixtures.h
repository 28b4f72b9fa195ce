#pragma once
// Small builders and subclasses shared by the model tests.
#include <cmath>

#include "VeltDB/DbMolCrystal.h"

namespace model_test {

// Subclasses that prove the factories and Copy keep their classes.
class TestAtom : public velt::db::DbAtomV {
public:
    using velt::db::DbAtomV::DbAtomV;
    velt::db::DbComp* Copy() const override { return new TestAtom(*this); }
};

class TestMolecule : public velt::db::DbMolecule {
public:
    using velt::db::DbMolecule::DbMolecule;
    velt::db::DbComp* Copy() const override
    {
        TestMolecule* m = new TestMolecule;
        *m = *this;
        return m;
    }
    velt::db::DbAtomV* CreateDbAtomV(const char* name, const velt::base::Vertex3D& p, double mass, double charge,
                                     double radius) override
    {
        return new TestAtom(name, p, mass, charge, radius);
    }
};

class TestCrystal : public velt::db::DbMolCrystal {
public:
    using velt::db::DbMolCrystal::DbMolCrystal;
    velt::db::DbComp* Copy() const override
    {
        TestCrystal* c = new TestCrystal;
        *c = *this;
        return c;
    }
    velt::db::DbMolecule* CreateDbMolecule(const char* name) override { return new TestMolecule(name); }
};

inline velt::db::DbAtomV* NewAtom(const char* name, double x, double y, double z, double mass = 1.0)
{
    return new velt::db::DbAtomV(name, velt::base::Vertex3D(x, y, z), mass, 0.0, 1.0);
}

// Every molecule of the crystal, and every atom of them, of the test classes.
inline bool AllOfTestClasses(const velt::db::DbMolCrystal& c)
{
    for (int i = 0; i < c.GetMolCount(); ++i) {
        const velt::db::DbMolecule* m = c.GetMolAt(i);
        if (!dynamic_cast<const TestMolecule*>(m))
            return false;
        for (int k = 0; k < m->GetAtomCount(); ++k)
            if (!dynamic_cast<const TestAtom*>(m->GetAtomAt(k)))
                return false;
    }
    return true;
}

inline double Distance(const velt::base::Vertex3D& a, const velt::base::Vertex3D& b)
{
    return (a - b).GetAbsolute();
}

// Cartesian position of a fractional one in the cell.
inline velt::base::Vertex3D ToCartesian(const velt::db::DbCell& cell, const velt::base::Vertex3D& f)
{
    double h[3][3];
    cell.GetHmatrix(h);
    return f.Transform(h);
}

} // namespace model_test

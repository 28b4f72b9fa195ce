#include "VeltDB/DbCrystal.h"

#include "MassUnit.h"

using namespace velt::base;

namespace velt::db {

DbCrystal& DbCrystal::operator=(const DbCrystal& other)
{
    if (this == &other)
        return *this;
    DbComp::operator=(other);
    DbCell::operator=(other);
    DbAtomVSet::operator=(other);
    return *this;
}

DbComp* DbCrystal::Copy() const
{
    DbCrystal* r = new DbCrystal;
    *r = *this;
    return r;
}

DbComp* DbCrystal::CopySymmetry(int nx, int ny, int nz) const
{
    DbCrystal* r = static_cast<DbCrystal*>(Copy());
    r->a *= nx;
    r->b *= ny;
    r->c *= nz;
    r->ClearAtom();
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            for (int k = 0; k < nz; ++k) {
                POSITION pos = GetAtomHeadPosition();
                while (pos) {
                    const DbAtomV* p = GetAtomNext(pos);
                    DbAtomV* q = static_cast<DbAtomV*>(p->Copy());
                    q->position =
                        Vertex3D((i + p->position.x) / nx, (j + p->position.y) / ny, (k + p->position.z) / nz);
                    r->AppendAtom(q);
                }
            }
    r->UpdateAtomTypeList();
    return r;
}

double DbCrystal::GetDensity() const
{
    const double volume = GetVolume();
    if (volume == 0.0)
        return 0.0;
    return GetMass() * velt_model::kGramPerAmu / volume;
}

} // namespace velt::db

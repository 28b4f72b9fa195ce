/*
 * Sums mass and atom counts over the molecules of a set by walking its position list, and creates
 * the DbMolecule objects; an empty walk gives zero.
 */
#include "VeltDB/DbMoleculeSet.h"

namespace velt::db {

DbMolecule* DbMoleculeSet::CreateDbMolecule(const char* name)
{
    return new DbMolecule(name);
}

double DbMoleculeSet::GetMass() const
{
    double m = 0.0;
    POSITION pos = GetMolHeadPosition();
    while (pos)
        m += GetMolNext(pos)->GetMass();
    return m;
}

double DbMoleculeSet::GetMass(const char* kind) const
{
    double m = 0.0;
    // Head and next must be given the same kind.
    POSITION pos = GetMolHeadPosition(kind);
    while (pos)
        m += GetMolNext(kind, pos)->GetMass();
    return m;
}

int DbMoleculeSet::GetAtomCount() const
{
    int n = 0;
    POSITION pos = GetMolHeadPosition();
    while (pos)
        n += GetMolNext(pos)->GetAtomCount();
    return n;
}

} // namespace velt::db

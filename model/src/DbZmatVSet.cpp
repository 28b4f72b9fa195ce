/*
 * Builds internal coordinates for a molecule: CreateZmat appends one row per atom and uses
 * SearchIndex to choose the earlier atoms that a row is measured from.
 */
#include "VeltDB/DbZmatVSet.h"

#include "VeltDB/DbMolecule.h"

using namespace velt::base;

namespace velt::db {

// Picks the highest-numbered bond partner of target that is below n and not excluded; 0 fills
// unused exclusion slots. Failing that, it tries n - 1 down to n - 3, enough to get past two
// excluded atoms.
int DbZmatVSet::SearchIndex(const DbBondVSet& bonds, int n, int target, int x1, int x2, int x3)
{
    auto excluded = [&](int p) { return p == x1 || p == x2 || p == x3; };
    int best = 0;
    POSITION pos = bonds.GetBondHeadPosition();
    while (pos) {
        const DbBondV* bond = bonds.GetBondNext(pos);
        int other;
        if (bond->atom1 == target)
            other = bond->atom2;
        else if (bond->atom2 == target)
            other = bond->atom1;
        else
            continue;
        if (other <= n - 1 && !excluded(other) && other > best)
            best = other;
    }
    if (best > 0)
        return best;
    for (int p = n - 1; p >= n - 3; --p)
        if (!excluded(p))
            return p;
    return 0;
}

void DbZmatVSet::CreateZmat(DbMolecule& mol)
{
    const int count = mol.GetAtomCount();
    const int first = GetZmatCount();
    for (int k = 0; k < count; ++k)
        AppendZmat(new DbZmatV);
    // Rows and atoms are counted from 1 here; first shifts past rows the set already had.
    auto row = [&](int k) { return GetZmatAt(first + k - 1); };
    auto r = [&](int k) -> const Vertex3D& { return mol.GetAtomAt(k - 1)->position; };
    const DbBondVSet& bonds = mol;

    if (count >= 2) {
        row(2)->bondAtom = 1;
        row(2)->SetBond(r(2), r(1));
    }
    if (count >= 3) {
        const int b = SearchIndex(bonds, 3, 3, 0, 0, 0);
        const int a = SearchIndex(bonds, 3, b, b, 0, 0);
        DbZmatV* z = row(3);
        z->bondAtom = b;
        z->angleAtom = a;
        z->SetBond(r(3), r(b));
        z->SetAngle(r(3), r(b), r(a));
    }
    for (int n = 4; n <= count; ++n) {
        // In a chain 1-2-3-4, atom 4 gets b = 3, a = 2 and t = 1, so a row leans on atoms placed
        // before it.
        const int b = SearchIndex(bonds, n, n, 0, 0, 0);
        const int a = SearchIndex(bonds, n, b, b, 0, 0);
        const int t = SearchIndex(bonds, n, a, b, a, 0);
        DbZmatV* z = row(n);
        z->bondAtom = b;
        z->angleAtom = a;
        z->torsionAtom = t;
        z->SetBond(r(n), r(b));
        z->SetAngle(r(n), r(b), r(a));
        z->SetTorsion(r(n), r(b), r(a), r(t));
    }
}

} // namespace velt::db

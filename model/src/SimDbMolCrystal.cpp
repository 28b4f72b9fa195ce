/*
 * A crystal whose molecules are SimDbMolecule objects, and which can write itself as numbered text
 * lines. Both factory methods make the same type, so it does not matter through which one a
 * molecule is created.
 */
#include "VeltDB/SimDbMolCrystal.h"

#include "VeltBS/Calc.h"
#include "VeltBS/FileStream.h"
#include "VeltDB/SimDbMolecule.h"

using namespace velt::base;

namespace velt::db {

DbComp* SimDbMolCrystal::Copy() const
{
    return new SimDbMolCrystal(*this);
}

DbMolecule* SimDbMolCrystal::CreateDbMolecule(const char* name)
{
    return new SimDbMolecule(name);
}

KesDbMolecule* SimDbMolCrystal::CreateKesDbMolecule(const char* name)
{
    return new SimDbMolecule(name);
}

// Writes the cell, then for each kind a header, the atoms of all its molecules and one bond list.
// The line number runs on through the whole text.
void SimDbMolCrystal::WriteSimBdl(FileStream& stream) const
{
    // The text holds fractions from 0 to 1; the snapshot's are centred on 0.
    auto shifted = [](double u) {
        // For example, -0.5 becomes 0 and 0.25 becomes 0.75; a sum that Neighbor counts as 0 is
        // written as exactly 0.
        const double v = u + 0.5;
        return Calc::Neighbor(v, 0.0) ? 0.0 : v;
    };
    int line = 1;
    stream.WriteLine("%06d   %8.5f  %8.5f  %8.5f", line++, a, b, c);
    stream.WriteLine("%06d   %8.5f  %8.5f  %8.5f", line++, alpha, beta, gamma);
    const int kinds = GetMolTypeCount();
    stream.WriteLine("%06d   %2d  %2d", line++, kinds, 2);
    for (int k = 0; k < kinds; ++k) {
        const CString kind = *GetMolTypeAt(k);
        POSITION pos = GetMolHeadPosition(kind);
        if (!pos)
            continue;
        // The first molecule supplies the atom and bond counts for its whole kind, so molecules of
        // one kind must be built alike.
        const DbMolecule* first = GetMolNext(kind, pos);
        stream.WriteLine("%06d   %-16s                  %2d  %3d  %3d", line++, static_cast<const char*>(kind),
                         GetMolCountOfType(kind), first->GetAtomCount(), first->GetBondCount());
        for (POSITION mp = GetMolHeadPosition(kind); mp;) {
            const DbMolecule* mol = GetMolNext(kind, mp);
            for (POSITION ap = mol->GetAtomHeadPosition(); ap;) {
                const DbAtomV* atom = mol->GetAtomNext(ap);
                stream.WriteLine("%06d   %-4s %8.6g %15.8g %15.8g %15.8g %8.6g", line++,
                                 static_cast<const char*>(atom->name), atom->charge, shifted(atom->position.x),
                                 shifted(atom->position.y), shifted(atom->position.z), atom->mass);
            }
        }
        // Bonds are written once per kind, not per molecule.
        for (POSITION bp = first->GetBondHeadPosition(); bp;) {
            const DbBondV* bond = first->GetBondNext(bp);
            stream.WriteLine("%06d   %5d     %5d     %-2s", line++, bond->atom1, bond->atom2,
                             static_cast<const char*>(bond->name));
        }
    }
}

} // namespace velt::db

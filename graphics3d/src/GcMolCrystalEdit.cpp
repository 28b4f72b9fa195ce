/*
 * Edits the molecules, selection and cell of a crystal, and undoes those edits. The drawables in
 * m_mols and the database molecules change together, since code here walks both lists in step.
 * Selection works at two levels: a bonding molecule is taken as a whole, others atom by atom.
 * Edits given an undo list register records, which come back either to ExeUndo, to be reversed, or
 * to DelUndo, to be dropped. The selection methods take no undo list.
 */
#include "VeltGC/GcMolCrystal.h"

#include "GcChildList.h"

#include "VeltBS/Calc.h"
#include "VeltDB/DbMolCrystal.h"
#include "VeltDB/TblAtom.h"
#include "VeltGC/Renderer.h"
#include "VeltGC/UndoGcList.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <functional>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <system_error>

using namespace velt::base;
using namespace velt::db;

namespace velt::gc {

namespace {

// Trailing blanks do not count in names, so "Na" and "Na  " are equal after this. A null name
// becomes an empty one.
CString TrimmedName(const char* name)
{
    CString s(name ? name : "");
    s.TrimRight();
    return s;
}

// An operator other than the three tested falls through to "<", so callers check it with
// IsComparison first. At a distance equal to the radius, ">=" and "<=" hold and the other two do
// not.
bool Compare(double d, double radius, const char* op)
{
    if (std::strcmp(op, ">") == 0)
        return d > radius;
    if (std::strcmp(op, ">=") == 0)
        return d >= radius;
    if (std::strcmp(op, "<=") == 0)
        return d <= radius;
    return d < radius;
}

bool IsComparison(const char* op)
{
    return op &&
        (std::strcmp(op, ">") == 0 || std::strcmp(op, ">=") == 0 || std::strcmp(op, "<=") == 0 ||
         std::strcmp(op, "<") == 0);
}

} // namespace

// The crystal's settings go to the molecule before it joins the list. If the molecule or the
// crystal is null, nothing is taken over and the molecule stays with the caller.
void GcMolCrystal::AppendMol(GcMolecule* molecule, UndoGcList* undo)
{
    if (!molecule || !m_crystal)
        return;
    DescendMol(molecule);
    velt::gc::AppendChild<Undo>(this, m_mols, molecule, MolModel(), undo);
    Touch();
}

// Loose atoms are gathered by name in non-bonding molecules: the atom joins the one with its name,
// or a new one is created for it.
void GcMolCrystal::AppendAtom(GcAtomV* atom, UndoGcList* undo)
{
    if (!atom || !atom->GetDb() || !m_crystal)
        return;
    const CString name = TrimmedName(atom->GetDb()->GetName());
    if (GcMolecule* molecule = FindNonBondingMol(name)) {
        molecule->AppendAtom(atom, undo);
        return;
    }
    DbMolecule* db = m_crystal->CreateDbMolecule(name);
    GcMolecule* molecule = CreateGcMolecule(db, m_style, m_nameLabel, m_numberLabel);
    // No undo for this step: the molecule is appended as a whole just below, and that one record
    // covers the atom too.
    molecule->AppendAtom(atom, nullptr);
    AppendMol(molecule, undo);
}

// Returns the first match in list order, or null. Bonding molecules are passed over even when
// their name fits.
GcMolecule* GcMolCrystal::FindNonBondingMol(const char* name) const
{
    const CString wanted = TrimmedName(name);
    for (GcMolecule* molecule : m_mols)
        if (!molecule->IsBonding() && molecule->GetDb() && TrimmedName(molecule->GetDb()->GetName()) == wanted)
            return molecule;
    return nullptr;
}

void GcMolCrystal::DeleteMol(int index, UndoGcList* undo)
{
    velt::gc::DeleteChild<Undo>(this, m_mols, index, MolModel(), undo,
                                "GcMolCrystal::DeleteMol: molecule index out of range");
    Touch();
}

// A molecule treated as a whole answers with its own flag, the others with those of their atoms.
int GcMolCrystal::IsOneOfSpotsEnabled() const
{
    for (const GcMolecule* molecule : m_mols) {
        if (IsWhole(molecule)) {
            if (molecule->IsSpotEnabled())
                return 1;
        } else if (molecule->IsOneOfSpotsEnabled()) {
            return 1;
        }
    }
    return 0;
}

// Copies the whole crystal and removes what is not selected. The caller owns the result, which is
// null without a crystal and has no molecules when nothing is selected. It needs m_mols and the
// atom lists to be in the order of the database lists, as the two are matched by place alone.
DbMolCrystal* GcMolCrystal::CopySpot() const
{
    if (!m_crystal)
        return nullptr;
    auto* copy = static_cast<DbMolCrystal*>(m_crystal->Copy());
    // Walked by position: removing by index would rebuild the set's index
    // after every removal, quadratic in the molecules left out.
    POSITION pos = copy->GetMolHeadPosition();
    for (const GcMolecule* molecule : m_mols) {
        if (!pos)
            break;
        // The position is kept before GetMolNext moves pos on, so removing this molecule does not
        // disturb the walk.
        const POSITION at = pos;
        DbMolecule* target = copy->GetMolNext(pos);
        if (molecule->IsBonding()) {
            if (!molecule->IsSpotEnabled())
                copy->DeleteMol(at);
            continue;
        }
        // A non-bonding molecule that is selected itself keeps all its atoms. Otherwise its atoms
        // are sorted out one by one: of 5 atoms with 2 selected, 3 are deleted.
        if (molecule->IsSpotEnabled())
            continue;
        POSITION atomPos = target->GetAtomHeadPosition();
        for (const GcAtomV* atom : molecule->GetAtomList()) {
            if (!atomPos)
                break;
            const POSITION atomAt = atomPos;
            target->GetAtomNext(atomPos);
            if (!atom->IsSpotEnabled())
                target->DeleteAtom(atomAt);
        }
        target->UpdateAtomTypeList();
        // A molecule left without atoms is dropped from the copy.
        if (target->GetAtomCount() == 0)
            copy->DeleteMol(at);
    }
    copy->UpdateMolTypeList();
    return copy;
}

// Removes selected bonding molecules as a whole and selected atoms from the others. A non-bonding
// molecule left empty goes too.
void GcMolCrystal::DeleteSpot(UndoGcList* undo)
{
    size_t i = 0;
    while (i < m_mols.size()) {
        GcMolecule* molecule = m_mols[i];
        if (!molecule->IsBonding()) {
            int j = 0;
            while (j < static_cast<int>(molecule->GetAtomList().size())) {
                if (molecule->GetAtomList()[static_cast<size_t>(j)]->IsSpotEnabled())
                    molecule->DeleteAtom(j, undo);
                else
                    ++j;
            }
            if (molecule->GetAtomList().empty()) {
                DeleteMol(static_cast<int>(i), undo);
                continue;
            }
        } else if (molecule->IsSpotEnabled()) {
            DeleteMol(static_cast<int>(i), undo);
            continue;
        }
        ++i;
    }
    if (m_crystal)
        m_crystal->UpdateMolTypeList();
}

// Bonding molecules change as a whole when selected; in the others just the selected atoms change.
void GcMolCrystal::SetSpotStyle(STYLE style, UndoGcList* undo)
{
    for (GcMolecule* molecule : m_mols) {
        if (molecule->IsBonding()) {
            if (molecule->IsSpotEnabled())
                molecule->SetStyle(style, undo);
            continue;
        }
        for (GcAtomV* atom : molecule->GetAtomList()) {
            if (!atom->IsSpotEnabled())
                continue;
            atom->SetStyle(style, undo);
            atom->SetShape(GetAtomShape(style), nullptr);
            // Spacefill shows atoms at full radius, scale 1; other styles go back to the crystal's
            // common scale.
            atom->SetRadiusScale(style == STYLE_SPACEFILL ? 1.0 : m_radiusScale, undo);
        }
    }
}

// Deletes what lies within radius of a point given in fractional coordinates. Distances are
// Cartesian, and the border belongs to the range. They are measured directly, without periodic
// images: in a cubic cell of 10, an atom at x = 0.95 is 9.5 from the origin, not 0.5.
void GcMolCrystal::DeleteAround(Vertex3D point, double radius, UndoGcList* undo)
{
    double h[3][3];
    if (!m_crystal || !m_crystal->GetHmatrix(h))
        return;
    const Vertex3D centre = point.Transform(h);
    size_t i = 0;
    while (i < m_mols.size()) {
        GcMolecule* molecule = m_mols[i];
        if (!molecule->IsBonding()) {
            int j = 0;
            while (j < static_cast<int>(molecule->GetAtomList().size())) {
                const Vertex3D p = molecule->GetAtomList()[static_cast<size_t>(j)]->GetDb()->position.Transform(h);
                if ((p - centre).GetAbsolute() <= radius)
                    molecule->DeleteAtom(j, undo);
                else
                    ++j;
            }
            if (molecule->GetAtomList().empty()) {
                DeleteMol(static_cast<int>(i), undo);
                continue;
            }
        } else if ((molecule->GetDb()->GetCenterOfMass().Transform(h) - centre).GetAbsolute() <= radius) {
            DeleteMol(static_cast<int>(i), undo);
            continue;
        }
        ++i;
    }
    m_crystal->UpdateMolTypeList();
}

// Deletes the unselected items within radius of a selected atom and leaves the selected ones. With
// nothing selected there are no centres, and nothing is deleted.
void GcMolCrystal::DeleteAroundSpot(double radius, UndoGcList* undo)
{
    double h[3][3];
    if (!m_crystal || !m_crystal->GetHmatrix(h))
        return;
    // The centres are Cartesian values taken from a copy before the first deletion, so the
    // removals below cannot change them. The copy is freed on return.
    std::unique_ptr<DbMolCrystal> spot(CopySpot());
    std::vector<Vertex3D> centres;
    for (int m = 0; m < spot->GetMolCount(); ++m) {
        DbMolecule* molecule = spot->GetMolAt(m);
        for (int a = 0; a < molecule->GetAtomCount(); ++a)
            centres.push_back(molecule->GetAtomAt(a)->position.Transform(h));
    }
    auto near = [&](const Vertex3D& p) {
        for (const Vertex3D& c : centres)
            if ((p - c).GetAbsolute() <= radius)
                return true;
        return false;
    };
    size_t i = 0;
    while (i < m_mols.size()) {
        GcMolecule* molecule = m_mols[i];
        if (!molecule->IsBonding()) {
            int j = 0;
            while (j < static_cast<int>(molecule->GetAtomList().size())) {
                GcAtomV* atom = molecule->GetAtomList()[static_cast<size_t>(j)];
                // The selected atoms are at distance 0 from themselves, so they have to be
                // excluded by their flag.
                if (!atom->IsSpotEnabled() && near(atom->GetDb()->position.Transform(h)))
                    molecule->DeleteAtom(j, undo);
                else
                    ++j;
            }
            if (molecule->GetAtomList().empty()) {
                DeleteMol(static_cast<int>(i), undo);
                continue;
            }
        } else if (!molecule->IsSpotEnabled() && near(molecule->GetDb()->GetCenterOfMass().Transform(h))) {
            DeleteMol(static_cast<int>(i), undo);
            continue;
        }
        ++i;
    }
    m_crystal->UpdateMolTypeList();
}

// Makes a new selection by distance from the point: flags are cleared as well as set. Here the
// point is already Cartesian, unlike in DeleteAround, and h serves to convert the atoms. An
// unknown operator leaves the old selection as it is.
void GcMolCrystal::SelectRange(Vertex3D point, double radius, double h[3][3], const char* op)
{
    if (!IsComparison(op))
        return;
    for (GcMolecule* molecule : m_mols) {
        if (molecule->IsBonding()) {
            const double d = (point - molecule->GetDb()->GetCenterOfMass().Transform(h)).GetAbsolute();
            molecule->EnableSpot(Compare(d, radius, op) ? 1 : 0);
            continue;
        }
        for (GcAtomV* atom : molecule->GetAtomList()) {
            const double d = (point - atom->GetDb()->position.Transform(h)).GetAbsolute();
            atom->EnableSpot(Compare(d, radius, op) ? 1 : 0);
        }
    }
}

// Replaces the selection by the items whose distance to a selected atom passes the test. With
// nothing selected, each flag ends up cleared.
void GcMolCrystal::SelectAroundSpot(double radius, const char* op)
{
    double h[3][3];
    if (!IsComparison(op) || !m_crystal || !m_crystal->GetHmatrix(h))
        return;
    // The old selection has to be read out in full first, because the loop below overwrites the
    // flags it comes from.
    std::unique_ptr<DbMolCrystal> spot(CopySpot());
    std::vector<Vertex3D> centres;
    for (int m = 0; m < spot->GetMolCount(); ++m) {
        DbMolecule* molecule = spot->GetMolAt(m);
        for (int a = 0; a < molecule->GetAtomCount(); ++a)
            centres.push_back(molecule->GetAtomAt(a)->position.Transform(h));
    }
    // An item is selected when the test holds for any selected atom.
    auto any = [&](const Vertex3D& p) {
        for (const Vertex3D& c : centres)
            if (Compare((p - c).GetAbsolute(), radius, op))
                return 1;
        return 0;
    };
    for (GcMolecule* molecule : m_mols) {
        if (molecule->IsBonding()) {
            molecule->EnableSpot(any(molecule->GetDb()->GetCenterOfMass().Transform(h)));
            continue;
        }
        for (GcAtomV* atom : molecule->GetAtomList())
            atom->EnableSpot(any(atom->GetDb()->position.Transform(h)));
    }
    m_crystal->UpdateMolTypeList();
}

// The record holds just the three arguments, since the same mirroring done again leads back.
void GcMolCrystal::Mirror(int x, int y, int z, UndoGcList* undo)
{
    if (!m_crystal)
        return;
    m_crystal->Mirror(x, y, z);
    if (undo) {
        auto* record = new Undo;
        record->kind = UNDO_MIRROR;
        record->mirror[0] = x;
        record->mirror[1] = y;
        record->mirror[2] = z;
        undo->Register(this, record);
    }
    Touch();
}

// Changes the cell lengths and keeps the atoms at their Cartesian places, then shifts them along
// the axes as the directions ask. Returns 1 when done and 0 when refused, with the crystal
// unchanged and no record registered.
int GcMolCrystal::ExtendCell(EXTCELL_DIR dirA, double da, EXTCELL_DIR dirB, double db, EXTCELL_DIR dirC, double dc,
                             UndoGcList* undo)
{
    if (!m_crystal)
        return 0;
    // Both matrices and the inverse first: a cell that cannot be inverted
    // would leave the atoms behind and make the undo move them through a
    // singular matrix.
    double h0[3][3], h1[3][3], inverse[3][3];
    if (!m_crystal->GetHmatrix(h0))
        return 0;
    // The new lengths are tried on a separate cell, so a refusal leaves nothing to restore.
    DbCell trial(m_crystal->a + da, m_crystal->b + db, m_crystal->c + dc, m_crystal->alpha, m_crystal->beta,
                 m_crystal->gamma);
    if (!trial.GetHmatrix(h1) || !trial.GetInverseHmatrix(inverse))
        return 0;
    if (undo) {
        auto* record = new Undo;
        record->kind = UNDO_EXTEND;
        record->dir[0] = dirA;
        record->dir[1] = dirB;
        record->dir[2] = dirC;
        record->increment[0] = da;
        record->increment[1] = db;
        record->increment[2] = dc;
        undo->Register(this, record);
    }
    m_crystal->a = trial.a;
    m_crystal->b = trial.b;
    m_crystal->c = trial.c;
    double m[3][3];
    // m leads from old fractional coordinates through h0 to Cartesian and through the inverse of
    // the new matrix back to fractional. With a going from 10 to 12, x = 0.5 is 5 units and
    // becomes 5 / 12 = 0.4167.
    Calc::MultMatrix(inverse, h0, m);
    for (GcMolecule* molecule : m_mols)
        if (molecule->GetDb())
            molecule->GetDb()->DbAtomVSet::Transform(m);
    const EXTCELL_DIR dirs[3] = {dirA, dirB, dirC};
    const double increments[3] = {da, db, dc};
    const double lengths[3] = {trial.a, trial.b, trial.c};
    Vertex3D shift;
    double* components[3] = {&shift.x, &shift.y, &shift.z};
    for (int axis = 0; axis < 3; ++axis) {
        // The shift is a fraction of the new length. In the example, EXTCELL_WHOLE adds 2 / 12 =
        // 0.1667, which gives 0.5833, or 7 units; EXTCELL_HALF adds 0.0833, which gives 0.5, the
        // middle again. Other directions leave the shift at 0.
        if (dirs[axis] == EXTCELL_WHOLE)
            *components[axis] = increments[axis] / lengths[axis];
        else if (dirs[axis] == EXTCELL_HALF)
            *components[axis] = 0.5 * increments[axis] / lengths[axis];
    }
    if (shift.x != 0 || shift.y != 0 || shift.z != 0)
        for (GcMolecule* molecule : m_mols)
            if (molecule->GetDb())
                molecule->GetDb()->DbAtomVSet::Transform(shift);
    Touch();
    return 1;
}

// Takes over the cell and copies of the molecules from source, which stays with the caller. source
// must not be the crystal itself, because its molecules are removed before they would be copied.
void GcMolCrystal::ReplaceSettings(DbMolCrystal* source, UndoGcList* undo)
{
    if (!m_crystal || !source || source == m_crystal)
        return;
    Undo* record = nullptr;
    if (undo) {
        // The old drawables and molecules go into the record, not away:
        // older records still point at them and at their atoms.
        record = new Undo;
        record->kind = UNDO_REPLACE;
        record->cell[0] = m_crystal->a;
        record->cell[1] = m_crystal->b;
        record->cell[2] = m_crystal->c;
        record->cell[3] = m_crystal->alpha;
        record->cell[4] = m_crystal->beta;
        record->cell[5] = m_crystal->gamma;
        record->oldDrawables = m_mols;
        // Taking the first one each time keeps the old order in the record, which matches that of
        // oldDrawables.
        while (m_crystal->GetMolCount() > 0)
            record->oldMolecules.push_back(m_crystal->RemoveMol(0));
        // Just the pointers are cleared: the record now owns the drawables, until ExeUndo puts
        // them back or DelUndo deletes them.
        m_mols.clear();
        undo->Register(this, record);
    } else {
        m_crystal->ClearMol();
        for (GcMolecule* molecule : m_mols)
            delete molecule;
        m_mols.clear();
    }
    m_crystal->a = source->a;
    m_crystal->b = source->b;
    m_crystal->c = source->c;
    m_crystal->alpha = source->alpha;
    m_crystal->beta = source->beta;
    m_crystal->gamma = source->gamma;
    for (int i = 0; i < source->GetMolCount(); ++i)
        m_crystal->AppendMol(static_cast<DbMolecule*>(source->GetMolAt(i)->Copy()));
    m_crystal->UpdateMolTypeList();
    if (m_cell)
        m_cell->SetDb(m_crystal);
    // Runs over the crystal, not source, so the drawables refer to the new copies and stand in the
    // same order.
    for (int i = 0; i < m_crystal->GetMolCount(); ++i) {
        GcMolecule* molecule = CreateGcMolecule(m_crystal->GetMolAt(i), m_style, m_nameLabel, m_numberLabel);
        DescendMol(molecule);
        m_mols.push_back(molecule);
    }
    Touch();
}

// Reverses one record and then deletes it. Records of another type go to GcComp.
void GcMolCrystal::ExeUndo(CObject* record)
{
    auto* undo = dynamic_cast<Undo*>(record);
    if (!undo) {
        GcComp::ExeUndo(record);
        return;
    }
    // Handles the records of appended and deleted molecules, and returns true if this was one. A
    // molecule that comes back may have missed changes of the settings, so it gets the current
    // ones.
    if (velt::gc::UndoChildEdit<Undo, GcMolecule>(m_mols, undo, MolModel(),
                                                  [this](GcMolecule* molecule) { DescendMol(molecule); })) {
        Touch();
        delete undo;
        return;
    }
    switch (undo->kind) {
    case UNDO_MIRROR:
        if (m_crystal)
            m_crystal->Mirror(undo->mirror[0], undo->mirror[1], undo->mirror[2]);
        break;
    case UNDO_EXTEND:
        // Extends by the negated amounts, with no undo list so that undoing adds no record. In the
        // example, 0.5833 of 12 is 7 units, or 0.7 of 10, and the shift of -2 / 10 leads back to
        // 0.5.
        ExtendCell(static_cast<EXTCELL_DIR>(undo->dir[0]), -undo->increment[0], static_cast<EXTCELL_DIR>(undo->dir[1]),
                   -undo->increment[1], static_cast<EXTCELL_DIR>(undo->dir[2]), -undo->increment[2], nullptr);
        break;
    case UNDO_REPLACE:
        if (m_crystal) {
            // Back to the very objects the replacement took out.
            m_crystal->ClearMol();
            for (GcMolecule* molecule : m_mols)
                delete molecule;
            m_mols = undo->oldDrawables;
            for (DbMolecule* molecule : undo->oldMolecules)
                m_crystal->AppendMol(molecule);
            // The crystal and m_mols own these objects again, so the record gives up its pointers
            // before it is deleted.
            undo->oldDrawables.clear();
            undo->oldMolecules.clear();
            m_crystal->a = undo->cell[0];
            m_crystal->b = undo->cell[1];
            m_crystal->c = undo->cell[2];
            m_crystal->alpha = undo->cell[3];
            m_crystal->beta = undo->cell[4];
            m_crystal->gamma = undo->cell[5];
            m_crystal->UpdateMolTypeList();
            if (m_cell)
                m_cell->SetDb(m_crystal);
        }
        break;
    default: break;
    }
    Touch();
    delete undo;
}

// Drops a record without reversing it. A replacement record still owns the old drawables and
// molecules, so they are deleted with it.
void GcMolCrystal::DelUndo(CObject* record)
{
    if (auto* undo = dynamic_cast<Undo*>(record)) {
        velt::gc::DiscardChildEdit(undo);
        if (undo->kind == UNDO_REPLACE) {
            for (GcMolecule* molecule : undo->oldDrawables)
                delete molecule;
            for (DbMolecule* molecule : undo->oldMolecules)
                delete molecule;
        }
    }
    delete record;
}

// Applies m, a Cartesian matrix, to the selection about its common centre of mass. Without an
// invertible H matrix nothing is moved.
void GcMolCrystal::TransformSpot(double m[3][3], UndoGcList* undo)
{
    double h[3][3], inverse[3][3], t[3][3], full[3][3];
    if (!m_crystal || !m_crystal->GetHmatrix(h) || Calc::InverseMatrix(h, inverse) != 0)
        return;
    Vertex3D centre;
    double mass = 0;
    for (GcMolecule* molecule : m_mols)
        for (GcAtomV* atom : molecule->GetAtomList()) {
            // The same split as in IsOneOfSpotsEnabled: a whole molecule counts with all its
            // atoms, others with the selected ones.
            const bool selected = IsWhole(molecule) ? molecule->IsSpotEnabled() : atom->IsSpotEnabled();
            if (!selected || !atom->GetDb())
                continue;
            // Positions are weighted by mass in fractional coordinates, so the centre is
            // fractional too, as the moves below need. It is fixed before the first atom moves,
            // which gives all items the same centre.
            Vertex3D p = atom->GetDb()->position;
            p *= atom->GetDb()->mass;
            centre += p;
            mass += atom->GetDb()->mass;
        }
    // Avoids a division by zero when nothing is selected or the masses add up to 0; the origin
    // then serves as the centre.
    if (mass > 0)
        centre /= mass;
    else
        centre = Vertex3D(0, 0, 0);
    Calc::MultMatrix(m, h, t);
    // full is the inverse of h times m times h: from fractional to Cartesian, through m, and back.
    // It can thus be applied to the stored positions directly.
    Calc::MultMatrix(inverse, t, full);
    Vertex3D back = centre;
    back *= -1;
    for (GcMolecule* molecule : m_mols) {
        if (molecule->IsBonding()) {
            if (molecule->IsSpotEnabled()) {
                // The order counts: centre to the origin, transform, then back. For a half turn
                // about z in a right-angled cell with the centre at x = 0.5, an atom at 0.6 goes
                // to 0.1, -0.1 and 0.4.
                molecule->Transform(back, undo);
                molecule->Transform(full, undo);
                molecule->Transform(centre, undo);
            }
            continue;
        }
        // The same three steps for single atoms, which share the centre of the whole selection and
        // so keep their places relative to the selected molecules under a rotation.
        for (GcAtomV* atom : molecule->GetAtomList())
            if (atom->IsSpotEnabled()) {
                atom->Transform(back, undo);
                atom->Transform(full, undo);
                atom->Transform(centre, undo);
            }
    }
}

} // namespace velt::gc

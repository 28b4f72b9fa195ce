/*
 * Draws one molecule from its atoms and bonds, with an optional mark and label at its centre of
 * mass. The parts are made by this class's factories, so that the casts to the Sim types succeed
 * and settings reach them. The molecule-wide setters store a value and push it to the parts, while
 * the per-type ones change only matching atoms and store nothing. The boxed Draw judges a bonding
 * molecule by its centre and the atoms of other molecules one by one.
 */
#include "VeltGC/SimGcMolecule.h"

#include "VeltDB/SimDbAtomV.h"
#include "VeltDB/SimDbMolecule.h"
#include "VeltGC/Renderer.h"

using namespace velt::base;
using namespace velt::db;

namespace velt::gc {

SimGcMolecule::SimGcMolecule() = default;

SimGcMolecule::SimGcMolecule(DbMolecule* molecule, STYLE style, int nameOn, int numberOn)
{
    // Built as the base builds it, but through this class's factories.
    m_style = style;
    m_nameLabel = nameOn;
    m_numberLabel = numberOn;
    // Comes last so that the style and label settings are in place while the parts are built.
    Create(molecule);
}

GcAtomV* SimGcMolecule::CreateGcAtomV(DbAtomV* atom, Color4V colour, SHAPE shape)
{
    return new SimGcAtomV(atom, colour, shape);
}

GcBondV* SimGcMolecule::CreateGcBondV(DbBondV* bond, DbAtomVSet* atoms, Color4V colour, float width, SHAPE shape)
{
    return new SimGcBondV(bond, atoms, colour, width, shape);
}

// Gives the atom the molecule's stored settings, which replaces visibility or a vector switch set
// on it per type.
void SimGcMolecule::DescendAtom(GcAtomV* atom)
{
    if (auto* sim = dynamic_cast<SimGcAtomV*>(atom)) {
        sim->EnableAtom(m_shown);
        sim->EnableVector(m_vectorShown);
        sim->SetVectorShape(m_vectorShape);
        sim->SetVectorScale(m_vectorScale);
    }
    GcMolecule::DescendAtom(atom);
}

// Types are matched by name. A type out of range, or a missing database object on either side,
// matches nothing, but the atom pointer itself must not be null.
bool SimGcMolecule::IsOfType(const GcAtomV* atom, int type) const
{
    if (!m_molecule || type < 0 || type >= m_molecule->GetAtomTypeCount() || !atom->GetDb())
        return false;
    return atom->GetDb()->GetName() == *m_molecule->GetAtomTypeAt(type);
}

void SimGcMolecule::EnableMol(int on)
{
    m_shown = on;
    for (GcAtomV* atom : m_atoms)
        if (auto* sim = dynamic_cast<SimGcAtomV*>(atom))
            sim->EnableAtom(on);
    for (GcBondV* bond : m_bonds)
        if (auto* sim = dynamic_cast<SimGcBondV*>(bond))
            sim->EnableBond(on);
}

// Changes atoms only: the bonds and m_shown stay as they are, so a later DescendAtom brings back
// the molecule-wide value.
void SimGcMolecule::EnableMol(int type, int on)
{
    for (GcAtomV* atom : m_atoms)
        if (auto* sim = dynamic_cast<SimGcAtomV*>(atom); sim && IsOfType(atom, type))
            sim->EnableAtom(on);
}

void SimGcMolecule::EnableVector(int on)
{
    m_vectorShown = on;
    for (GcAtomV* atom : m_atoms)
        if (auto* sim = dynamic_cast<SimGcAtomV*>(atom))
            sim->EnableVector(on);
}

void SimGcMolecule::EnableVector(int type, int on)
{
    for (GcAtomV* atom : m_atoms)
        if (auto* sim = dynamic_cast<SimGcAtomV*>(atom); sim && IsOfType(atom, type))
            sim->EnableVector(on);
}

void SimGcMolecule::SetVectorShape(SHAPE shape)
{
    m_vectorShape = shape;
    for (GcAtomV* atom : m_atoms)
        if (auto* sim = dynamic_cast<SimGcAtomV*>(atom))
            sim->SetVectorShape(shape);
}

void SimGcMolecule::SetVectorScale(int scale)
{
    m_vectorScale = scale;
    for (GcAtomV* atom : m_atoms)
        if (auto* sim = dynamic_cast<SimGcAtomV*>(atom))
            sim->SetVectorScale(scale);
}

int SimGcMolecule::GetAtomHeadPosition() const
{
    return m_atoms.empty() ? 0 : 1;
}

// Returns the atom at pos and steps pos on, to 0 after the last: with three atoms it runs 1, 2, 3,
// 0. A pos outside the list gives null and 0 instead of throwing. The cast can also give null, so
// a loop should end on pos, not on the pointer.
SimGcAtomV* SimGcMolecule::GetAtomNext(int& pos) const
{
    if (pos < 1 || pos > static_cast<int>(m_atoms.size())) {
        pos = 0;
        return nullptr;
    }
    auto* atom = dynamic_cast<SimGcAtomV*>(m_atoms[static_cast<size_t>(pos - 1)]);
    pos = pos < static_cast<int>(m_atoms.size()) ? pos + 1 : 0;
    return atom;
}

int SimGcMolecule::GetBondHeadPosition() const
{
    return m_bonds.empty() ? 0 : 1;
}

// Walks the bonds by the same rules as GetAtomNext(int&) walks the atoms.
SimGcBondV* SimGcMolecule::GetBondNext(int& pos) const
{
    if (pos < 1 || pos > static_cast<int>(m_bonds.size())) {
        pos = 0;
        return nullptr;
    }
    auto* bond = dynamic_cast<SimGcBondV*>(m_bonds[static_cast<size_t>(pos - 1)]);
    pos = pos < static_cast<int>(m_bonds.size()) ? pos + 1 : 0;
    return bond;
}

int SimGcMolecule::GetAtomHeadPosition(int type) const
{
    for (size_t i = 0; i < m_atoms.size(); ++i)
        if (IsOfType(m_atoms[i], type))
            return static_cast<int>(i) + 1;
    return 0;
}

SimGcAtomV* SimGcMolecule::GetAtomNext(int type, int& pos) const
{
    if (pos < 1 || pos > static_cast<int>(m_atoms.size())) {
        pos = 0;
        return nullptr;
    }
    auto* atom = dynamic_cast<SimGcAtomV*>(m_atoms[static_cast<size_t>(pos - 1)]);
    int next = 0;
    // Starts behind the atom being returned, whose index is pos - 1. With matches at indices 0 and
    // 3, pos goes from 1 to 4 and then to 0.
    for (size_t i = static_cast<size_t>(pos); i < m_atoms.size(); ++i)
        if (IsOfType(m_atoms[i], type)) {
            next = static_cast<int>(i) + 1;
            break;
        }
    pos = next;
    return atom;
}

Vertex3D SimGcMolecule::Centre() const
{
    return m_molecule ? m_molecule->GetCenterOfMass() : Vertex3D();
}

void SimGcMolecule::Draw(Renderer* renderer)
{
    const Vertex3D c = Centre();
    if (m_centerShown)
        DrawCenter(renderer, c);
    DrawMol(renderer);
    if (m_centerShown)
        DrawLabel(renderer, c);
}

void SimGcMolecule::Draw(Renderer* renderer, double m[3][3])
{
    const Vertex3D c = Centre().Transform(m);
    if (m_centerShown)
        DrawCenter(renderer, c);
    DrawMol(renderer, m);
    if (m_centerShown)
        DrawLabel(renderer, c);
}

void SimGcMolecule::Draw(Renderer* renderer, double m[3][3], Vertex3D min, Vertex3D max)
{
    // Kept untransformed for the box test, as min and max are in the molecule's own coordinates.
    // The transformed copy only places the mark and the label.
    const Vertex3D c = Centre();
    const bool inside = c.IsInside(min, max);
    const Vertex3D at = c.Transform(m);
    if (inside && m_centerShown)
        DrawCenter(renderer, at);
    if (!IsBonding()) {
        // Free atoms each decide by their own place.
        GlObject::PushAttrib();
        for (GcAtomV* atom : m_atoms) {
            if (auto* sim = dynamic_cast<SimGcAtomV*>(atom))
                sim->Draw(renderer, m, min, max);
        }
        GlObject::PopAttrib();
    } else if (inside) {
        // Drawn whole or not at all, so that no bond is cut at the box. Some atoms may therefore
        // lie outside it while the centre is inside, and the other way round.
        DrawMol(renderer, m);
    }
    if (inside && m_centerShown)
        DrawLabel(renderer, at);
}

void SimGcMolecule::DrawCenter(Renderer* renderer, double m[3][3])
{
    DrawCenter(renderer, Centre().Transform(m));
}

} // namespace velt::gc

/*
 * Draws one atom and its velocity vector, each behind its own switch, in plain, transformed and
 * boxed forms. The boxed form only tests the position and then hands over to the transformed one.
 * Drawing does nothing while the database atom is missing.
 */
#include "VeltGC/SimGcAtomV.h"

#include "VeltDB/SimDbAtomV.h"
#include "VeltGC/Renderer.h"

using namespace velt::base;
using namespace velt::db;

namespace velt::gc {

SimGcAtomV::SimGcAtomV(DbAtomV* atom, Color4V colour, SHAPE shape) : GcAtomV(atom, colour, shape)
{
}

void SimGcAtomV::EnableAtom(int on)
{
    // Touch is called only when the value differs, so repeating a setting does not count as a
    // change.
    if (m_atomShown != on)
        Touch();
    m_atomShown = on;
}

void SimGcAtomV::Draw(Renderer* renderer)
{
    DbAtomV* atom = GetDb();
    if (!atom)
        return;
    if (m_vectorShown)
        DrawVector(renderer, atom->position, atom->velocity);
    if (m_atomShown) {
        DrawAtom(renderer, atom->position);
        DrawLabel(renderer, atom->position);
    }
}

void SimGcAtomV::Draw(Renderer* renderer, double m[3][3])
{
    DbAtomV* atom = GetDb();
    if (!atom)
        return;
    const Vertex3D p = atom->position.Transform(m);
    if (m_vectorShown)
        DrawVector(renderer, p, atom->velocity.Transform(m));
    if (m_atomShown) {
        DrawAtom(renderer, p);
        DrawLabel(renderer, p);
    }
}

// The box is compared with the untransformed position, so min and max are in the atom's own
// coordinates, not in those after m.
void SimGcAtomV::Draw(Renderer* renderer, double m[3][3], Vertex3D min, Vertex3D max)
{
    if (GetDb() && GetDb()->position.IsInside(min, max))
        Draw(renderer, m);
}

void SimGcAtomV::DrawVector(Renderer* renderer, double m[3][3])
{
    if (DbAtomV* atom = GetDb())
        DrawVector(renderer, atom->position.Transform(m), atom->velocity.Transform(m));
}

} // namespace velt::gc

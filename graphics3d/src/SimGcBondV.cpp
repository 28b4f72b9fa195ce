/*
 * Puts a visibility switch in front of the base bond's drawing: while m_shown is zero both Draw
 * forms do nothing, and Touch is called only when the switch changes value.
 */
#include "VeltGC/SimGcBondV.h"

using namespace velt::base;
using namespace velt::db;

namespace velt::gc {

SimGcBondV::SimGcBondV(DbBondV* bond, DbAtomVSet* atoms, Color4V colour, float width, SHAPE shape)
    : GcBondV(bond, atoms, colour, width, shape)
{
}

void SimGcBondV::EnableBond(int on)
{
    if (m_shown != on)
        Touch();
    m_shown = on;
}

void SimGcBondV::Draw(Renderer* renderer)
{
    if (m_shown)
        GcBondV::Draw(renderer);
}

void SimGcBondV::Draw(Renderer* renderer, double m[3][3])
{
    if (m_shown)
        GcBondV::Draw(renderer, m);
}

} // namespace velt::gc

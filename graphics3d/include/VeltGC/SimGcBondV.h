/*
 * Keeps an on/off flag on top of the ordinary bond drawable and reports it through IsBodyShown, so
 * code that holds only a base pointer can tell when a bond is hidden.
 */
#pragma once
// A bond of a trajectory frame, which can be hidden.
#include "VeltGC/GcBondV.h"

#pragma GCC visibility push(default)

namespace velt::gc {

class SimGcBondV : public GcBondV {
public:
    SimGcBondV(velt::db::DbBondV* bond, velt::db::DbAtomVSet* atoms, velt::base::Color4V colour, float width,
               SHAPE shape);

    void EnableBond(int on);
    int IsBondEnabled() const { return m_shown; }
    void Draw(Renderer* renderer) override;
    void Draw(Renderer* renderer, double m[3][3]) override;
    int IsBodyShown() const override { return m_shown; }
    int DrawsOwnColourLine() const override { return 0; }

private:
    // Nonzero means shown.
    int m_shown = 1;
};

} // namespace velt::gc

#pragma GCC visibility pop

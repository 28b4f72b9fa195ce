#pragma once
// A bond of a trajectory frame, which can be hidden.
#include "VeltGC/GcBondV.h"

class SimGcBondV : public GcBondV {
public:
    SimGcBondV(DbBondV* bond, DbAtomVSet* atoms, Color4V colour, float width, SHAPE shape);

    void EnableBond(int on);
    int IsBondEnabled() const { return m_shown; }
    void Draw(Renderer* renderer) override;
    void Draw(Renderer* renderer, double m[3][3]) override;
    int IsBodyShown() const override { return m_shown; }

private:
    int m_shown = 1;
};

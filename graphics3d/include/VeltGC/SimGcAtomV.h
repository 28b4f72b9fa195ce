#pragma once
// An atom of a trajectory frame: can be hidden, and shows an arrow along
// its velocity.
#include "VeltGC/AddGcVector.h"
#include "VeltGC/GcAtomV.h"

#pragma GCC visibility push(default)

namespace velt::db {
class SimDbAtomV;
}

namespace velt::gc {

class SimGcAtomV : public GcAtomV, public AddGcVector {
public:
    SimGcAtomV(velt::db::DbAtomV* atom, velt::base::Color4V colour, SHAPE shape);

    void EnableAtom(int on);
    int IsAtomEnabled() const { return m_atomShown; }
    void EnableVector(int on)
    {
        if (m_vectorShown != on)
            Touch();
        m_vectorShown = on;
    }
    int IsVectorEnabled() const { return m_vectorShown; }

    void Draw(Renderer* renderer) override;
    void Draw(Renderer* renderer, double m[3][3]) override;
    int DrawsOwnColourSymbol() const override { return 0; }
    // Drawn only when the atom's own (fractional) position is in the box.
    virtual void Draw(Renderer* renderer, double m[3][3], velt::base::Vertex3D min, velt::base::Vertex3D max);
    void DrawVector(Renderer* renderer, double m[3][3]) override;
    using AddGcVector::DrawVector;
    int IsBodyShown() const override { return m_atomShown; }
    int IsSphereOnly() const override { return !m_vectorShown && GcAtomV::IsSphereOnly(); }

private:
    int m_atomShown = 1;
    int m_vectorShown = 0;
};

} // namespace velt::gc

#pragma GCC visibility pop

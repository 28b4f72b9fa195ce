#pragma once
// The system of an MD input document with the outline of its supply
// region and the measuring glyphs.
#include "VeltGC/KesGcEtc.h"
#include "VeltGC/KesGcMolCrystal.h"

#pragma GCC visibility push(default)

namespace velt::db {
class KesDbZep;
}

namespace velt::gc {

class KesGcZep : public KesGcMolCrystal {
public:
    KesGcZep();
    KesGcZep(velt::db::KesDbZep* zep, velt::base::Color4V cellColour, float cellWidth, SHAPE cellShape, STYLE style,
             int nameOn, int numberOn);

    KesGcEtc* GetEtc() { return &m_etc; }
    void Draw(Renderer* renderer) override;
    void GetArea(double& size, velt::base::Vertex3D& centre) const override;

private:
    velt::db::KesDbZep* Zep() const;
    KesGcEtc m_etc;
};

} // namespace velt::gc

#pragma GCC visibility pop

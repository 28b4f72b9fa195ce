#include "VeltGC/KesGcZep.h"

#include "VeltDB/KesDbZep.h"
#include "VeltGC/Renderer.h"

#include <algorithm>

using namespace velt::base;
using namespace velt::db;

namespace velt::gc {

KesGcZep::KesGcZep() = default;

KesGcZep::KesGcZep(KesDbZep* zep, Color4V cellColour, float cellWidth, SHAPE cellShape, STYLE style, int nameOn,
                   int numberOn)
    : KesGcMolCrystal(zep, cellColour, cellWidth, cellShape, style, nameOn, numberOn)
{
}

KesDbZep* KesGcZep::Zep() const
{
    return dynamic_cast<KesDbZep*>(m_crystal);
}

void KesGcZep::Draw(Renderer* renderer)
{
    double h[3][3];
    const int haveH = m_crystal && m_crystal->GetHmatrix(h);
    KesDbZep* zep = Zep();
    if (haveH && zep && zep->m_spSupply.GetMolCount() > 0) {
        const Vertex3D o = zep->m_spOrigin;
        const double w = zep->m_spExtentX, ht = zep->m_spExtentY;
        Vertex3D corners[4] = {Vertex3D(o.x, o.y, o.z), Vertex3D(o.x + w, o.y, o.z), Vertex3D(o.x + w, o.y + ht, o.z),
                               Vertex3D(o.x, o.y + ht, o.z)};
        GlObject::PushAttrib();
        renderer->BeginPrim(GlPrimitive::LINE_LOOP);
        for (Vertex3D& c : corners) {
            Vertex3D p = c.Transform(h);
            renderer->Vertex(p);
        }
        renderer->EndPrim();
        GlObject::PopAttrib();
    }
    KesGcMolCrystal::Draw(renderer);
    GlObject::PushAttrib();
    if (haveH)
        m_etc.Draw(renderer, h);
    else
        m_etc.Draw(renderer);
    GlObject::PopAttrib();
}

void KesGcZep::GetArea(double& size, Vertex3D& centre) const
{
    KesGcMolCrystal::GetArea(size, centre);
    KesDbZep* zep = Zep();
    double h[3][3];
    if (!zep || zep->m_spSupply.GetMolCount() == 0 || !zep->GetHmatrix(h))
        return;
    const double a = zep->m_spOrigin.Transform(h).z;
    const double b = a - 2 * centre.z;
    if (a > 0 && b > 0)
        size += 1.5 * std::min(a, b);
}

} // namespace velt::gc

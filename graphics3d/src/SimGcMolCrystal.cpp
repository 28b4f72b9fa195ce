/*
 * Keeps display settings for a whole crystal and passes them down to the molecules in m_mols. The
 * crystal-wide setters store a value and push it to the present molecules, and DescendMol gives
 * the stored values to a molecule handed to it. The per-type setters go through ForType and store
 * nothing here. Walks over the molecules use one-based positions, with 0 for the end. Drawing
 * first copies the display box into the cell outline, then has the molecules cut by that box
 * unless the area is AREA_ALL.
 */
#include "VeltGC/SimGcMolCrystal.h"

#include "VeltDB/SimDbMolCrystal.h"
#include "VeltGC/Renderer.h"

#include <stdexcept>

using namespace velt::base;
using namespace velt::db;

namespace velt::gc {

SimGcMolCrystal::SimGcMolCrystal(SimDbMolCrystal* crystal, Color4V cellColour, float cellWidth, SHAPE cellShape,
                                 STYLE style, int nameOn, int numberOn)
{
    // As the base constructor, through this class's molecule factory.
    m_style = style;
    // Called from this body because a virtual call made inside a base constructor would not yet
    // reach this class's CreateGcMolecule.
    Create(crystal, cellColour, cellWidth, cellShape);
    m_nameLabel = nameOn;
    m_numberLabel = numberOn;
}

GcMolecule* SimGcMolCrystal::CreateGcMolecule(DbMolecule* molecule, STYLE style, int nameOn, int numberOn)
{
    return new SimGcMolecule(molecule, style, nameOn, numberOn);
}

// Overwrites what the molecule was last told, including visibility set per type, since only the
// crystal-wide values are kept here.
void SimGcMolCrystal::DescendMol(GcMolecule* molecule)
{
    if (auto* sim = dynamic_cast<SimGcMolecule*>(molecule)) {
        sim->EnableMol(m_molsShown);
        sim->EnableCenter(m_centersShown);
        sim->EnableVector(m_vectorsShown);
        sim->SetCenterShape(m_centerShape);
        sim->SetVectorShape(m_vectorShape);
        sim->SetVectorScale(m_vectorScale);
    }
    GcMolCrystal::DescendMol(molecule);
}

// A type is an index into the crystal's molecule types, and a molecule belongs to it when the
// names are equal. A missing crystal or an index out of range makes the call do nothing, and
// molecules without a database object are passed over.
template <typename F>
void SimGcMolCrystal::ForType(int type, F f) const
{
    if (!m_crystal || type < 0 || type >= m_crystal->GetMolTypeCount())
        return;
    const CString name = *m_crystal->GetMolTypeAt(type);
    for (GcMolecule* molecule : m_mols)
        if (auto* sim = dynamic_cast<SimGcMolecule*>(molecule); sim && sim->GetDb() && sim->GetDb()->GetName() == name)
            f(sim);
}

void SimGcMolCrystal::EnableMol(int on)
{
    m_molsShown = on;
    for (GcMolecule* molecule : m_mols)
        if (auto* sim = dynamic_cast<SimGcMolecule*>(molecule))
            sim->EnableMol(on);
}

void SimGcMolCrystal::EnableCenter(int on)
{
    m_centersShown = on;
    for (GcMolecule* molecule : m_mols)
        if (auto* sim = dynamic_cast<SimGcMolecule*>(molecule))
            sim->EnableCenter(on);
}

void SimGcMolCrystal::EnableVector(int on)
{
    m_vectorsShown = on;
    for (GcMolecule* molecule : m_mols)
        if (auto* sim = dynamic_cast<SimGcMolecule*>(molecule))
            sim->EnableVector(on);
}

void SimGcMolCrystal::SetCenterShape(SHAPE shape)
{
    m_centerShape = shape;
    for (GcMolecule* molecule : m_mols)
        if (auto* sim = dynamic_cast<SimGcMolecule*>(molecule))
            sim->SetCenterShape(shape);
}

void SimGcMolCrystal::SetVectorShape(SHAPE shape)
{
    m_vectorShape = shape;
    for (GcMolecule* molecule : m_mols)
        if (auto* sim = dynamic_cast<SimGcMolecule*>(molecule))
            sim->SetVectorShape(shape);
}

void SimGcMolCrystal::SetVectorScale(int scale)
{
    m_vectorScale = scale;
    for (GcMolecule* molecule : m_mols)
        if (auto* sim = dynamic_cast<SimGcMolecule*>(molecule))
            sim->SetVectorScale(scale);
}

void SimGcMolCrystal::EnableMol(int type, int on)
{
    ForType(type, [&](SimGcMolecule* m) { m->EnableMol(on); });
}

void SimGcMolCrystal::EnableCenter(int type, int on)
{
    ForType(type, [&](SimGcMolecule* m) { m->EnableCenter(on); });
}

void SimGcMolCrystal::EnableVector(int type, int on)
{
    ForType(type, [&](SimGcMolecule* m) { m->EnableVector(on); });
}

void SimGcMolCrystal::SetCenterColor(int type, Color4V colour)
{
    ForType(type, [&](SimGcMolecule* m) { m->SetCenterColor(colour); });
}

int SimGcMolCrystal::GetMolHeadPosition() const
{
    return m_mols.empty() ? 0 : 1;
}

// The result is the index plus one, which leaves 0 free for "none". With molecules named A, B, B,
// asking for the type named B gives 2.
int SimGcMolCrystal::GetMolHeadPosition(int type) const
{
    if (!m_crystal || type < 0 || type >= m_crystal->GetMolTypeCount())
        return 0;
    const CString name = *m_crystal->GetMolTypeAt(type);
    for (size_t i = 0; i < m_mols.size(); ++i)
        if (m_mols[i]->GetDb() && m_mols[i]->GetDb()->GetName() == name)
            return static_cast<int>(i) + 1;
    return 0;
}

// Returns the molecule at pos and moves pos to the next one of the type, or to 0 when none
// follows. The returned molecule is not compared with type, so pos must come from
// GetMolHeadPosition(type) or an earlier call here. A bad pos throws, unlike in the atom and bond
// walks of the molecule.
SimGcMolecule* SimGcMolCrystal::GetMolNext(int type, int& pos) const
{
    if (pos == 0)
        throw std::invalid_argument("SimGcMolCrystal::GetMolNext: null position");
    if (pos < 1 || pos > static_cast<int>(m_mols.size()))
        throw std::invalid_argument("SimGcMolCrystal::GetMolNext: position out of range");
    auto* molecule = dynamic_cast<SimGcMolecule*>(m_mols[static_cast<size_t>(pos - 1)]);
    int next = 0;
    if (m_crystal && type >= 0 && type < m_crystal->GetMolTypeCount()) {
        const CString name = *m_crystal->GetMolTypeAt(type);
        // As an index, pos already names the element after the current one: pos 2 returns
        // m_mols[1], and the search goes on from m_mols[2].
        for (size_t i = static_cast<size_t>(pos); i < m_mols.size(); ++i)
            if (m_mols[i]->GetDb() && m_mols[i]->GetDb()->GetName() == name) {
                next = static_cast<int>(i) + 1;
                break;
            }
    }
    pos = next;
    return molecule;
}

void SimGcMolCrystal::SetDispArea(Vertex3D min, Vertex3D max)
{
    m_min = min;
    m_max = max;
    // The cell outline shows the box.
    if (m_cell && m_cell->GetDb()) {
        m_cell->GetDb()->lowerCorner = min;
        m_cell->GetDb()->upperCorner = max;
    }
}

void SimGcMolCrystal::Draw(Renderer* renderer)
{
    // Applied again at every draw, so the outline matches the stored box even if the cell or its
    // corners changed after the box was set.
    SetDispArea(m_min, m_max);
    GcMolCrystal::Draw(renderer);
}

void SimGcMolCrystal::GetArea(double& size, Vertex3D& centre) const
{
    GcMolCrystal::GetArea(size, centre);
    // Replaces the centre the base worked out, so only its size is kept.
    centre = Vertex3D(0, 0, 0);
}

void SimGcMolCrystal::DrawMols(Renderer* renderer, double h[3][3])
{
    if (m_areaType == AREA_ALL) {
        GcMolCrystal::DrawMols(renderer, h);
        return;
    }
    GlObject::PushAttrib();
    // Each molecule gets the box along with h and decides for itself what to draw, as a whole or
    // atom by atom.
    for (GcMolecule* molecule : m_mols)
        if (auto* sim = dynamic_cast<SimGcMolecule*>(molecule))
            sim->Draw(renderer, h, m_min, m_max);
    GlObject::PopAttrib();
}

} // namespace velt::gc

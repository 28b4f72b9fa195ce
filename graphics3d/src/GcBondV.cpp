/*
 * Draws one bond as a line or a cylinder between two atoms, which it looks up in the atom set by
 * the numbers stored in the bond. Both Draw overloads pass through a DrawBond that saves and
 * restores the attributes around DrawBody, while DrawUnsaved goes straight to DrawBody. The bond
 * and the atom set are held as plain pointers that are not deleted here. Width changes can be
 * recorded in an undo list, and ExeUndo replays them through the same setter.
 */
#include "VeltGC/GcBondV.h"

#include "VeltDB/DbAtomVSet.h"
#include "VeltDB/DbBondV.h"
#include "VeltGC/Renderer.h"
#include "VeltGC/UndoGcList.h"

using namespace velt::base;
using namespace velt::db;

namespace velt::gc {

GcBondV::GcBondV(DbBondV* bond, DbAtomVSet* atoms, Color4V colour, float width, SHAPE shape)
    : GcComp(colour, shape), m_atoms(atoms), m_width(width)
{
    SetDb(bond);
}

void GcBondV::SetDb(DbBondV* bond)
{
    // The bond is held twice: typed for drawing, and as m_dbComp, from which GcComp takes the name
    // for the label. Both must change together.
    m_bond = bond;
    m_dbComp = bond;
    Touch();
}

void GcBondV::SetDbAtomSet(DbAtomVSet* atoms)
{
    m_atoms = atoms;
    Touch();
}

void GcBondV::SetWidth(float width, UndoGcList* undo)
{
    // The record has to take the old width before the assignment below. A null list makes the
    // change without a record.
    if (undo) {
        auto* record = new Undo;
        record->width = m_width;
        undo->Register(this, record);
    }
    m_width = width;
    Touch();
}

double GcBondV::GetCylinderRadius(Renderer*) const
{
    // The radius grows with the line width, so a width of 2.5 gives a cylinder of radius 0.1.
    return 0.04 * m_width;
}

DbAtomV* GcBondV::GetAtom(int number) const
{
    // Numbers come from files: look them up checked, never through a kept
    // array that may have outlived a change of the set.
    if (!m_atoms || number < 1 || number > m_atoms->GetAtomCount())
        return nullptr;
    // Atom numbers start at 1 and set positions at 0, so number 1 reads position 0 and a number
    // equal to the count reads the last atom.
    return m_atoms->GetAtomAt(number - 1);
}

void GcBondV::DrawBond(Renderer* renderer, Vertex3D a, Vertex3D b)
{
    // This shape has to stop here, because DrawBody would treat it as a line in its default case.
    if (m_shape == SHAPE_NONE)
        return;
    GlObject::PushAttrib();
    DrawBody(renderer, a, b);
    GlObject::PopAttrib();
}

// The body of the bond in the current attribute state.
void GcBondV::DrawBody(Renderer* renderer, Vertex3D a, Vertex3D b)
{
    // Highlight counts as a line too, so the colour below is set for the two cylinder shapes
    // alone.
    const bool line = m_shape != SHAPE_SOLID_CYLINDER && m_shape != SHAPE_WIRE_CYLINDER;
    if (m_shape != SHAPE_HIGHLIGHT && !line)
        renderer->Color(IsSpotEnabled() ? GetSpotColor() : m_colour);
    switch (m_shape) {
    case SHAPE_SOLID_CYLINDER:
        if (m_materialOn) {
            if (IsSpotEnabled())
                GetMaterial().SetMaterial(renderer, GetSpotColor());
            else
                GetMaterial().SetMaterial(renderer);
        }
        renderer->UseColorMaterial(!m_materialOn);
        renderer->EnableLights();
        renderer->DrawSolidCylinder(GetCylinderRadius(), a, b);
        renderer->DisableLights();
        break;
    case SHAPE_WIRE_CYLINDER: renderer->DrawWireCylinder(GetCylinderRadius(), a, b); break;
    default:
        // The pattern is 1 for SHAPE_1, 2 for SHAPE_2 and highlight, and 0 for the remaining line
        // shapes such as SHAPE_0.
        renderer->SetLineShape(m_shape == SHAPE_1 ? 1 : (m_shape == SHAPE_2 || m_shape == SHAPE_HIGHLIGHT ? 2 : 0));
        renderer->SetLineWidth(m_width);
        // The colour goes with the vertices: set between lines, it would
        // make the driver draw each line on its own.
        renderer->BeginPrim(GlPrimitive::LINES);
        // A highlighted bond sets no colour and so appears in whatever colour the caller made
        // current.
        if (m_shape != SHAPE_HIGHLIGHT)
            renderer->Color(IsSpotEnabled() ? GetSpotColor() : m_colour);
        renderer->Vertex(a);
        renderer->Vertex(b);
        renderer->EndPrim();
        break;
    }
}

// Nonzero for the shapes whose colour DrawBody sets between BeginPrim and EndPrim. Keep this test
// in step with the cases there.
int GcBondV::DrawsOwnColourLine() const
{
    return m_shape != SHAPE_NONE && m_shape != SHAPE_SOLID_CYLINDER && m_shape != SHAPE_WIRE_CYLINDER &&
        m_shape != SHAPE_HIGHLIGHT;
}

// Line width, pattern and colour set by DrawBody stay in force after the return, so a caller that
// needs the old state must save it around its calls.
void GcBondV::DrawUnsaved(Renderer* renderer, double m[3][3])
{
    if (!m_bond)
        return;
    DbAtomV* a = GetAtom(m_bond->atom1);
    DbAtomV* b = GetAtom(m_bond->atom2);
    if (a && b)
        DrawBody(renderer, a->position.Transform(m), b->position.Transform(m));
}

void GcBondV::DrawBond(Renderer* renderer, double m[3][3])
{
    if (!m_bond)
        return;
    DbAtomV* a = GetAtom(m_bond->atom1);
    DbAtomV* b = GetAtom(m_bond->atom2);
    if (!a || !b)
        return;
    DrawBond(renderer, a->position.Transform(m), b->position.Transform(m));
}

void GcBondV::Draw(Renderer* renderer)
{
    if (!m_bond)
        return;
    DbAtomV* a = GetAtom(m_bond->atom1);
    DbAtomV* b = GetAtom(m_bond->atom2);
    if (!a || !b)
        return;
    DrawBond(renderer, a->position, b->position);
}

void GcBondV::Draw(Renderer* renderer, double m[3][3])
{
    DrawBond(renderer, m);
}

void GcBondV::GetArea(double& size, Vertex3D& centre) const
{
    DbAtomV* a = m_bond ? GetAtom(m_bond->atom1) : nullptr;
    DbAtomV* b = m_bond ? GetAtom(m_bond->atom2) : nullptr;
    // A bond with an unresolved end still reports a usable area: size 1 around the origin.
    if (!a || !b) {
        size = 1;
        centre = Vertex3D(0, 0, 0);
        return;
    }
    size = (b->position - a->position).GetAbsolute();
    // Two atoms at the same place would give size 0, so 1 is reported instead. Ends at (0,0,0) and
    // (2,0,0) give size 2 and centre (1,0,0).
    if (size == 0)
        size = 1;
    centre = a->position + b->position;
    centre /= 2;
}

void GcBondV::ExeUndo(CObject* record)
{
    if (auto* undo = dynamic_cast<Undo*>(record)) {
        // The null list keeps the replay from registering a new record. The record is consumed
        // here, and one of another type is handed on to GcComp, which deletes it.
        SetWidth(undo->width, nullptr);
        delete undo;
        return;
    }
    GcComp::ExeUndo(record);
}

void GcBondV::DelUndo(CObject* record)
{
    delete record;
}

void GcBondV::EnableSpot(int spot)
{
    // The old value must be compared before the base call receives the new one.
    if (m_spot != spot)
        TouchLook();
    GcComp::EnableSpot(spot);
}

void GcBondV::InvertSpot()
{
    TouchLook();
    GcComp::InvertSpot();
}

} // namespace velt::gc

/*
 * Draws one atom as a sphere, wire sphere or bitmap symbol with an optional text label, and edits
 * its database record with undo. The atom's data stays in the DbAtomV given to SetDb, and the
 * setters do nothing while that pointer is null. Each setter first takes a snapshot through
 * NewUndo and then writes, so ExeUndo can put the old value back. Drawing runs from Draw through
 * DrawAtom to DrawBody, with the label last.
 */
#include "VeltGC/GcAtomV.h"

#include "VeltBS/Calc.h"
#include "VeltDB/DbAtomV.h"
#include "VeltGC/Renderer.h"
#include "VeltGC/SymbolSprites.h"
#include "VeltGC/UndoGcList.h"

using namespace velt::base;
using namespace velt::db;

namespace velt::gc {

GcAtomV::GcAtomV(DbAtomV* atom, Color4V colour, SHAPE shape) : GcComp(colour, shape)
{
    SetDb(atom);
}

void GcAtomV::SetDb(DbAtomV* atom)
{
    m_atom = atom;
    m_dbComp = atom;
    Touch();
}

// Copies the atom's editable state and hands the record to the list, so it must run before the
// change it covers. The list owns the record afterwards, yet the returned pointer lets Transform
// add the inverse or translation. Null means there was no list or no atom, and nothing was
// recorded.
GcAtomV::Undo* GcAtomV::NewUndo(UndoGcList* undo, int kind)
{
    if (!undo || !m_atom)
        return nullptr;
    auto* record = new Undo;
    record->kind = kind;
    record->position = m_atom->position;
    record->mass = m_atom->mass;
    record->charge = m_atom->charge;
    record->attr = m_atom->flag;
    record->velocity = m_atom->velocity;
    record->displace = m_atom->vectorA;
    record->force = m_atom->vectorB;
    record->radius = m_atom->radius;
    undo->Register(this, record);
    return record;
}

void GcAtomV::SetVertex(Vertex3D v, UndoGcList* undo)
{
    if (!m_atom)
        return;
    NewUndo(undo, UNDO_POSITION);
    m_atom->position = v;
    Touch();
}

void GcAtomV::SetMass(double mass, UndoGcList* undo)
{
    if (!m_atom)
        return;
    NewUndo(undo, UNDO_MASS);
    m_atom->mass = mass;
}

void GcAtomV::SetCharge(double charge, UndoGcList* undo)
{
    if (!m_atom)
        return;
    NewUndo(undo, UNDO_CHARGE);
    m_atom->charge = charge;
}

void GcAtomV::SetAttr(int attr, UndoGcList* undo)
{
    if (!m_atom)
        return;
    NewUndo(undo, UNDO_ATTR);
    m_atom->flag = attr;
}

void GcAtomV::SetVelocity(Vertex3D v, UndoGcList* undo)
{
    if (!m_atom)
        return;
    NewUndo(undo, UNDO_VELOCITY);
    m_atom->velocity = v;
}

void GcAtomV::SetDisplace(Vertex3D v, UndoGcList* undo)
{
    if (!m_atom)
        return;
    NewUndo(undo, UNDO_DISPLACE);
    m_atom->vectorA = v;
}

void GcAtomV::SetForce(Vertex3D v, UndoGcList* undo)
{
    if (!m_atom)
        return;
    NewUndo(undo, UNDO_FORCE);
    m_atom->vectorB = v;
}

void GcAtomV::SetRadius(double radius, UndoGcList* undo)
{
    if (!m_atom)
        return;
    NewUndo(undo, UNDO_RADIUS);
    m_atom->radius = radius;
    Touch();
}

double GcAtomV::GetDrawRadius() const
{
    return m_atom ? m_atom->radius * m_radiusScale : 0.0;
}

Color4V GcAtomV::GetDrawColor() const
{
    return IsSpotEnabled() ? GetSpotColor() : m_colour;
}

// The body of the atom in the current attribute state.
void GcAtomV::DrawBody(Renderer* renderer, Vertex3D p)
{
    // The highlight shape is drawn in whatever colour is current.
    if (m_shape != SHAPE_HIGHLIGHT)
        renderer->Color(GetDrawColor());
    const double r = GetDrawRadius();
    switch (m_shape) {
    case SHAPE_SOLID_SPHERE:
        if (m_materialOn) {
            if (IsSpotEnabled())
                GetMaterial().SetMaterial(renderer, GetSpotColor());
            else
                GetMaterial().SetMaterial(renderer);
        }
        // Colour material would let the current colour override the atom's own material, so it is
        // on only when the atom has none.
        renderer->UseColorMaterial(!m_materialOn);
        renderer->EnableLights();
        renderer->DrawSolidSphere(r, p);
        renderer->DisableLights();
        break;
    case SHAPE_WIRE_SPHERE: renderer->DrawWireSphere(r, p); break;
    default: {
        int symbol = 0, size = 0;
        SymbolOf(m_shape, symbol, size);
        renderer->DrawSymbol(symbol, size, p);
        break;
    }
    }
}

void GcAtomV::SymbolOf(SHAPE shape, int& symbol, int& size)
{
    size = GlBmpSymbol::SIZE13;
    switch (shape) {
    case SHAPE_ASTERISK:
    case SHAPE_CROSS:
    case SHAPE_CIRCLE:
    case SHAPE_SQUARE:
    // Works only while these five shapes are numbered in the same order as the bitmap symbols;
    // SHAPE_ASTERISK itself gives 0.
    case SHAPE_PLUS: symbol = shape - SHAPE_ASTERISK; break;
    case SHAPE_HIGHLIGHT:
        symbol = GlBmpSymbol::CIRCLE;
        size = GlBmpSymbol::SIZE21;
        break;
    default: symbol = GlBmpSymbol::DOT; break;
    }
}

void GcAtomV::AddMark(SymbolSprites* sprites, double m[3][3]) const
{
    if (!m_atom)
        return;
    int symbol = 0, size = 0;
    SymbolOf(m_shape, symbol, size);
    sprites->Add(m_atom->position.Transform(m), GetDrawColor(), symbol, size);
}

void GcAtomV::DrawAtom(Renderer* renderer, Vertex3D p)
{
    if (m_shape == SHAPE_NONE || !m_atom)
        return;
    // The container drew the solid spheres from its buffer already.
    if (m_shape == SHAPE_SOLID_SPHERE && renderer->IsSphereBatched())
        return;
    // The pop brings back the caller's colour, which the label drawn after the body then uses.
    GlObject::PushAttrib();
    DrawBody(renderer, p);
    GlObject::PopAttrib();
}

int GcAtomV::DrawsOwnColourSymbol() const
{
    // A label is drawn in the colour saved around the atom's body.
    return m_shape != SHAPE_NONE && m_shape != SHAPE_SOLID_SPHERE && m_shape != SHAPE_WIRE_SPHERE &&
        m_shape != SHAPE_HIGHLIGHT && !m_nameLabel && !m_numberLabel && !m_chargeLabel;
}

// Skips the attribute push and pop, so the atom's colour stays current afterwards. It also leaves
// out the label and DrawAtom's test for SHAPE_NONE; DrawsOwnColourSymbol answers 0 in both of
// those cases.
void GcAtomV::DrawUnsaved(Renderer* renderer, double m[3][3])
{
    if (m_atom)
        DrawBody(renderer, m_atom->position.Transform(m));
}

void GcAtomV::DrawAtom(Renderer* renderer, double m[3][3])
{
    if (!m_atom)
        return;
    DrawAtom(renderer, m_atom->position.Transform(m));
}

void GcAtomV::Draw(Renderer* renderer)
{
    if (!m_atom)
        return;
    DrawAtom(renderer, m_atom->position);
    DrawLabel(renderer, m_atom->position);
}

void GcAtomV::Draw(Renderer* renderer, double m[3][3])
{
    if (!m_atom)
        return;
    const Vertex3D p = m_atom->position.Transform(m);
    DrawAtom(renderer, p);
    DrawLabel(renderer, p);
}

// Joins number, name and charge in that order: number 12, name C and charge -0.5 give "12 C -0.5".
// The number must come first because Format replaces the text, while the later parts append to it.
CString GcAtomV::GetAtomLabelText() const
{
    CString text;
    if (m_numberLabel)
        text.Format("%d ", m_number);
    if (m_nameLabel && m_atom)
        text += m_atom->GetName() + " ";
    if (m_chargeLabel && m_atom)
        text.AppendFormat("%g", m_atom->charge);
    return text;
}

void GcAtomV::DrawLabel(Renderer* renderer, Vertex3D offset)
{
    const CString text = GetAtomLabelText();
    if (text.IsEmpty())
        return;
    Vertex3D at = GetLabelPos() + offset;
    renderer->DrawBmpString(text, at);
}

// A label or a hidden body rules the atom out, since then the sphere alone is not what has to be
// drawn.
int GcAtomV::IsSphereOnly() const
{
    return m_shape == SHAPE_SOLID_SPHERE && IsBodyShown() && !m_numberLabel && !m_nameLabel && !m_chargeLabel;
}

Vertex3D GcAtomV::GetLabelPos() const
{
    if (m_shape == SHAPE_SOLID_SPHERE || m_shape == SHAPE_WIRE_SPHERE) {
        // On the sphere's surface towards (1, 1, 1).
        const double d = GetDrawRadius() * 0.5773502691896;
        // Each axis gets 1/sqrt(3) of the radius: a drawn radius of 2 gives about 1.155 three
        // times, a vector of length 2.
        return Vertex3D(d, d, d);
    }
    return Vertex3D(0, 0, 0);
}

void GcAtomV::GetArea(double& size, Vertex3D& centre) const
{
    if (!m_atom) {
        size = 1;
        centre = Vertex3D(0, 0, 0);
        return;
    }
    // Uses the stored radius, not the scaled one that is drawn: radius 1.5 gives 3, while zero or
    // less falls back to 1.
    size = m_atom->radius > 0 ? 2 * m_atom->radius : 1;
    centre = m_atom->position;
}

// Puts back one recorded change and frees the record, so the caller must not use it again. The
// setters get a null list here, otherwise the replay would register new records. Records of
// another type go to the base class.
void GcAtomV::ExeUndo(CObject* record)
{
    auto* undo = dynamic_cast<Undo*>(record);
    if (!undo) {
        GcComp::ExeUndo(record);
        return;
    }
    switch (undo->kind) {
    case UNDO_POSITION: SetVertex(undo->position, nullptr); break;
    case UNDO_MASS: SetMass(undo->mass, nullptr); break;
    case UNDO_CHARGE: SetCharge(undo->charge, nullptr); break;
    case UNDO_ATTR: SetAttr(undo->attr, nullptr); break;
    case UNDO_VELOCITY: SetVelocity(undo->velocity, nullptr); break;
    case UNDO_DISPLACE: SetDisplace(undo->displace, nullptr); break;
    case UNDO_FORCE: SetForce(undo->force, nullptr); break;
    case UNDO_RADIUS: SetRadius(undo->radius, nullptr); break;
    case UNDO_TRANSLATE:
        if (m_atom)
            m_atom->position -= undo->translation;
        break;
    case UNDO_MATRIX:
        if (m_atom)
            m_atom->Transform(undo->inverse);
        break;
    default: break;
    }
    Touch();
    delete undo;
}

void GcAtomV::DelUndo(CObject* record)
{
    delete record;
}

// With an undo list the inverse is worked out before anything is recorded or changed, so a refused
// matrix leaves both atom and list untouched. Without a list even a matrix that has no inverse is
// applied.
void GcAtomV::Transform(double m[3][3], UndoGcList* undo)
{
    if (!m_atom)
        return;
    if (undo) {
        double inverse[3][3];
        // A matrix without an inverse could never be undone: refuse it.
        if (Calc::InverseMatrix(m, inverse) != 0)
            return;
        Undo* record = NewUndo(undo, UNDO_MATRIX);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                record->inverse[i][j] = inverse[i][j];
    }
    m_atom->Transform(m);
    Touch();
}

void GcAtomV::Transform(Vertex3D t, UndoGcList* undo)
{
    if (!m_atom)
        return;
    if (Undo* record = NewUndo(undo, UNDO_TRANSLATE))
        record->translation = t;
    m_atom->position += t;
    Touch();
}

void GcAtomV::TransformSpot(double m[3][3], UndoGcList* undo)
{
    Transform(m, undo);
}

void GcAtomV::EnableSpot(int spot)
{
    if (m_spot != spot)
        TouchLook();
    GcComp::EnableSpot(spot);
}

void GcAtomV::InvertSpot()
{
    TouchLook();
    GcComp::InvertSpot();
}

void GcAtomV::EnableCharge(int on)
{
    if (m_chargeLabel != on)
        Touch();
    m_chargeLabel = on;
}

} // namespace velt::gc

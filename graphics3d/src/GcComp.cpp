/*
 * Holds the state that drawables share: colour, shape, style, radius scale, material and label
 * switches. A setter with undo first records the old state, then calls Touch() if the value
 * differs, and only then assigns. ExeUndo feeds recorded values back through these setters without
 * a list. Drawing, transforming and passing settings to children are empty here, for derived
 * classes to fill in.
 */
#include "VeltGC/GcComp.h"

#include "VeltDB/DbComp.h"
#include "VeltGC/Renderer.h"
#include "VeltGC/UndoGcList.h"

using namespace velt::base;
using namespace velt::db;

namespace velt::gc {

GcComp::GcComp() : GcComp(Color4V(0.0f, 0.0f, 0.0f, 1.0f), SHAPE_NONE)
{
}

GcComp::GcComp(Color4V colour, SHAPE shape) : GcPick(2), m_colour(colour), m_shape(shape), m_style(STYLE_SKELETON)
{
}

GcComp::GcComp(STYLE style) : GcPick(2), m_colour(0.0f, 0.0f, 0.0f, 1.0f), m_shape(SHAPE_NONE), m_style(style)
{
}

GcComp::~GcComp() = default;

void GcComp::Draw(Renderer*)
{
}

// The number comes first, followed by a space, and then the name, as in "12 C". The name needs a
// model object, and with both switches off the text is empty and DrawLabel draws nothing.
CString GcComp::GetLabelText() const
{
    CString text;
    if (m_numberLabel)
        text.Format("%d ", m_number);
    if (m_nameLabel && m_dbComp)
        text += m_dbComp->GetName();
    return text;
}

void GcComp::DrawLabel(Renderer* renderer, Vertex3D offset)
{
    const CString text = GetLabelText();
    if (text.IsEmpty())
        return;
    Vertex3D at = GetLabelPos() + offset;
    renderer->DrawBmpString(text, at);
}

void GcComp::DescendAll()
{
}

void GcComp::NumberSubComp(int&)
{
}

Vertex3D GcComp::GetLabelPos() const
{
    return Vertex3D(0, 0, 0);
}

// Stores the four values whatever the kind, and the kind tells ExeUndo which one to put back. It
// must run before the setter assigns, or the record would hold the new value.
void GcComp::RegisterBase(UndoGcList* undo, int kind)
{
    if (!undo)
        return;
    auto* record = new BaseUndo;
    record->kind = kind;
    record->colour = m_colour;
    record->shape = m_shape;
    record->style = m_style;
    record->radiusScale = m_radiusScale;
    undo->Register(this, record);
}

void GcComp::SetColor(Color4V colour, UndoGcList* undo)
{
    // The record is made even if the colour stays the same, so each call with a list adds one undo
    // step.
    RegisterBase(undo, 0);
    if (!(m_colour == colour))
        Touch();
    m_colour = colour;
}

void GcComp::SetShape(SHAPE shape, UndoGcList* undo)
{
    RegisterBase(undo, 1);
    if (m_shape != shape)
        Touch();
    m_shape = shape;
}

void GcComp::SetStyle(STYLE style, UndoGcList* undo)
{
    RegisterBase(undo, 2);
    if (m_style != style)
        Touch();
    m_style = style;
}

void GcComp::SetRadiusScale(double scale, UndoGcList* undo)
{
    RegisterBase(undo, 3);
    if (m_radiusScale != scale)
        Touch();
    m_radiusScale = scale;
}

void GcComp::EnableName(int on)
{
    if (m_nameLabel != on)
        Touch();
    m_nameLabel = on;
}

void GcComp::EnableNumber(int on)
{
    if (m_numberLabel != on)
        Touch();
    m_numberLabel = on;
}

const GcMaterial& GcComp::DefaultMaterial()
{
    // Built on the first call and shared by every caller, hence the const reference.
    static const GcMaterial material;
    return material;
}

void GcComp::SetMaterial(GcMaterial material)
{
    GcComp::SetMaterial(material.m_material);
}

void GcComp::SetMaterial(MaterialEnv material)
{
    if (GetMaterial().m_material == material)
        return;
    Touch();
    // The material may be shared with other drawables through ShareMaterial. A new object is made
    // instead of changing the old one, which would alter them too.
    auto shared = std::make_shared<GcMaterial>();
    shared->m_material = std::move(material);
    m_material = std::move(shared);
}

void GcComp::ShareMaterial(const GcComp& other)
{
    if (m_material == other.m_material)
        return;
    // Equal contents in two different objects look the same, so there is no Touch(), but the
    // pointer is still taken over so that both drawables share one object.
    if (!(GetMaterial().m_material == other.GetMaterial().m_material))
        Touch();
    m_material = other.m_material;
}

void GcComp::EnableMaterial(int on)
{
    if (m_materialOn != on)
        Touch();
    m_materialOn = on;
}

void GcComp::GetArea(double& size, Vertex3D& centre) const
{
    size = 1;
    centre = Vertex3D(0, 0, 0);
}

bool GcComp::IsBaseUndo(const CObject* record)
{
    return dynamic_cast<const BaseUndo*>(record) != nullptr;
}

void GcComp::ExeUndo(CObject* record)
{
    // Null lists keep the replay from recording itself. The record is deleted below even if it is
    // of another type, so derived classes must not use it after passing it on.
    if (auto* base = dynamic_cast<BaseUndo*>(record)) {
        switch (base->kind) {
        case 0: SetColor(base->colour, nullptr); break;
        case 1: SetShape(base->shape, nullptr); break;
        case 2: SetStyle(base->style, nullptr); break;
        case 3: SetRadiusScale(base->radiusScale, nullptr); break;
        default: break;
        }
    }
    delete record;
}

void GcComp::DelUndo(CObject* record)
{
    delete record;
}

void GcComp::Transform(double[3][3], UndoGcList*)
{
}

void GcComp::Transform(Vertex3D, UndoGcList*)
{
}

void GcComp::TransformSpot(double[3][3], UndoGcList*)
{
}

int GcComp::GetPickRange() const
{
    switch (m_style) {
    case STYLE_SYMBOL: return 15;
    case STYLE_SKELETON: return 11;
    default: return 1;
    }
}

// Styles 3 and 4 both give solid spheres and differ in their bonds: GetBondShape returns cylinders
// for 3 and nothing for 4. An unknown style falls back to dots.
GcComp::SHAPE GcComp::GetAtomShape(int style)
{
    switch (style) {
    case 0: return SHAPE_CIRCLE;
    case 1: return SHAPE_DOT;
    case 2: return SHAPE_WIRE_SPHERE;
    case 3:
    case 4: return SHAPE_SOLID_SPHERE;
    case 5: return SHAPE_HIGHLIGHT;
    case 6: return SHAPE_NONE;
    default: return SHAPE_DOT;
    }
}

GcComp::SHAPE GcComp::GetBondShape(int style)
{
    switch (style) {
    case 3: return SHAPE_SOLID_CYLINDER;
    case 4: return SHAPE_NONE;
    case 5: return SHAPE_HIGHLIGHT;
    // Other styles get plain lines. This includes style 6, for which GetAtomShape hides the atoms,
    // so that only the bonds show.
    default: return SHAPE_0;
    }
}

GcComp::SHAPE GcComp::GetCubeShape(int style)
{
    return style == 3 ? SHAPE_3 : SHAPE_4;
}

} // namespace velt::gc

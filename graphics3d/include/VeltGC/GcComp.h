#pragma once
// The base of every drawable of the 3D scene: colour, drawing shape,
// display style, radius scale, labels and material, and the virtual
// interface through which views and containers treat drawables alike.
// A drawable shows a model object and never owns it.
#include "VeltBS/Color4V.h"
#include "VeltBS/SlabPool.h"
#include "VeltBS/Vertex3D.h"
#include "VeltDB/MaterialEnv.h"
#include "VeltGC/GcMaterial.h"
#include "VeltGC/GcPick.h"
#include "platform/CObject.h"

#include <memory>

#pragma GCC visibility push(default)

namespace velt::db {
class DbComp;
}

namespace velt::gc {

class Renderer;
class UndoGcList;

class GcComp : public CObject, public GcPick {
public:
    enum STYLE {
        STYLE_SYMBOL = 0,
        STYLE_SKELETON = 1,
        STYLE_WIREFRAME = 2,
        STYLE_SOLID = 3,
        STYLE_SPACEFILL = 4,
        STYLE_5 = 5,
        STYLE_LINE = 6
    };
    // Drawing shapes as the drawables read them (markers, spheres,
    // cylinders, line shapes); 18 draws nothing.
    enum SHAPE {
        SHAPE_0 = 0,
        SHAPE_1 = 1,
        SHAPE_2 = 2,
        SHAPE_3 = 3,
        SHAPE_4 = 4,
        SHAPE_SOLID_SPHERE = 5,
        SHAPE_WIRE_SPHERE = 6,
        SHAPE_SOLID_CYLINDER = 7,
        SHAPE_WIRE_CYLINDER = 8,
        SHAPE_9 = 9,
        SHAPE_10 = 10,
        SHAPE_ASTERISK = 11,
        SHAPE_CROSS = 12,
        SHAPE_CIRCLE = 13,
        SHAPE_SQUARE = 14,
        SHAPE_PLUS = 15,
        SHAPE_DOT = 16,
        SHAPE_HIGHLIGHT = 17,
        SHAPE_NONE = 18
    };

    // The undo record of the base setters; subclasses tell it from their
    // own records with IsBaseUndo and hand it to the base handlers.
    class BaseUndo : public CObject {
    public:
        int kind = 0; // 0 colour, 1 shape, 2 style, 3 radius scale
        velt::base::Color4V colour;
        SHAPE shape = SHAPE_NONE;
        STYLE style = STYLE_SKELETON;
        double radiusScale = 1.0;
    };

    GcComp();
    GcComp(velt::base::Color4V colour, SHAPE shape);
    explicit GcComp(STYLE style);
    GcComp(const GcComp& other) = default;
    GcComp& operator=(const GcComp& other) = default;
    ~GcComp() override;
    VELT_POOLED_ALLOCATION

    virtual void Draw(Renderer* renderer);
    virtual void DrawLabel(Renderer* renderer, velt::base::Vertex3D offset);
    virtual void DescendAll();
    virtual void NumberSubComp(int& counter);

protected:
    virtual velt::base::Vertex3D GetLabelPos() const;

public:
    virtual void SetColor(velt::base::Color4V colour, UndoGcList* undo = nullptr);
    virtual void SetShape(SHAPE shape, UndoGcList* undo = nullptr);
    virtual void SetStyle(STYLE style, UndoGcList* undo = nullptr);
    virtual void SetRadiusScale(double scale, UndoGcList* undo = nullptr);
    virtual void EnableName(int on);
    virtual void EnableNumber(int on);
    virtual void SetMaterial(GcMaterial material);
    virtual void SetMaterial(velt::db::MaterialEnv material);
    virtual void EnableMaterial(int on);
    virtual void GetArea(double& size, velt::base::Vertex3D& centre) const;
    virtual void ExeUndo(CObject* record);
    virtual void DelUndo(CObject* record);
    virtual void Transform(double m[3][3], UndoGcList* undo = nullptr);
    virtual void Transform(velt::base::Vertex3D t, UndoGcList* undo = nullptr);
    virtual void TransformSpot(double m[3][3], UndoGcList* undo = nullptr);

    velt::base::Color4V GetColor() const { return m_colour; }
    SHAPE GetShape() const { return m_shape; }
    STYLE GetStyle() const { return m_style; }
    int IsStyle3dSolid() const { return m_style == STYLE_SOLID || m_style == STYLE_SPACEFILL; }
    double GetRadiusScale() const { return m_radiusScale; }
    int IsNameEnabled() const { return m_nameLabel; }
    int IsNumberEnabled() const { return m_numberLabel; }
    int IsMaterialEnabled() const { return m_materialOn; }
    int GetNumber() const { return m_number; }
    void SetNumber(int n) { m_number = n; }
    int GetPickRange() const;
    velt::db::DbComp* GetDbComp() const { return m_dbComp; }
    const GcMaterial& GetMaterial() const { return m_material ? *m_material : DefaultMaterial(); }
    // Takes other's material as it is now (one shared copy, as a molecule's
    // atoms and bonds share the molecule's).
    void ShareMaterial(const GcComp& other);
    // The label text: "%d " for the number, then the model object's name.
    CString GetLabelText() const;

    static SHAPE GetAtomShape(int style);
    static SHAPE GetBondShape(int style);
    static SHAPE GetCubeShape(int style);
    static bool IsBaseUndo(const CObject* record);
    // A counter that every change of what a drawable shows moves on; caches
    // of drawn geometry compare it to know when to rebuild.
    static void Touch()
    {
        ++s_revision;
        ++s_placeRevision;
    }
    static unsigned long GetRevision() { return s_revision; }
    // A change of colour or selection alone: drawn geometry is rebuilt, but
    // where things are and what they are stays (what picking reads).
    static void TouchLook() { ++s_revision; }
    static unsigned long GetPlaceRevision() { return s_placeRevision; }

protected:
    velt::db::DbComp* m_dbComp = nullptr;
    int m_number = -1;
    velt::base::Color4V m_colour;
    SHAPE m_shape;
    STYLE m_style;
    double m_radiusScale = 1.0;
    int m_nameLabel = 0;
    int m_numberLabel = 0;
    // Drawables share materials: most keep the default (none here), and a
    // material set on a molecule is one object for all its atoms and bonds.
    std::shared_ptr<const GcMaterial> m_material;
    int m_materialOn = 0;

private:
    static const GcMaterial& DefaultMaterial();
    void RegisterBase(UndoGcList* undo, int kind);
    static inline unsigned long s_revision = 0;
    static inline unsigned long s_placeRevision = 0;
};

} // namespace velt::gc

#pragma GCC visibility pop

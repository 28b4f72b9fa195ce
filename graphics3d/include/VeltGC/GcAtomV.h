#pragma once
// One atom as a lit or wire sphere or a bitmap marker, with a label of
// number, name and charge; the one place through which the editing views
// change an atom's values with undo.
#include "VeltGC/GcComp.h"

#pragma GCC visibility push(default)

namespace velt::db {
class DbAtomV;
}

namespace velt::gc {

class SymbolSprites;

class GcAtomV : public GcComp {
public:
    // Kinds of the atom's own undo records.
    enum UNDOKIND {
        UNDO_POSITION = 0,
        UNDO_MASS = 1,
        UNDO_CHARGE = 2,
        UNDO_ATTR = 3,
        UNDO_VELOCITY = 4,
        UNDO_DISPLACE = 5,
        UNDO_FORCE = 6,
        UNDO_TRANSLATE = 7,
        UNDO_MATRIX = 8,
        UNDO_RADIUS = 9
    };
    class Undo : public CObject {
    public:
        int kind = 0;
        velt::base::Vertex3D position;
        double mass = 0;
        double charge = 0;
        int attr = 0;
        velt::base::Vertex3D velocity;
        velt::base::Vertex3D displace;
        velt::base::Vertex3D force;
        double radius = 0;
        velt::base::Vertex3D translation;
        double inverse[3][3] = {};
    };

    GcAtomV(velt::db::DbAtomV* atom, velt::base::Color4V colour, SHAPE shape);

    void SetDb(velt::db::DbAtomV* atom);
    velt::db::DbAtomV* GetDb() const { return m_atom; }

    void SetVertex(velt::base::Vertex3D v, UndoGcList* undo = nullptr);
    void SetMass(double mass, UndoGcList* undo = nullptr);
    void SetCharge(double charge, UndoGcList* undo = nullptr);
    // The attribute, velocity, displacement and force are the atom's flag,
    // velocity, vector A and vector B.
    void SetAttr(int attr, UndoGcList* undo = nullptr);
    void SetVelocity(velt::base::Vertex3D v, UndoGcList* undo = nullptr);
    void SetDisplace(velt::base::Vertex3D v, UndoGcList* undo = nullptr);
    void SetForce(velt::base::Vertex3D v, UndoGcList* undo = nullptr);
    void SetRadius(double radius, UndoGcList* undo = nullptr);

    void DrawAtom(Renderer* renderer, velt::base::Vertex3D position);
    void DrawAtom(Renderer* renderer, double m[3][3]);
    int IsChargeEnabled() const { return m_chargeLabel; }
    // Radius x radius scale: the radius of the drawn sphere.
    double GetDrawRadius() const;
    // The colour the body is drawn in (the selection colour when selected).
    velt::base::Color4V GetDrawColor() const;

    void Draw(Renderer* renderer) override;
    void DrawLabel(Renderer* renderer, velt::base::Vertex3D offset) override;
    void GetArea(double& size, velt::base::Vertex3D& centre) const override;
    void ExeUndo(CObject* record) override;
    void DelUndo(CObject* record) override;
    void Transform(double m[3][3], UndoGcList* undo = nullptr) override;
    void Transform(velt::base::Vertex3D t, UndoGcList* undo = nullptr) override;
    void TransformSpot(double m[3][3], UndoGcList* undo = nullptr) override;
    void EnableSpot(int spot) override;
    void InvertSpot() override;

    virtual void Draw(Renderer* renderer, double m[3][3]);
    // Whether Draw(renderer, m) sets the colour it draws in and draws one
    // bitmap symbol (and the label), so that a caller that saves the current
    // attributes once around many atoms may call DrawUnsaved instead.
    virtual int DrawsOwnColourSymbol() const;
    // Draw(renderer, m) without saving the current attributes, which it
    // leaves changed (colour, raster position).
    void DrawUnsaved(Renderer* renderer, double m[3][3]);
    // DrawUnsaved's symbol as a marker of a batch (only for atoms that
    // DrawsOwnColourSymbol).
    void AddMark(SymbolSprites* sprites, double m[3][3]) const;
    virtual void EnableCharge(int on);
    // Whether the body is drawn at all (frame atoms can be switched off).
    virtual int IsBodyShown() const { return 1; }
    // Whether a shown solid sphere is all that the atom draws.
    virtual int IsSphereOnly() const;

    // The label text: "%d " number, name and a blank, "%g" charge.
    CString GetAtomLabelText() const;

protected:
    velt::base::Vertex3D GetLabelPos() const override;

private:
    void DrawBody(Renderer* renderer, velt::base::Vertex3D p);
    // The bitmap symbol and size of a symbol shape.
    static void SymbolOf(SHAPE shape, int& symbol, int& size);
    Undo* NewUndo(UndoGcList* undo, int kind);

    velt::db::DbAtomV* m_atom = nullptr;
    int m_chargeLabel = 0;
};

} // namespace velt::gc

#pragma GCC visibility pop

#pragma once
// One bond as a line or a lit or wire cylinder between the two atoms it
// names, looked up in the atom set of the molecule that holds it.
#include "VeltGC/GcComp.h"

#pragma GCC visibility push(default)

namespace velt::db {
class DbAtomV;
}
namespace velt::db {
class DbAtomVSet;
}
namespace velt::db {
class DbBondV;
}

namespace velt::gc {

class GcBondV : public GcComp {
public:
    class Undo : public CObject {
    public:
        int kind = 0; // 0 width
        float width = 0;
    };

    GcBondV(velt::db::DbBondV* bond, velt::db::DbAtomVSet* atoms, velt::base::Color4V colour, float width, SHAPE shape);

    void SetDb(velt::db::DbBondV* bond);
    velt::db::DbBondV* GetDb() const { return m_bond; }
    void SetDbAtomSet(velt::db::DbAtomVSet* atoms);
    velt::db::DbAtomVSet* GetDbAtomSet() const { return m_atoms; }
    float GetWidth() const { return m_width; }
    void SetWidth(float width, UndoGcList* undo = nullptr);
    double GetCylinderRadius(Renderer* renderer = nullptr) const;
    // The atom of a 1-based number, null when the number names no atom.
    velt::db::DbAtomV* GetAtom(int number) const;

    void DrawBond(Renderer* renderer, velt::base::Vertex3D a, velt::base::Vertex3D b);
    void DrawBond(Renderer* renderer, double m[3][3]);

    void Draw(Renderer* renderer) override;
    void GetArea(double& size, velt::base::Vertex3D& centre) const override;
    void ExeUndo(CObject* record) override;
    void DelUndo(CObject* record) override;
    void EnableSpot(int spot) override;
    void InvertSpot() override;

    virtual void Draw(Renderer* renderer, double m[3][3]);
    virtual int IsBodyShown() const { return 1; }
    // Whether Draw(renderer, m) sets the colour it draws in and draws one
    // line, so that a caller that saves the current attributes once around
    // many bonds may call DrawUnsaved instead.
    virtual int DrawsOwnColourLine() const;
    // Draw(renderer, m) without saving the current attributes, which it
    // leaves changed (the colour).
    void DrawUnsaved(Renderer* renderer, double m[3][3]);

private:
    void DrawBody(Renderer* renderer, velt::base::Vertex3D a, velt::base::Vertex3D b);
    velt::db::DbBondV* m_bond = nullptr;
    velt::db::DbAtomVSet* m_atoms = nullptr;
    float m_width = 1;
};

} // namespace velt::gc

#pragma GCC visibility pop

#pragma once
// One bond as a line or a lit or wire cylinder between the two atoms it
// names, looked up in the atom set of the molecule that holds it.
#include "VeltGC/GcComp.h"

class DbAtomV;
class DbAtomVSet;
class DbBondV;

class GcBondV : public GcComp {
public:
    class Undo : public CObject {
    public:
        int kind = 0; // 0 width
        float width = 0;
    };

    GcBondV(DbBondV* bond, DbAtomVSet* atoms, Color4V colour, float width, SHAPE shape);

    void SetDb(DbBondV* bond);
    DbBondV* GetDb() const { return m_bond; }
    void SetDbAtomSet(DbAtomVSet* atoms);
    DbAtomVSet* GetDbAtomSet() const { return m_atoms; }
    float GetWidth() const { return m_width; }
    void SetWidth(float width, UndoGcList* undo = nullptr);
    double GetCylinderRadius(Renderer* renderer = nullptr) const;
    // The atom of a 1-based number, null when the number names no atom.
    DbAtomV* GetAtom(int number) const;

    void DrawBond(Renderer* renderer, Vertex3D a, Vertex3D b);
    void DrawBond(Renderer* renderer, double m[3][3]);

    void Draw(Renderer* renderer) override;
    void GetArea(double& size, Vertex3D& centre) const override;
    void ExeUndo(CObject* record) override;
    void DelUndo(CObject* record) override;
    void EnableSpot(int spot) override;
    void InvertSpot() override;

    virtual void Draw(Renderer* renderer, double m[3][3]);
    virtual int IsBodyShown() const { return 1; }

private:
    DbBondV* m_bond = nullptr;
    DbAtomVSet* m_atoms = nullptr;
    float m_width = 1;
};

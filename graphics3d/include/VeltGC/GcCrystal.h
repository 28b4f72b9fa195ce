/*
 * Lets views treat a whole crystal as one GcComp, with a cell drawable and a list of atom
 * drawables behind it. Style and radius scale together decide the scale meant for the atoms.
 * Appending or deleting an atom can be recorded in an undo list.
 */
#pragma once
// An atomic crystal: its cell and one atom drawable per atom, drawn through
// the cell's H-matrix (the atoms hold cell fractions).
#include "VeltGC/GcAtomV.h"
#include "VeltGC/GcCell.h"

#include <vector>

#pragma GCC visibility push(default)

namespace velt::db {
class DbCrystal;
}

namespace velt::gc {

struct ChildModel;

class GcCrystal : public GcComp {
public:
    class Undo : public CObject {
    public:
        int kind = 0; // 0 atom appended, 1 atom deleted (owns the atom and its model atom)
        int index = 0;
        // This class has no destructor that frees the pointer, so dropping a record of a deleted
        // atom needs DelUndo to release what it owns.
        GcAtomV* child = nullptr;
    };

    GcCrystal();
    GcCrystal(velt::db::DbCrystal* crystal, velt::base::Color4V cellColour, float cellWidth, SHAPE cellShape,
              STYLE style, int nameOn, int numberOn);
    ~GcCrystal() override;
    // A member-wise copy would leave two crystals holding the same cell and atom pointers.
    GcCrystal(const GcCrystal&) = delete;
    GcCrystal& operator=(const GcCrystal&) = delete;

    void Create(velt::db::DbCrystal* crystal, velt::base::Color4V cellColour, float cellWidth, SHAPE cellShape);
    void DeleteContents();
    velt::db::DbCrystal* GetDb() const { return m_crystal; }
    GcCell* GetCell() const { return m_cell; }
    // This is the live list, so appending or deleting an atom can invalidate iterators into it.
    const std::vector<GcAtomV*>& GetAtomList() const { return m_atoms; }
    void AppendAtom(GcAtomV* atom, UndoGcList* undo = nullptr);
    // Throws std::invalid_argument for an index outside the list.
    void DeleteAtom(int index, UndoGcList* undo = nullptr);

    void Draw(Renderer* renderer) override;
    void DescendAll() override;
    void NumberSubComp(int& counter) override;
    void SetStyle(STYLE style, UndoGcList* undo = nullptr) override;
    void SetRadiusScale(double scale, UndoGcList* undo = nullptr) override;
    void EnableName(int on) override;
    void EnableNumber(int on) override;
    void GetArea(double& size, velt::base::Vertex3D& centre) const override;
    void ExeUndo(CObject* record) override;
    void DelUndo(CObject* record) override;
    void EnableSpot(int spot) override;
    void InvertSpot() override;

    virtual void DrawCell(Renderer* renderer);
    virtual void DrawCry(Renderer* renderer, double h[3][3]);
    virtual void DescendAtom(GcAtomV* atom);
    virtual void EnableCharge(int on);
    virtual int IsChargeEnabled() const { return m_chargeLabel; }

private:
    velt::gc::ChildModel AtomModel();
    // With a radius scale of 0.3, space-fill gives 1.0 and every other style 0.3; m_radiusScale
    // itself stays unchanged, so leaving space-fill brings 0.3 back.
    double ChildRadiusScale() const { return m_style == STYLE_SPACEFILL ? 1.0 : m_radiusScale; }

    velt::db::DbCrystal* m_crystal = nullptr;
    GcCell* m_cell = nullptr;
    std::vector<GcAtomV*> m_atoms;
    int m_chargeLabel = 0;
};

} // namespace velt::gc

#pragma GCC visibility pop

#pragma once
// One molecule as its atom and bond drawables: pushes the molecule's
// display settings down to them and carries the molecule-level edits
// (adding and deleting atoms, moving, turning, Euler angles) with undo.
#include "VeltGC/GcAtomV.h"
#include "VeltGC/GcBondV.h"

#include <vector>

#pragma GCC visibility push(default)

namespace velt::db {
class DbMolecule;
}
namespace velt::db {
class DbBondV;
}
namespace velt::db {
class DbAtomVSet;
}

namespace velt::gc {

struct ChildModel;

class GcMolecule : public GcComp {
public:
    enum UNDOKIND {
        UNDO_APPEND = 0,
        UNDO_DELETE = 1,
        UNDO_TRANSLATE = 2,
        UNDO_MATRIX = 3,
        UNDO_EULER = 4,
        UNDO_EULER_FRAME = 5
    };
    class Undo : public CObject {
    public:
        int kind = 0;
        int index = 0;
        GcAtomV* child = nullptr; // owned, with its model atom, by a kind-1 record
        velt::base::Vertex3D translation;
        double angles[3] = {};
        double matrix[3][3] = {};
        // Kinds 4 and 5: the atoms' positions before the turn. Angles alone
        // cannot bring them back where the principal axes are not unique
        // (equal moments, as in a regular tetrahedron).
        std::vector<velt::base::Vertex3D> positions;
    };

    GcMolecule();
    GcMolecule(velt::db::DbMolecule* molecule, STYLE style, int nameOn, int numberOn);
    ~GcMolecule() override;
    GcMolecule(const GcMolecule&) = delete;
    GcMolecule& operator=(const GcMolecule&) = delete;

    void Create(velt::db::DbMolecule* molecule);
    velt::db::DbMolecule* GetDb() const { return m_molecule; }
    const std::vector<GcAtomV*>& GetAtomList() const { return m_atoms; }
    const std::vector<GcBondV*>& GetBondList() const { return m_bonds; }
    int IsBonding() const;
    int IsOneOfSpotsEnabled() const;

    void AppendAtom(GcAtomV* atom, UndoGcList* undo = nullptr);
    // Throws std::invalid_argument for an index outside the list, and for a
    // molecule with bonds (its bonds would name the removed atom).
    void DeleteAtom(int index, UndoGcList* undo = nullptr);
    void SetEulerAngle(double a, double b, double c, UndoGcList* undo = nullptr);
    // The angles set in the frame m.
    void SetEulerAngle(double m[3][3], double a, double b, double c, UndoGcList* undo = nullptr);
    void GetEulerAngle(double& a, double& b, double& c) const;
    void GetEulerAngle(double m[3][3], double& a, double& b, double& c) const;

    void DrawMol(Renderer* renderer);
    void DrawMol(Renderer* renderer, double m[3][3]);
    // Whether Draw(renderer, m) draws the bonds and then every atom as a
    // symbol of its own colour and nothing else: a container may then draw
    // the bonds (DrawBonds) and give the atoms to a batch (AddMarks).
    virtual int DrawsBondsThenMarks() const;
    void DrawBonds(Renderer* renderer, double m[3][3]);
    void AddMarks(SymbolSprites* sprites, double m[3][3]) const;

    void Draw(Renderer* renderer) override;
    void DescendAll() override;
    void NumberSubComp(int& counter) override;
    void SetStyle(STYLE style, UndoGcList* undo = nullptr) override;
    void SetRadiusScale(double scale, UndoGcList* undo = nullptr) override;
    void EnableName(int on) override;
    void EnableNumber(int on) override;
    void SetMaterial(GcMaterial material) override;
    void SetMaterial(velt::db::MaterialEnv material) override;
    void EnableMaterial(int on) override;
    void GetArea(double& size, velt::base::Vertex3D& centre) const override;
    void ExeUndo(CObject* record) override;
    void DelUndo(CObject* record) override;
    void Transform(double m[3][3], UndoGcList* undo = nullptr) override;
    void Transform(velt::base::Vertex3D t, UndoGcList* undo = nullptr) override;
    void TransformSpot(double m[3][3], UndoGcList* undo = nullptr) override;

    void EnableSpot(int spot) override;
    void InvertSpot() override;
    int Pick(Renderer* renderer, GlView* view, int x, int y, int mode) override;
    int PickMulti(Renderer* renderer, GlView* view, int x1, int y1, int x2, int y2, int add) override;

    virtual void Draw(Renderer* renderer, double m[3][3]);
    virtual void DescendAtom(GcAtomV* atom);
    virtual void DescendBond(GcBondV* bond);
    virtual void EnableCharge(int on);
    virtual int IsChargeEnabled() const { return m_chargeLabel; }
    // Whether the molecule draws nothing but solid spheres (which a
    // container can then draw for it from one buffer).
    virtual int IsSpheresOnly() const;

protected:
    virtual GcAtomV* CreateGcAtomV(velt::db::DbAtomV* atom, velt::base::Color4V colour, SHAPE shape);
    virtual GcBondV* CreateGcBondV(velt::db::DbBondV* bond, velt::db::DbAtomVSet* atoms, velt::base::Color4V colour,
                                   float width, SHAPE shape);

    int IsAlreadyPicked(int depth, int* names) const override;
    void DrawForPick(Renderer* renderer) override;
    void SetSpot(int depth, int* names, int mark) override;

    void DeleteContents();
    velt::gc::ChildModel AtomModel();
    double ChildRadiusScale() const { return m_style == STYLE_SPACEFILL ? 1.0 : m_radiusScale; }

    velt::db::DbMolecule* m_molecule = nullptr;
    std::vector<GcAtomV*> m_atoms;
    std::vector<GcBondV*> m_bonds;
    int m_chargeLabel = 0;
};

} // namespace velt::gc

#pragma GCC visibility pop

#pragma once
// The scene root of the editing and viewing windows: a molecular crystal as
// its cell and one molecule drawable per molecule, repeated over cell
// images, with the editing operations on the selection (picking whole
// molecules or single atoms, copying, deleting, restyling, turning,
// mirroring, extending the cell, replacing the content), all with undo.
// Free atoms live in molecules without bonds, one per atom name.
#include "VeltDB/MaterialEnv.h"
#include "VeltGC/GcCell.h"
#include "VeltGC/GcMolecule.h"
#include "VeltGC/SphereImpostor.h"

#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::db {
class DbMolCrystal;
}
namespace velt::db {
class DbMolecule;
}

namespace velt::gc {

struct ChildModel;

class GcMolCrystal : public GcComp {
public:
    // How a cell extension shifts the atoms along an axis: 1 by the whole
    // increment, 2 by half of it, anything else not at all.
    enum EXTCELL_DIR { EXTCELL_NONE = 0, EXTCELL_WHOLE = 1, EXTCELL_HALF = 2 };
    enum UNDOKIND { UNDO_APPEND = 0, UNDO_DELETE = 1, UNDO_MIRROR = 2, UNDO_EXTEND = 3, UNDO_REPLACE = 4 };

    class Undo : public CObject {
    public:
        int kind = 0;
        int index = 0;
        GcMolecule* child = nullptr; // owned, with its model molecule, by a kind-1 record
        int mirror[3] = {};
        int dir[3] = {};
        double increment[3] = {};
        // Kind 4: the drawables and model molecules that the replacement
        // took out, kept alive for older records that point at them, and the
        // six lattice constants before.
        std::vector<GcMolecule*> oldDrawables;
        std::vector<velt::db::DbMolecule*> oldMolecules;
        double cell[6] = {};
    };

    GcMolCrystal();
    GcMolCrystal(velt::db::DbMolCrystal* crystal, velt::base::Color4V cellColour, float cellWidth, SHAPE cellShape,
                 STYLE style, int nameOn, int numberOn);
    ~GcMolCrystal() override;
    GcMolCrystal(const GcMolCrystal&) = delete;
    GcMolCrystal& operator=(const GcMolCrystal&) = delete;

    void Create(velt::db::DbMolCrystal* crystal, velt::base::Color4V cellColour, float cellWidth, SHAPE cellShape);
    velt::db::DbMolCrystal* GetDb() const { return m_crystal; }
    GcCell* GetCell() const { return m_cell; }
    const std::vector<GcMolecule*>& GetMolList() const { return m_mols; }

    void AppendMol(GcMolecule* molecule, UndoGcList* undo = nullptr);
    void AppendAtom(GcAtomV* atom, UndoGcList* undo = nullptr);
    GcMolecule* FindNonBondingMol(const char* name) const;
    // Throws std::invalid_argument for an index outside the list.
    void DeleteMol(int index, UndoGcList* undo = nullptr);

    int IsOneOfSpotsEnabled() const;
    // A new crystal of the selection; the caller owns it.
    velt::db::DbMolCrystal* CopySpot() const;
    void DeleteSpot(UndoGcList* undo = nullptr);
    void SetSpotStyle(STYLE style, UndoGcList* undo = nullptr);
    void DeleteAround(velt::base::Vertex3D point, double radius, UndoGcList* undo = nullptr);
    void DeleteAroundSpot(double radius, UndoGcList* undo = nullptr);
    void SelectRange(velt::base::Vertex3D point, double radius, double h[3][3], const char* op);
    void SelectAroundSpot(double radius, const char* op);
    void Mirror(int x, int y, int z, UndoGcList* undo = nullptr);
    // 0, with nothing changed or recorded, when the old or the new cell has
    // no invertible matrix.
    int ExtendCell(EXTCELL_DIR dirA, double da, EXTCELL_DIR dirB, double db, EXTCELL_DIR dirC, double dc,
                   UndoGcList* undo = nullptr);
    void ReplaceSettings(velt::db::DbMolCrystal* source, UndoGcList* undo = nullptr);

    void SetImage(int na, int nb, int nc);
    void GetImage(int& na, int& nb, int& nc) const;
    void EnableWholeMol(int on) { m_wholeMol = on; }
    int IsWholeMolEnabled() const { return m_wholeMol; }

    static void SetConstCellColor(velt::base::Color4V c) { m_colorCell = c; }
    static velt::base::Color4V GetConstCellColor() { return m_colorCell; }
    // Single picks on the CPU (the default) or through the selection buffer.
    static void SetCpuPick(int on) { s_cpuPick = on; }
    static int IsCpuPick() { return s_cpuPick; }

    void Draw(Renderer* renderer) override;
    void DescendAll() override;
    void NumberSubComp(int& counter) override;
    void SetStyle(STYLE style, UndoGcList* undo = nullptr) override;
    void SetRadiusScale(double scale, UndoGcList* undo = nullptr) override;
    void EnableName(int on) override;
    void EnableNumber(int on) override;
    void EnableMaterial(int on) override;
    void GetArea(double& size, velt::base::Vertex3D& centre) const override;
    void ExeUndo(CObject* record) override;
    void DelUndo(CObject* record) override;
    void TransformSpot(double m[3][3], UndoGcList* undo = nullptr) override;

    void EnableSpot(int spot) override;
    void InvertSpot() override;
    int Pick(Renderer* renderer, GlView* view, int x, int y, int mode) override;
    int PickMulti(Renderer* renderer, GlView* view, int x1, int y1, int x2, int y2, int add) override;

    virtual void DrawCell(Renderer* renderer);
    virtual void DrawMols(Renderer* renderer, double h[3][3]);
    virtual void DescendMol(GcMolecule* molecule);
    virtual void EnableCharge(int on);
    virtual int IsChargeEnabled() const { return m_chargeLabel; }
    virtual void EnableSpotAt(int type, int on);

    // The names of the nearest hit under a pick square of `size` pixels
    // around (x, y), found on the CPU: the count of names (0: no hit).
    int PickOnCpu(GlView* view, int x, int y, double size, int names[2]) const;
    // Every item that the selection pass would report under a w x h
    // rectangle around window point (cx, cy) (y from the bottom), in drawing
    // order: visit(depth, molecule, atom or -1, name count).
    void ForEachCpuHit(GlView* view, double cx, double cy, double w, double h,
                       const std::function<void(double, int, int, int)>& visit) const;

protected:
    virtual GcMolecule* CreateGcMolecule(velt::db::DbMolecule* molecule, STYLE style, int nameOn, int numberOn);

    int IsAlreadyPicked(int depth, int* names) const override;
    void DrawForPick(Renderer* renderer) override;
    void SetSpot(int depth, int* names, int mark) override;

    void DeleteContents();
    // Reads the material of every molecule kind and gives it to the
    // molecules of that kind.
    void ApplyMaterials();
    // Draws the molecules with their solid spheres from one buffer.
    void DrawMolsFast(Renderer* renderer, double h[3][3]);
    int IsWhole(const GcMolecule* molecule) const { return m_wholeMol && molecule->IsBonding(); }
    velt::gc::ChildModel MolModel();

    velt::db::DbMolCrystal* m_crystal = nullptr;
    GcCell* m_cell = nullptr;
    std::vector<GcMolecule*> m_mols;
    int m_chargeLabel = 0;
    int m_image[3] = {0, 0, 0};
    int m_wholeMol = 1;

    static inline velt::base::Color4V m_colorCell {0.0f, 1.0f, 0.0f, 1.0f};
    static inline int s_cpuPick = 1;

private:
    struct CachedMaterial {
        std::filesystem::file_time_type time;
        int exists = 0;
        velt::db::MaterialEnv material;
    };
    std::map<CString, CachedMaterial> m_materials;
    SphereBatch m_batch;
    // Per molecule: 1 when the batch draws all of it.
    std::vector<char> m_batchedWhole;

    // What the CPU pick tests, in drawing order, with Cartesian positions
    // through the cell: kept while the drawables, the cell and the
    // whole-molecule switch stay as they were, so that a pick reads one
    // packed array instead of every drawable and model atom.
    struct PickAtom {
        velt::base::Vertex3D at;
        double radius; // the draw radius as the atom gives it
        int molecule;
        int atom; // -1 for an atom of a whole molecule
        int sphere; // 0: a marker drawn at its raster position
    };
    struct PickBond {
        velt::base::Vertex3D a, b;
        double radius; // 0 for a line
        int molecule;
        int cylinder;
    };
    struct PickRun {
        bool bonds;
        size_t begin, end;
    };
    struct PickCache {
        unsigned long revision = ~0UL;
        double key[9] = {};
        int whole = -1;
        std::vector<PickAtom> atoms;
        std::vector<PickBond> bonds;
        std::vector<PickRun> runs;
    };
    bool IsPickCacheCurrent(double h[3][3]) const;
    void BeginPickCache() const;
    // Adds molecule i; `each` (may be empty) sees every atom added with its
    // Cartesian centre, so that a sweep over the atoms can serve the draw too.
    void FillPickCache(size_t i, double h[3][3],
                       const std::function<void(GcAtomV*, const velt::base::Vertex3D&)>& each) const;
    void EndPickCache(double h[3][3]) const;
    const PickCache& PickItems(double h[3][3]) const;
    mutable PickCache m_pick;
};

} // namespace velt::gc

#pragma GCC visibility pop

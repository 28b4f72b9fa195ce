#pragma once
// Insertion of an atom or a molecule into a system: at a point given in
// cell fractions, clearing what lies within a radius of the new atoms
// first, or in place of every selected component. The system is changed
// only through InsertionModel, whose every change lands in one undo step
// per insertion.
#include "VeltBS/Vertex3D.h"

#include <memory>

#pragma GCC visibility push(default)

namespace velt::db {
class DbAtomV;
class DbMolCrystal;
class DbMolecule;
} // namespace velt::db

namespace velt::building {

// The editable model of a shown system, each change recorded for undo.
class InsertionModel {
public:
    virtual ~InsertionModel() = default;
    // The system as it stands (positions in cell fractions), or null.
    virtual const db::DbMolCrystal* GetSystem() const = 0;
    // What follows forms one undo step.
    virtual void BeginUndoGroup() = 0;
    // A copy of the selection: selected molecules whole, of the molecules
    // without bonds their selected atoms.
    virtual std::unique_ptr<db::DbMolCrystal> CopySelection() const = 0;
    virtual void DeleteSelection() = 0;
    // Removes free atoms within radius Å of the point (cell fractions) one
    // by one, and molecules with bonds whose centre of mass lies within it.
    virtual void DeleteAround(const base::Vertex3D& point, double radius) = 0;
    // The atom joins the molecule without bonds named after it (a new one
    // when there is none).
    virtual void AppendFreeAtom(std::unique_ptr<db::DbAtomV> atom) = 0;
    virtual void AppendMolecule(std::unique_ptr<db::DbMolecule> molecule) = 0;
};

struct InsertionSettings {
    enum { MODE_ATOM = 0, MODE_MOLECULE = 1 };
    enum { ORIENT_RANDOM = 0, ORIENT_GIVEN = 1 };
    int mode = MODE_MOLECULE;
    // The templates (not owned): the atom, or the molecule in Cartesian Å.
    const db::DbAtomV* atom = nullptr;
    const db::DbMolecule* molecule = nullptr;
    int orientation = ORIENT_GIVEN;
    double phi = 0.0, theta = 0.0, psi = 0.0; // degrees
    base::Vertex3D point {0.5, 0.5, 0.5}; // cell fractions
    double radius = 0.0; // Å
    // In place of the selection instead of at the point.
    bool replace = false;
};

enum class InsertOutcome {
    Inserted,
    // The cell has no H-matrix or no inverse: nothing changed.
    NoCellMatrix,
    // No system, or an empty template: nothing changed.
    NothingToInsert
};

class ComponentInserter {
public:
    explicit ComponentInserter(InsertionModel& model) : m_model(model) { }

    // One insertion as one undo step. A random orientation draws φ, θ, ψ
    // in turn for every new molecule.
    InsertOutcome Insert(const InsertionSettings& settings);

private:
    void InsertAt(const InsertionSettings& s, const base::Vertex3D& point);

    InsertionModel& m_model;
    double m_hInverse[3][3] = {};
};

} // namespace velt::building

#pragma GCC visibility pop

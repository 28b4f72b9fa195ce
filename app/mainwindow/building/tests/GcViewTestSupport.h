/*
 * Stands in for the application's system view so that dialogs can be tested without a window that
 * draws. The system in memory is the data, the drawable crystal is built over it, and the undo
 * list records what dialogs change. Helpers that add molecules alter the system first and then
 * rebuild the crystal, which also empties the undo list. Commands run by a dialog are only counted
 * and answered with a value the test sets.
 */
#pragma once
// A view for the insertion dialog and component list tests: a system
// drawable over a system in memory, its undo list, and counters of the
// commands the dialogs run on it.
#include "VeltDB/DbMolCrystal.h"
#include "VeltDB/DbMolecule.h"
#include "VeltGC/GcMolCrystal.h"
#include "VeltGC/UndoGcList.h"
#include "VeltWD/GcSystemView.h"

#include <memory>

namespace building_test {

class GcTestView : public velt::wd::GcSystemView {
public:
    // A 10 Å cube.
    GcTestView() { Rebuild(); }
    // The undo list is emptied while the crystal still exists, and the crystal goes before the
    // system it points to.
    ~GcTestView() override
    {
        undo.ClearList();
        crystal.reset();
    }

    // Replaces the crystal, so pointers taken earlier from GetGcMolCrystal or its molecule list
    // are invalid afterwards. Set up the system first, then fetch them.
    void Rebuild()
    {
        undo.ClearList();
        crystal = std::make_unique<velt::gc::GcMolCrystal>(system.get(), velt::base::Color4V(), 1.0f,
                                                           velt::gc::GcComp::SHAPE_0,
                                                           velt::gc::GcComp::STYLE_SKELETON, 0, 0);
    }
    // n free atoms of element along x, then rebuilt.
    void AddFreeAtoms(const char* element, int n, double y)
    {
        // All n atoms go into one molecule without bonds. With n = 2 they lie at x = 0 and 0.001.
        velt::db::DbMolecule* molecule = system->CreateDbMolecule(element);
        for (int i = 0; i < n; ++i)
            molecule->AppendAtom(
                molecule->CreateDbAtomV(element, velt::base::Vertex3D(0.001 * i, y, 0.5), 39.9, 0.0, 1.9));
        system->AppendMol(molecule);
        system->UpdateMolTypeList();
        Rebuild();
    }
    // The unequal masses put the centre of mass off the middle: x = 0.5 + 0.1 * 16 / 28, about
    // 0.557. Bond ends count atoms from 1, whereas GetAtomAt counts from 0.
    void AddPair(const char* name, double y)
    {
        velt::db::DbMolecule* molecule = system->CreateDbMolecule(name);
        molecule->AppendAtom(molecule->CreateDbAtomV("C", velt::base::Vertex3D(0.5, y, 0.5), 12.0, 0.0, 0.7));
        molecule->AppendAtom(molecule->CreateDbAtomV("O", velt::base::Vertex3D(0.6, y, 0.5), 16.0, 0.0, 0.7));
        molecule->AppendBond(molecule->CreateDbBondV("2", 1, 2));
        system->AppendMol(molecule);
        system->UpdateMolTypeList();
        Rebuild();
    }

    velt::gc::GcMolCrystal* GetGcMolCrystal() const override { return crystal.get(); }
    velt::gc::UndoGcList* GetUndoList() const override { return &undo; }
    void ViewRefresh() override { }
    void Redraw() override { ++redraws; }
    // The comma counts the call first and then returns answer.
    int InsertAtomMol() override { return ++insertCalls, answer; }
    int EditDelete() override { return ++deleteCalls, answer; }
    int ViewProperty() override { return ++propertyCalls, answer; }
    void PreviewMolecule(const velt::db::KesDbMolecule&, const char*) override { }
    CString ImportMolecule(const char*, const char*, const char*) override { return CString(); }
    std::unique_ptr<velt::wd::CrystalPreview> CreatePreview(CWnd*, int, int, int) override { return nullptr; }

    // Declared before crystal, so it exists when the constructor calls Rebuild and is destroyed
    // after it.
    std::unique_ptr<velt::db::DbMolCrystal> system =
        std::make_unique<velt::db::DbMolCrystal>("s", 10, 10, 10, 90, 90, 90);
    std::unique_ptr<velt::gc::GcMolCrystal> crystal;
    mutable velt::gc::UndoGcList undo;
    int redraws = 0, insertCalls = 0, deleteCalls = 0, propertyCalls = 0;
    // What the three commands answer.
    int answer = 0;
};

} // namespace building_test

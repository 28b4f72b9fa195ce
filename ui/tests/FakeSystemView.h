/*
 * Stands in for the application view, so that dialogs can run without windows or drawables behind
 * them. Calls made through the SystemView interface either change the in-memory system, as taking
 * the selection or deleting around a point do, or merely store their arguments and return a result
 * the test has set beforehand. Tests fill the public fields, run a dialog and read the same fields
 * back. Molecules and atoms are addressed by position, so a removal shifts later indices and the
 * code here removes from the back. Two helpers at the end build the water and argon system whose
 * order and counts the tests rely on.
 */
#pragma once
// A view for the dialog tests: a system in memory, a selection, and an undo
// list that keeps a copy of the system per group.
#include "VeltWD/SystemView.h"
#include "VeltDB/KesDbAtomV.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"

#include <set>
#include <utility>
#include <vector>

namespace wd_test {

class FakeSystemView : public velt::wd::SystemView {
public:
    velt::db::KesDbMolCrystal system;
    // Pairs sort by molecule and then by atom, with -1 ahead of the atoms. TakeSelection depends
    // on this order.
    std::set<std::pair<int, int>> spots; // (molecule, atom); atom -1: the whole molecule
    // Each entry is the state before a group's changes, so a group has to begin before the first
    // change.
    std::vector<velt::db::KesDbMolCrystal> undo;
    // The first two count calls, while material keeps the last flag passed in.
    int refreshes = 0, redraws = 0, material = 0;
    int images[3] = {0, 0, 0};
    // Set by the test before the dialog runs. The commands return these values without touching
    // the system.
    int insertResult = 0, deleteResult = 0, propertyResult = 0;
    int insertCalls = 0, deleteCalls = 0, propertyCalls = 0;
    std::vector<CString> previews;
    CString importedName;
    // Set to false, it makes GetSystem return null, as for a view with nothing loaded.
    bool hasSystem = true;

    velt::db::DbMolCrystal* GetSystem() override { return hasSystem ? &system : nullptr; }
    void ViewRefresh() override { ++refreshes; }
    void Redraw() override { ++redraws; }
    void EnableMaterial(int on) override { material = on; }
    // The axis indexes the array directly and must be 0, 1 or 2.
    int GetImageCount(int axis) const override { return images[axis]; }
    void SetImageCount(int axis, int count) override { images[axis] = count; }
    void BeginUndoGroup() override { undo.push_back(system); }
    // One undo puts back the system as it was when the group began.
    bool Undo()
    {
        if (undo.empty())
            return false;
        // Assigns into the same object, so a pointer from GetSystem stays good, but molecules and
        // atoms should be fetched again.
        system = undo.back();
        undo.pop_back();
        return true;
    }
    void ExtendCell(int dirA, double da, int dirB, double db, int dirC, double dc) override
    {
        // Records the request and leaves the cell as it is. The directions are cast because a
        // braced list of doubles does not accept an int variable.
        extendArgs = {double(dirA), da, double(dirB), db, double(dirC), dc};
    }
    std::vector<double> extendArgs;

    int IsOneOfSpotsEnabled() const override { return !spots.empty(); }
    int IsSpotEnabled(int m, int a) const override { return spots.count({m, a}) ? 1 : 0; }
    // Switching on a spot twice, or off one that is not there, changes nothing, since the set
    // holds a pair once.
    void EnableSpot(int m, int a, int on) override
    {
        if (on)
            spots.insert({m, a});
        else
            spots.erase({m, a});
    }
    void EnableAllSpots(int on) override
    {
        spots.clear();
        if (!on)
            return;
        for (int m = 0; m < system.GetMolCount(); ++m) {
            velt::db::DbMolecule* mol = system.GetMolAt(m);
            // Bonded molecules are selected as a whole and unbonded ones atom by atom. Two waters
            // and three argon atoms give five spots.
            if (mol->GetBondCount() > 0)
                spots.insert({m, -1});
            else
                for (int a = 0; a < mol->GetAtomCount(); ++a)
                    spots.insert({m, a});
        }
    }
    // Moves the selected parts into a new crystal with the same cell and hands it to the caller.
    // The system keeps the rest.
    std::unique_ptr<velt::db::DbMolCrystal> TakeSelection() override
    {
        auto copy = std::make_unique<velt::db::KesDbMolCrystal>();
        double h[3][3];
        system.GetHmatrix(h);
        copy->SetHmatrix(h);
        // Whole molecules first, then loose atoms, each removed from the back.
        for (auto it = spots.rbegin(); it != spots.rend(); ++it) {
            // The walk runs from the highest indices down, so a removal shifts only positions
            // already dealt with. The spots (0,-1), (2,0), (2,2) are taken as (2,2), (2,0),
            // (0,-1).
            auto [m, a] = *it;
            velt::db::DbMolecule* mol = system.GetMolAt(m);
            if (a < 0) {
                // The copy has to be made before the original is deleted on the next line.
                copy->AppendMol(static_cast<velt::db::DbMolecule*>(mol->Copy()));
                system.DeleteMol(m);
            } else {
                // Every loose atom becomes a molecule of its own under the name of the one it came
                // from, so three argon atoms give three entries.
                auto* single = new velt::db::KesDbMolecule(mol->GetName());
                single->AppendAtom(static_cast<velt::db::DbAtomV*>(mol->GetAtomAt(a)->Copy()));
                copy->AppendMol(single);
                mol->DeleteAtom(a);
                // A molecule that has lost its last atom goes too, so no empty one stays in the
                // system.
                if (mol->GetAtomCount() == 0)
                    system.DeleteMol(m);
            }
        }
        // The old indices no longer name the same parts, so the selection cannot be kept.
        spots.clear();
        system.UpdateMolTypeList();
        return copy;
    }
    void DeleteAround(const velt::base::Vertex3D& p, double radius) override
    {
        double h[3][3];
        system.GetHmatrix(h);
        // Both loops run backwards because deleting shifts the indices behind the deleted one.
        for (int m = system.GetMolCount() - 1; m >= 0; --m) {
            velt::db::DbMolecule* mol = system.GetMolAt(m);
            for (int a = mol->GetAtomCount() - 1; a >= 0; --a) {
                velt::base::Vertex3D d = mol->GetAtomAt(a)->position - p;
                // Positions are fractions of the cell, so the difference goes through the cell
                // matrix before it is compared with a radius in Å. In the 10 Å cube, 0.1 and 0.4
                // along a are 3 Å apart. An atom exactly at the radius is deleted too.
                if (d.Transform(h).GetAbsolute() <= radius)
                    mol->DeleteAtom(a);
            }
            if (mol->GetAtomCount() == 0)
                system.DeleteMol(m);
        }
        ++deleteArounds;
    }
    int deleteArounds = 0;
    void AppendAtom(int m, std::unique_ptr<velt::db::KesDbAtomV> atom) override
    {
        // Release hands the atom over to the molecule, so the pointer must not be freed here as
        // well.
        system.GetMolAt(m)->AppendAtom(atom.release());
    }
    void AppendMol(std::unique_ptr<velt::db::KesDbMolecule> mol) override
    {
        system.AppendMol(mol.release());
        system.UpdateMolTypeList();
    }
    int InsertAtomMol() override
    {
        ++insertCalls;
        return insertResult;
    }
    int EditDelete() override
    {
        ++deleteCalls;
        return deleteResult;
    }
    int ViewProperty() override
    {
        ++propertyCalls;
        return propertyResult;
    }
    void PreviewMolecule(const velt::db::KesDbMolecule& mol, const char* caption) override
    {
        // Keeps caption and name in one string, such as "caption:WAT", so a test can compare the
        // order of previews.
        previews.push_back(CString(caption) + ":" + mol.GetName());
    }
    CString ImportMolecule(const char*, const char*, const char*) override { return importedName; }
    void DeleteAroundSpot(double radius) override { deleteAroundSpot.push_back(radius); }
    void Mirror(int x, int y, int z) override { mirrors.push_back({x, y, z}); }
    std::vector<double> deleteAroundSpot;
    std::vector<std::vector<int>> mirrors;

    // What the preview window was last shown: atoms and cell edges.
    struct Shown {
        // Starts at -1 so that a preview never shown differs from one shown with an empty crystal,
        // which gives 0.
        long long atoms = -1;
        double a = 0, b = 0, c = 0;
        int shows = 0;
    };
    // Writes into a record owned by the view, so the figures can still be read after the dialog
    // has destroyed its preview. The view must outlive the preview.
    struct Preview : velt::wd::CrystalPreview {
        explicit Preview(Shown& s) : shown(s) { }
        void Show(velt::db::DbMolCrystal* crystal) override
        {
            // Counted afresh for each show, so the figure is that of the last crystal and not a
            // running sum.
            shown.atoms = 0;
            for (int m = 0; m < crystal->GetMolCount(); ++m)
                shown.atoms += crystal->GetMolAt(m)->GetAtomCount();
            shown.a = crystal->a;
            shown.b = crystal->b;
            shown.c = crystal->c;
            ++shown.shows;
        }
        Shown& shown;
    };
    Shown preview;
    std::unique_ptr<velt::wd::CrystalPreview> CreatePreview(CWnd*, int, int, int size) override
    {
        // The size is the only argument kept; the parent and the place are ignored.
        previewSize = size;
        return std::make_unique<Preview>(preview);
    }
    int previewSize = 0;
};

// Test systems.
inline velt::db::KesDbMolecule* Water(double x)
{
    auto* w = new velt::db::KesDbMolecule("WAT");
    w->AppendAtom(new velt::db::KesDbAtomV("O   ", velt::base::Vertex3D(x, 0.5, 0.5), 15.999, 0, 1.4));
    // Positions are fractions, so 0.08 puts the hydrogen 0.8 Å from the oxygen in the 10 Å cube.
    w->AppendAtom(new velt::db::KesDbAtomV("H   ", velt::base::Vertex3D(x + 0.08, 0.5, 0.5), 1.008, 0, 1.0));
    w->AppendAtom(new velt::db::KesDbAtomV("H   ", velt::base::Vertex3D(x, 0.58, 0.5), 1.008, 0, 1.0));
    // Bonds count atoms from 1: the oxygen is 1 and the hydrogens are 2 and 3.
    w->AppendBond(new velt::db::DbBondV("1 ", 1, 2));
    w->AppendBond(new velt::db::DbBondV("1 ", 1, 3));
    w->UpdateAtomTypeList();
    return w;
}

// Two waters and three loose argon atoms in a 10 Å cube.
inline void FillWaterArgon(velt::db::KesDbMolCrystal& s)
{
    double h[3][3] = {{10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
    s.SetHmatrix(h);
    // The order is fixed for the tests: molecules 0 and 1 are the waters and 2 is the argon.
    s.AppendMol(Water(0.2));
    s.AppendMol(Water(0.6));
    // The three atoms share one molecule without bonds, which is what makes them selectable one by
    // one.
    auto* ar = new velt::db::KesDbMolecule("Ar");
    for (double x : {0.1, 0.4, 0.9})
        ar->AppendAtom(new velt::db::KesDbAtomV("Ar  ", velt::base::Vertex3D(x, 0.1, 0.1), 39.948, 0, 1.9));
    ar->UpdateAtomTypeList();
    s.AppendMol(ar);
    s.UpdateMolTypeList();
}

} // namespace wd_test

#include "VeltWD/GcSystemView.h"
#include "VeltGC/GcAtomV.h"
#include "VeltGC/GcMolCrystal.h"
#include "VeltGC/GcMolecule.h"
#include "VeltGC/UndoGcList.h"
#include "VeltDB/DbMolCrystal.h"
#include "VeltDB/KesDbAtomV.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltDB/TblAtom.h"

using namespace velt::base;
using namespace velt::db;
using namespace velt::gc;

namespace velt::wd {

namespace {

// The drawable of a component: molecule m, or atom a of it (a >= 0).
GcPick* Component(const GcMolCrystal* gc, int m, int a)
{
    if (!gc || m < 0 || m >= static_cast<int>(gc->GetMolList().size()))
        return nullptr;
    GcMolecule* mol = gc->GetMolList()[static_cast<size_t>(m)];
    if (a < 0)
        return mol;
    const auto& atoms = mol->GetAtomList();
    return a < static_cast<int>(atoms.size()) ? atoms[static_cast<size_t>(a)] : nullptr;
}

} // namespace

DbMolCrystal* GcSystemView::GetSystem()
{
    GcMolCrystal* gc = GetGcMolCrystal();
    return gc ? gc->GetDb() : nullptr;
}

void GcSystemView::EnableMaterial(int on)
{
    if (GcMolCrystal* gc = GetGcMolCrystal())
        gc->EnableMaterial(on);
}

int GcSystemView::GetImageCount(int axis) const
{
    int n[3] = {0, 0, 0};
    if (GcMolCrystal* gc = GetGcMolCrystal())
        gc->GetImage(n[0], n[1], n[2]);
    return axis >= 0 && axis < 3 ? n[axis] : 0;
}

void GcSystemView::SetImageCount(int axis, int count)
{
    GcMolCrystal* gc = GetGcMolCrystal();
    if (!gc || axis < 0 || axis > 2)
        return;
    int n[3];
    gc->GetImage(n[0], n[1], n[2]);
    n[axis] = count;
    gc->SetImage(n[0], n[1], n[2]);
}

void GcSystemView::BeginUndoGroup()
{
    if (UndoGcList* undo = GetUndoList())
        undo->MarkEnd();
}

void GcSystemView::ExtendCell(int dirA, double da, int dirB, double db, int dirC, double dc)
{
    using D = GcMolCrystal::EXTCELL_DIR;
    if (GcMolCrystal* gc = GetGcMolCrystal())
        gc->ExtendCell(D(dirA), da, D(dirB), db, D(dirC), dc, GetUndoList());
}

void GcSystemView::DeleteAroundSpot(double radius)
{
    if (GcMolCrystal* gc = GetGcMolCrystal())
        gc->DeleteAroundSpot(radius, GetUndoList());
}

void GcSystemView::Mirror(int x, int y, int z)
{
    if (GcMolCrystal* gc = GetGcMolCrystal())
        gc->Mirror(x, y, z, GetUndoList());
}

int GcSystemView::IsOneOfSpotsEnabled() const
{
    GcMolCrystal* gc = GetGcMolCrystal();
    return gc ? gc->IsOneOfSpotsEnabled() : 0;
}

int GcSystemView::IsSpotEnabled(int m, int a) const
{
    GcPick* c = Component(GetGcMolCrystal(), m, a);
    return c ? c->IsSpotEnabled() : 0;
}

void GcSystemView::EnableSpot(int m, int a, int on)
{
    if (GcPick* c = Component(GetGcMolCrystal(), m, a))
        c->EnableSpot(on);
}

void GcSystemView::EnableAllSpots(int on)
{
    if (GcMolCrystal* gc = GetGcMolCrystal())
        gc->EnableSpot(on);
}

std::unique_ptr<DbMolCrystal> GcSystemView::TakeSelection()
{
    GcMolCrystal* gc = GetGcMolCrystal();
    if (!gc)
        return nullptr;
    std::unique_ptr<DbMolCrystal> copy(gc->CopySpot());
    gc->DeleteSpot(GetUndoList());
    return copy;
}

void GcSystemView::DeleteAround(const Vertex3D& position, double radius)
{
    if (GcMolCrystal* gc = GetGcMolCrystal())
        gc->DeleteAround(position, radius, GetUndoList());
}

void GcSystemView::AppendAtom(int m, std::unique_ptr<KesDbAtomV> atom)
{
    GcMolCrystal* gc = GetGcMolCrystal();
    if (!gc || !atom || m < 0 || m >= static_cast<int>(gc->GetMolList().size()))
        return;
    Color4V colour = TblAtom::GetColor(TblAtom::FindRegIndex(atom->GetName()));
    auto* drawable = new GcAtomV(atom.release(), colour, GcComp::SHAPE_CIRCLE);
    gc->GetMolList()[static_cast<size_t>(m)]->AppendAtom(drawable, GetUndoList());
}

void GcSystemView::AppendMol(std::unique_ptr<KesDbMolecule> molecule)
{
    GcMolCrystal* gc = GetGcMolCrystal();
    if (!gc || !molecule)
        return;
    gc->AppendMol(new GcMolecule(molecule.release(), GcComp::STYLE_SKELETON, 0, 0), GetUndoList());
}

} // namespace velt::wd

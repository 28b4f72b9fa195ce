/*
 * Draws a crystal as its cell and a list of atom drawables, both owned here, built from a
 * DbCrystal that is not. The atoms stand in the same order as in the model, and the GcChildList
 * templates rely on this when they add, delete or restore one by index. Style, radius scale,
 * labels, material and spot are passed down from the crystal to its atoms. Undo records for atom
 * edits are replayed here, and other records go to GcComp.
 */
#include "VeltGC/GcCrystal.h"

#include "GcChildList.h"

#include "VeltDB/DbCrystal.h"
#include "VeltDB/TblAtom.h"
#include "VeltGC/Renderer.h"
#include "VeltGC/UndoGcList.h"

#include <algorithm>
#include <stdexcept>

using namespace velt::base;
using namespace velt::db;

namespace velt::gc {

GcCrystal::GcCrystal() : GcComp(STYLE_SKELETON)
{
}

GcCrystal::GcCrystal(DbCrystal* crystal, Color4V cellColour, float cellWidth, SHAPE cellShape, STYLE style, int nameOn,
                     int numberOn)
    : GcComp(style)
{
    Create(crystal, cellColour, cellWidth, cellShape);
    m_nameLabel = nameOn;
    m_numberLabel = numberOn;
}

GcCrystal::~GcCrystal()
{
    DeleteContents();
}

void GcCrystal::DeleteContents()
{
    delete m_cell;
    m_cell = nullptr;
    for (GcAtomV* atom : m_atoms)
        delete atom;
    m_atoms.clear();
    Touch();
}

void GcCrystal::Create(DbCrystal* crystal, Color4V cellColour, float cellWidth, SHAPE cellShape)
{
    // The old cell and atoms go first, so Create can be called again on a filled crystal. A null
    // model then leaves it empty.
    DeleteContents();
    m_crystal = crystal;
    m_dbComp = crystal;
    if (!crystal)
        return;
    m_cell = new GcCell(crystal, cellColour, cellWidth, cellShape);
    m_radiusScale = TblAtom::GetRadiusScale();
    // Walking the model's list in order gives each drawable the same index as its model atom.
    POSITION pos = crystal->GetAtomHeadPosition();
    while (pos) {
        DbAtomV* db = crystal->GetAtomNext(pos);
        auto* atom = new GcAtomV(db, TblAtom::GetColor(TblAtom::FindRegIndex(db->GetName())), GetAtomShape(m_style));
        DescendAtom(atom);
        m_atoms.push_back(atom);
    }
}

velt::gc::ChildModel GcCrystal::AtomModel()
{
    // An empty result has a null set, which DeleteChild and UndoChildEdit check for. AppendChild
    // does not, so AppendAtom returns early without a crystal.
    if (!m_crystal)
        return {};
    return {m_crystal, [this] { m_crystal->UpdateAtomTypeList(); }};
}

void GcCrystal::AppendAtom(GcAtomV* atom, UndoGcList* undo)
{
    if (!atom || !m_crystal)
        return;
    // The atom takes on the crystal's settings before it joins the list, which then owns it. On
    // the early return above it stays with the caller.
    DescendAtom(atom);
    velt::gc::AppendChild<Undo>(this, m_atoms, atom, AtomModel(), undo);
    Touch();
}

void GcCrystal::DeleteAtom(int index, UndoGcList* undo)
{
    // A bad index throws before anything has changed. With an undo list the atom and its model
    // object move into the record, and without one they are deleted at once.
    velt::gc::DeleteChild<Undo>(this, m_atoms, index, AtomModel(), undo,
                                "GcCrystal::DeleteAtom: atom index out of range");
    Touch();
}

void GcCrystal::Draw(Renderer* renderer)
{
    double h[3][3];
    // The atoms are drawn with the cell matrix, so they are left out when the parameters give
    // none.
    if (m_crystal && m_crystal->GetHmatrix(h))
        DrawCry(renderer, h);
    DrawCell(renderer);
}

void GcCrystal::DrawCell(Renderer* renderer)
{
    velt::gc::DrawCellOf(m_cell, renderer);
}

void GcCrystal::DrawCry(Renderer* renderer, double h[3][3])
{
    GlObject::PushAttrib();
    for (GcAtomV* atom : m_atoms)
        atom->Draw(renderer, h);
    GlObject::PopAttrib();
}

void GcCrystal::DescendAtom(GcAtomV* atom)
{
    // Null lists are passed because these values follow from the crystal's own settings and need
    // no records of their own.
    atom->SetShape(GetAtomShape(m_style), nullptr);
    atom->SetRadiusScale(ChildRadiusScale(), nullptr);
    atom->EnableName(m_nameLabel);
    atom->EnableNumber(m_numberLabel);
    atom->EnableCharge(m_chargeLabel);
    atom->EnableMaterial(m_materialOn);
}

void GcCrystal::DescendAll()
{
    for (GcAtomV* atom : m_atoms)
        DescendAtom(atom);
}

void GcCrystal::NumberSubComp(int& counter)
{
    // The counter is shared with the caller and left at the next free number: starting at 1 with
    // three atoms, it ends at 4.
    for (GcAtomV* atom : m_atoms)
        atom->SetNumber(counter++);
}

void GcCrystal::SetStyle(STYLE style, UndoGcList* undo)
{
    // The base call comes first so that m_style is already new when the atoms are updated. Their
    // shapes follow from the style and are not recorded, but each radius scale goes into the undo
    // list.
    GcComp::SetStyle(style, undo);
    for (GcAtomV* atom : m_atoms) {
        atom->SetShape(GetAtomShape(style), nullptr);
        atom->SetRadiusScale(ChildRadiusScale(), undo);
    }
}

void GcCrystal::SetRadiusScale(double scale, UndoGcList* undo)
{
    // The crystal's own scale is set before ChildRadiusScale() is asked for the atoms' value.
    GcComp::SetRadiusScale(scale, undo);
    for (GcAtomV* atom : m_atoms)
        atom->SetRadiusScale(ChildRadiusScale(), undo);
}

void GcCrystal::EnableName(int on)
{
    GcComp::EnableName(on);
    for (GcAtomV* atom : m_atoms)
        atom->EnableName(on);
}

void GcCrystal::EnableNumber(int on)
{
    GcComp::EnableNumber(on);
    for (GcAtomV* atom : m_atoms)
        atom->EnableNumber(on);
}

void GcCrystal::EnableCharge(int on)
{
    m_chargeLabel = on;
    for (GcAtomV* atom : m_atoms)
        atom->EnableCharge(on);
}

void GcCrystal::GetArea(double& size, Vertex3D& centre) const
{
    // The cell alone decides the area, and atoms lying outside it do not enlarge it.
    if (m_cell) {
        m_cell->GetArea(size, centre);
        return;
    }
    GcComp::GetArea(size, centre);
}

void GcCrystal::ExeUndo(CObject* record)
{
    auto* undo = dynamic_cast<Undo*>(record);
    if (!undo) {
        // GcComp deletes the record it is given, so this path must not touch it again.
        GcComp::ExeUndo(record);
        return;
    }
    // Undoing an append removes and deletes the atom. Undoing a deletion puts it back at its old
    // index, after DescendAtom has given it the settings in force now, which may have changed
    // since.
    velt::gc::UndoChildEdit<Undo, GcAtomV>(m_atoms, undo, AtomModel(), [this](GcAtomV* atom) { DescendAtom(atom); });
    Touch();
    delete undo;
}

void GcCrystal::DelUndo(CObject* record)
{
    // A discarded deletion record holds the last hold on the atom and its model object, so both
    // are freed. The atom of an append record is left alone, since the record does not own it.
    if (auto* undo = dynamic_cast<Undo*>(record))
        velt::gc::DiscardChildEdit(undo);
    delete record;
}

void GcCrystal::EnableSpot(int spot)
{
    GcComp::EnableSpot(spot);
    for (GcAtomV* atom : m_atoms)
        atom->EnableSpot(spot);
}

void GcCrystal::InvertSpot()
{
    GcComp::InvertSpot();
    for (GcAtomV* atom : m_atoms)
        atom->InvertSpot();
}

} // namespace velt::gc

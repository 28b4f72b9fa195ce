#include "VeltGC/GcCrystal.h"

#include "VeltDB/DbCrystal.h"
#include "VeltDB/TblAtom.h"
#include "VeltGC/Renderer.h"
#include "VeltGC/UndoGcList.h"

#include <algorithm>
#include <stdexcept>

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
    DeleteContents();
    m_crystal = crystal;
    m_dbComp = crystal;
    if (!crystal)
        return;
    m_cell = new GcCell(crystal, cellColour, cellWidth, cellShape);
    m_radiusScale = TblAtom::GetRadiusScale();
    POSITION pos = crystal->GetAtomHeadPosition();
    while (pos) {
        DbAtomV* db = crystal->GetAtomNext(pos);
        auto* atom = new GcAtomV(db, TblAtom::GetColor(TblAtom::FindRegIndex(db->GetName())), GetAtomShape(m_style));
        DescendAtom(atom);
        m_atoms.push_back(atom);
    }
}

void GcCrystal::AppendAtom(GcAtomV* atom, UndoGcList* undo)
{
    if (!atom || !m_crystal)
        return;
    if (undo) {
        auto* record = new Undo;
        record->kind = 0;
        record->index = static_cast<int>(m_atoms.size());
        record->atom = atom;
        undo->Register(this, record);
    }
    DescendAtom(atom);
    m_atoms.push_back(atom);
    m_crystal->AppendAtom(atom->GetDb());
    m_crystal->UpdateAtomTypeList();
    Touch();
}

void GcCrystal::DeleteAtom(int index, UndoGcList* undo)
{
    if (index < 0 || index >= static_cast<int>(m_atoms.size()))
        throw std::invalid_argument("GcCrystal::DeleteAtom: atom index out of range");
    GcAtomV* atom = m_atoms[static_cast<size_t>(index)];
    if (m_crystal && index < m_crystal->GetAtomCount()) {
        if (undo)
            m_crystal->RemoveAtom(index);
        else
            m_crystal->DeleteAtom(index);
    }
    if (undo) {
        auto* record = new Undo;
        record->kind = 1;
        record->index = index;
        record->atom = atom;
        undo->Register(this, record);
    } else {
        delete atom;
    }
    m_atoms.erase(m_atoms.begin() + index);
    if (m_crystal)
        m_crystal->UpdateAtomTypeList();
    Touch();
}

void GcCrystal::Draw(Renderer* renderer)
{
    double h[3][3];
    if (m_crystal && m_crystal->GetHmatrix(h))
        DrawCry(renderer, h);
    DrawCell(renderer);
}

void GcCrystal::DrawCell(Renderer* renderer)
{
    if (!m_cell)
        return;
    GlObject::PushAttrib();
    m_cell->Draw(renderer);
    GlObject::PopAttrib();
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
    for (GcAtomV* atom : m_atoms)
        atom->SetNumber(counter++);
}

void GcCrystal::SetStyle(STYLE style, UndoGcList* undo)
{
    GcComp::SetStyle(style, undo);
    for (GcAtomV* atom : m_atoms) {
        atom->SetShape(GetAtomShape(style), nullptr);
        atom->SetRadiusScale(ChildRadiusScale(), undo);
    }
}

void GcCrystal::SetRadiusScale(double scale, UndoGcList* undo)
{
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
        GcComp::ExeUndo(record);
        return;
    }
    if (undo->kind == 0) {
        auto it = std::find(m_atoms.begin(), m_atoms.end(), undo->atom);
        if (it != m_atoms.end()) {
            const int index = static_cast<int>(it - m_atoms.begin());
            m_atoms.erase(it);
            if (m_crystal && index < m_crystal->GetAtomCount()) {
                m_crystal->DeleteAtom(index);
                m_crystal->UpdateAtomTypeList();
            }
            delete undo->atom;
        }
    } else if (undo->kind == 1 && undo->atom) {
        GcAtomV* atom = undo->atom;
        undo->atom = nullptr;
        DescendAtom(atom);
        const int index = std::min(undo->index, static_cast<int>(m_atoms.size()));
        m_atoms.insert(m_atoms.begin() + index, atom);
        if (m_crystal) {
            m_crystal->AppendAtom(index, atom->GetDb());
            m_crystal->UpdateAtomTypeList();
        }
    }
    Touch();
    delete undo;
}

void GcCrystal::DelUndo(CObject* record)
{
    if (auto* undo = dynamic_cast<Undo*>(record)) {
        if (undo->kind == 1 && undo->atom) {
            delete undo->atom->GetDb();
            delete undo->atom;
        }
    }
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

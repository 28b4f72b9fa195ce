/*
 * Builds and maintains the drawn form of one molecule: owned lists of atom and bond objects, made
 * from a database molecule that is only referred to. Style, labels, material and radius scale are
 * held here and handed down to the children, both when a child joins and when a setting changes.
 * Geometry edits go to the database molecule, can leave an undo record, and end in Touch. Picking
 * names an atom by its index in the atom list, which ties drawing to marking.
 */
#include "VeltGC/GcMolecule.h"

#include "GcChildList.h"

#include "VeltBS/Calc.h"
#include "VeltDB/DbMolecule.h"
#include "VeltDB/TblAtom.h"
#include "VeltDB/TblBond.h"
#include "VeltGC/Renderer.h"
#include "VeltGC/UndoGcList.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

using namespace velt::base;
using namespace velt::db;

namespace velt::gc {

GcMolecule::GcMolecule() : GcComp(STYLE_SKELETON)
{
    // The one name is the atom index, which is why IsAlreadyPicked and SetSpot expect depth 1.
    SetNamesPerHit(1);
}

GcMolecule::GcMolecule(DbMolecule* molecule, STYLE style, int nameOn, int numberOn) : GcComp(style)
{
    SetNamesPerHit(1);
    // The label flags must be set before Create, because DescendAtom copies them to each new atom.
    m_nameLabel = nameOn;
    m_numberLabel = numberOn;
    Create(molecule);
}

GcMolecule::~GcMolecule()
{
    DeleteContents();
}

// The lists own their objects, while the database molecule is left alone. Clearing them after the
// deletes leaves no dangling pointers, so Create can refill the object.
void GcMolecule::DeleteContents()
{
    for (GcAtomV* atom : m_atoms)
        delete atom;
    for (GcBondV* bond : m_bonds)
        delete bond;
    m_atoms.clear();
    m_bonds.clear();
    Touch();
}

// Replaces the contents; a null molecule leaves the lists empty. GetAtomNext and GetBondNext
// advance pos, which turns null after the last item and so ends each loop.
void GcMolecule::Create(DbMolecule* molecule)
{
    DeleteContents();
    m_molecule = molecule;
    m_dbComp = molecule;
    m_radiusScale = TblAtom::GetRadiusScale();
    if (!molecule)
        return;
    m_atoms.reserve(static_cast<size_t>(molecule->GetAtomCount()));
    POSITION pos = molecule->GetAtomHeadPosition();
    while (pos) {
        DbAtomV* db = molecule->GetAtomNext(pos);
        const Color4V colour = TblAtom::GetColor(TblAtom::FindRegIndex(db->GetName()));
        GcAtomV* atom = CreateGcAtomV(db, colour, GetAtomShape(m_style));
        DescendAtom(atom);
        m_atoms.push_back(atom);
    }
    pos = molecule->GetBondHeadPosition();
    while (pos) {
        DbBondV* db = molecule->GetBondNext(pos);
        const int index = TblBond::FindIndex(db->GetName());
        GcBondV* bond = CreateGcBondV(db, molecule, TblBond::GetColor(index),
                                      static_cast<float>(TblBond::GetWidth(index)), GetBondShape(m_style));
        DescendBond(bond);
        m_bonds.push_back(bond);
    }
}

GcAtomV* GcMolecule::CreateGcAtomV(DbAtomV* atom, Color4V colour, SHAPE shape)
{
    return new GcAtomV(atom, colour, shape);
}

GcBondV* GcMolecule::CreateGcBondV(DbBondV* bond, DbAtomVSet* atoms, Color4V colour, float width, SHAPE shape)
{
    return new GcBondV(bond, atoms, colour, width, shape);
}

int GcMolecule::IsBonding() const
{
    return m_molecule && m_molecule->GetBondCount() > 0 ? 1 : 0;
}

int GcMolecule::IsOneOfSpotsEnabled() const
{
    for (const GcAtomV* atom : m_atoms)
        if (atom->IsSpotEnabled())
            return 1;
    return 0;
}

// Gives the child-list helpers the database side of the atom list and a callback to refresh the
// atom types. The callback captures this, so it must not outlive the object.
velt::gc::ChildModel GcMolecule::AtomModel()
{
    if (!m_molecule)
        return {};
    return {static_cast<DbAtomVSet*>(m_molecule), [this] { m_molecule->UpdateAtomTypeList(); }};
}

// The atom takes on the molecule's settings before it enters the list. Without an atom or a
// database molecule nothing happens.
void GcMolecule::AppendAtom(GcAtomV* atom, UndoGcList* undo)
{
    if (!atom || !m_molecule)
        return;
    DescendAtom(atom);
    velt::gc::AppendChild<Undo>(this, m_atoms, atom, AtomModel(), undo);
    Touch();
}

void GcMolecule::DeleteAtom(int index, UndoGcList* undo)
{
    // Bonds refer to their end atoms, so a valid index is refused while any bond exists. An index
    // out of range skips this check and goes on to DeleteChild, along with the message for it.
    if (index >= 0 && index < static_cast<int>(m_atoms.size()) && IsBonding())
        throw std::invalid_argument("GcMolecule::DeleteAtom: the molecule has bonds");
    velt::gc::DeleteChild<Undo>(this, m_atoms, index, AtomModel(), undo,
                                "GcMolecule::DeleteAtom: atom index out of range");
    Touch();
}

namespace {

std::vector<Vertex3D> PositionsOf(const DbMolecule& molecule)
{
    std::vector<Vertex3D> positions;
    for (int i = 0; i < molecule.GetAtomCount(); ++i)
        positions.push_back(molecule.GetAtomAt(i)->position);
    return positions;
}

} // namespace

void GcMolecule::SetEulerAngle(double a, double b, double c, UndoGcList* undo)
{
    if (!m_molecule)
        return;
    // The record has to be filled before the rotation, while the old angles and positions can
    // still be read.
    if (undo) {
        auto* record = new Undo;
        record->kind = UNDO_EULER;
        m_molecule->GetEulerAngle(record->angles[0], record->angles[1], record->angles[2]);
        record->positions = PositionsOf(*m_molecule);
        undo->Register(this, record);
    }
    m_molecule->SetEulerAngle(a, b, c);
    Touch();
}

// Sets the angles as seen in the frame given by m: the atoms are moved by m, turned there, and
// moved back by the inverse. A matrix without an inverse is refused before anything is touched, as
// there would be no way back.
void GcMolecule::SetEulerAngle(double m[3][3], double a, double b, double c, UndoGcList* undo)
{
    if (!m_molecule)
        return;
    double inverse[3][3];
    if (Calc::InverseMatrix(m, inverse) != 0)
        return;
    // Positions are saved before the first transform, but the recorded angles are read after it,
    // since ExeUndo may feed them back to this method together with the matrix.
    std::vector<Vertex3D> before;
    if (undo)
        before = PositionsOf(*m_molecule);
    m_molecule->DbAtomVSet::Transform(m);
    if (undo) {
        auto* record = new Undo;
        record->kind = UNDO_EULER_FRAME;
        record->positions = std::move(before);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                record->matrix[i][j] = m[i][j];
        m_molecule->GetEulerAngle(record->angles[0], record->angles[1], record->angles[2]);
        undo->Register(this, record);
    }
    m_molecule->SetEulerAngle(a, b, c);
    m_molecule->DbAtomVSet::Transform(inverse);
    Touch();
}

void GcMolecule::GetEulerAngle(double& a, double& b, double& c) const
{
    a = b = c = 0;
    if (m_molecule)
        m_molecule->GetEulerAngle(a, b, c);
}

void GcMolecule::GetEulerAngle(double m[3][3], double& a, double& b, double& c) const
{
    a = b = c = 0;
    if (!m_molecule)
        return;
    // Transforming a copy yields the angles in frame m without moving the real molecule; the
    // unique_ptr frees the copy on return.
    std::unique_ptr<DbMolecule> copy(static_cast<DbMolecule*>(m_molecule->Copy()));
    copy->DbAtomVSet::Transform(m);
    copy->GetEulerAngle(a, b, c);
}

void GcMolecule::DrawMol(Renderer* renderer)
{
    GlObject::PushAttrib();
    for (GcBondV* bond : m_bonds)
        bond->Draw(renderer);
    GlObject::PopAttrib();
    GlObject::PushAttrib();
    for (GcAtomV* atom : m_atoms)
        atom->Draw(renderer);
    GlObject::PopAttrib();
}

void GcMolecule::DrawBonds(Renderer* renderer, double m[3][3])
{
    // Bonds and atoms that set their own colour need not save and restore
    // it one by one: once around them all draws the same, and lets the
    // driver take the lines in one batch.
    const bool ownLines = std::all_of(m_bonds.begin(), m_bonds.end(),
                                      [](const GcBondV* bond) { return bond->DrawsOwnColourLine() != 0; });
    GlObject::PushAttrib();
    for (GcBondV* bond : m_bonds)
        if (ownLines)
            bond->DrawUnsaved(renderer, m);
        else
            bond->Draw(renderer, m);
    GlObject::PopAttrib();
}

int GcMolecule::DrawsBondsThenMarks() const
{
    return std::all_of(m_atoms.begin(), m_atoms.end(),
                       [](const GcAtomV* atom) { return atom->DrawsOwnColourSymbol() != 0; });
}

void GcMolecule::AddMarks(SymbolSprites* sprites, double m[3][3]) const
{
    for (const GcAtomV* atom : m_atoms)
        atom->AddMark(sprites, m);
}

void GcMolecule::DrawMol(Renderer* renderer, double m[3][3])
{
    DrawBonds(renderer, m);
    // The qualified call uses this class's own check even if a derived class overrides it.
    const bool ownSymbols = GcMolecule::DrawsBondsThenMarks() != 0;
    GlObject::PushAttrib();
    for (GcAtomV* atom : m_atoms)
        if (ownSymbols)
            atom->DrawUnsaved(renderer, m);
        else
            atom->Draw(renderer, m);
    GlObject::PopAttrib();
}

void GcMolecule::Draw(Renderer* renderer)
{
    DrawMol(renderer);
}

void GcMolecule::Draw(Renderer* renderer, double m[3][3])
{
    DrawMol(renderer, m);
}

// One visible bond is enough for 0. An atom passes if it is a sphere alone, or if it has no shape
// and no charge, name or number label. A molecule without children gives 1.
int GcMolecule::IsSpheresOnly() const
{
    for (const GcBondV* bond : m_bonds)
        if (bond->GetShape() != SHAPE_NONE && bond->IsBodyShown())
            return 0;
    for (const GcAtomV* atom : m_atoms)
        if (!atom->IsSphereOnly() &&
            !(atom->GetShape() == SHAPE_NONE && !atom->IsChargeEnabled() && !atom->IsNameEnabled() &&
              !atom->IsNumberEnabled()))
            return 0;
    return 1;
}

// Fits one atom to the molecule's current settings. No undo list is passed, as these values can be
// derived from the parent again.
void GcMolecule::DescendAtom(GcAtomV* atom)
{
    atom->SetShape(GetAtomShape(m_style), nullptr);
    atom->SetRadiusScale(ChildRadiusScale(), nullptr);
    atom->EnableName(m_nameLabel);
    atom->EnableNumber(m_numberLabel);
    atom->EnableCharge(m_chargeLabel);
    atom->EnableMaterial(m_materialOn);
}

void GcMolecule::DescendBond(GcBondV* bond)
{
    bond->SetShape(GetBondShape(m_style), nullptr);
    bond->EnableMaterial(m_materialOn);
}

void GcMolecule::DescendAll()
{
    for (GcBondV* bond : m_bonds)
        DescendBond(bond);
    for (GcAtomV* atom : m_atoms)
        DescendAtom(atom);
}

// The counter is shared by reference: starting at 5, three atoms get 5, 6 and 7, and the caller
// goes on from 8.
void GcMolecule::NumberSubComp(int& counter)
{
    for (GcAtomV* atom : m_atoms)
        atom->SetNumber(counter++);
}

// Shapes follow from the style and get no undo list, while the radius scales are passed on with
// it.
void GcMolecule::SetStyle(STYLE style, UndoGcList* undo)
{
    GcComp::SetStyle(style, undo);
    for (GcAtomV* atom : m_atoms) {
        atom->SetShape(GetAtomShape(style), nullptr);
        atom->SetRadiusScale(ChildRadiusScale(), undo);
    }
    for (GcBondV* bond : m_bonds)
        bond->SetShape(GetBondShape(style), nullptr);
}

void GcMolecule::SetRadiusScale(double scale, UndoGcList* undo)
{
    GcComp::SetRadiusScale(scale, undo);
    for (GcAtomV* atom : m_atoms)
        atom->SetRadiusScale(ChildRadiusScale(), undo);
}

void GcMolecule::EnableName(int on)
{
    GcComp::EnableName(on);
    for (GcAtomV* atom : m_atoms)
        atom->EnableName(on);
}

void GcMolecule::EnableNumber(int on)
{
    GcComp::EnableNumber(on);
    for (GcAtomV* atom : m_atoms)
        atom->EnableNumber(on);
}

void GcMolecule::EnableCharge(int on)
{
    m_chargeLabel = on;
    for (GcAtomV* atom : m_atoms)
        atom->EnableCharge(on);
}

void GcMolecule::SetMaterial(GcMaterial material)
{
    SetMaterial(material.m_material);
}

void GcMolecule::SetMaterial(MaterialEnv material)
{
    // The base takes the material first, because the children then share what this object holds.
    GcComp::SetMaterial(material);
    for (GcBondV* bond : m_bonds)
        bond->ShareMaterial(*this);
    for (GcAtomV* atom : m_atoms)
        atom->ShareMaterial(*this);
}

void GcMolecule::EnableMaterial(int on)
{
    GcComp::EnableMaterial(on);
    for (GcAtomV* atom : m_atoms)
        atom->EnableMaterial(on);
    for (GcBondV* bond : m_bonds)
        bond->EnableMaterial(on);
}

// Gives the mean atom position and the largest distance between two atoms: atoms at x = 0 and x =
// 2 give centre 1 and size 2. No atoms give size 0; a single atom, or several at one point, give
// 1. Each atom needs a database entry.
void GcMolecule::GetArea(double& size, Vertex3D& centre) const
{
    size = 0;
    centre = Vertex3D(0, 0, 0);
    if (m_atoms.empty())
        return;
    for (const GcAtomV* atom : m_atoms)
        centre += atom->GetDb()->position;
    centre /= static_cast<double>(m_atoms.size());
    double best = 0;
    // Comparing squared lengths leaves one square root for the end. The cost grows with the square
    // of the count: 1000 atoms make 499500 pairs.
    for (size_t i = 0; i < m_atoms.size(); ++i)
        for (size_t j = i + 1; j < m_atoms.size(); ++j)
            best = std::max(best, (m_atoms[i]->GetDb()->position - m_atoms[j]->GetDb()->position).GetAbsolute2());
    size = best > 0 ? std::sqrt(best) : 1;
}

// Reverses one edit and consumes its record. A record of another type is handed to GcComp and not
// deleted here. Atom list edits are tried first; the remaining kinds change only geometry.
void GcMolecule::ExeUndo(CObject* record)
{
    auto* undo = dynamic_cast<Undo*>(record);
    if (!undo) {
        GcComp::ExeUndo(record);
        return;
    }
    if (velt::gc::UndoChildEdit<Undo, GcAtomV>(m_atoms, undo, AtomModel(),
                                               [this](GcAtomV* atom) { DescendAtom(atom); })) {
        Touch();
        delete undo;
        return;
    }
    switch (undo->kind) {
    case UNDO_TRANSLATE:
        if (m_molecule) {
            // A translation is stored as applied and negated here, whereas the matrix of
            // UNDO_MATRIX is already the inverse.
            Vertex3D back = undo->translation;
            back *= -1;
            m_molecule->DbAtomVSet::Transform(back);
        }
        break;
    case UNDO_MATRIX:
        if (m_molecule)
            m_molecule->DbAtomVSet::Transform(undo->matrix);
        break;
    case UNDO_EULER:
    case UNDO_EULER_FRAME:
        // Saved positions restore the atoms exactly, but only while the atom count is unchanged.
        // Otherwise the old angles are set again, for UNDO_EULER_FRAME through the same matrix and
        // with no undo list, so that no new record arises.
        if (m_molecule && static_cast<int>(undo->positions.size()) == m_molecule->GetAtomCount()) {
            for (int i = 0; i < m_molecule->GetAtomCount(); ++i)
                m_molecule->GetAtomAt(i)->position = undo->positions[static_cast<size_t>(i)];
        } else if (undo->kind == UNDO_EULER) {
            if (m_molecule)
                m_molecule->SetEulerAngle(undo->angles[0], undo->angles[1], undo->angles[2]);
        } else {
            SetEulerAngle(undo->matrix, undo->angles[0], undo->angles[1], undo->angles[2], nullptr);
        }
        break;
    default: break;
    }
    Touch();
    delete undo;
}

void GcMolecule::DelUndo(CObject* record)
{
    // DiscardChildEdit needs the record intact, so it runs before the delete.
    if (auto* undo = dynamic_cast<Undo*>(record))
        velt::gc::DiscardChildEdit(undo);
    delete record;
}

void GcMolecule::Transform(double m[3][3], UndoGcList* undo)
{
    if (!m_molecule)
        return;
    // The stored matrix is the inverse, so with an undo list a matrix without one is refused and
    // the atoms stay put. Without a list the matrix is applied as given.
    if (undo) {
        double inverse[3][3];
        if (Calc::InverseMatrix(m, inverse) != 0)
            return;
        auto* record = new Undo;
        record->kind = UNDO_MATRIX;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                record->matrix[i][j] = inverse[i][j];
        undo->Register(this, record);
    }
    m_molecule->DbAtomVSet::Transform(m);
    Touch();
}

void GcMolecule::Transform(Vertex3D t, UndoGcList* undo)
{
    if (!m_molecule)
        return;
    if (undo) {
        auto* record = new Undo;
        record->kind = UNDO_TRANSLATE;
        record->translation = t;
        undo->Register(this, record);
    }
    m_molecule->DbAtomVSet::Transform(t);
    Touch();
}

// Moves the molecule as a unit; marks on single atoms make no difference.
void GcMolecule::TransformSpot(double m[3][3], UndoGcList* undo)
{
    Transform(m, undo);
}

void GcMolecule::EnableSpot(int spot)
{
    GcComp::EnableSpot(spot);
    for (GcAtomV* atom : m_atoms)
        atom->EnableSpot(spot);
    for (GcBondV* bond : m_bonds)
        bond->EnableSpot(spot);
}

void GcMolecule::InvertSpot()
{
    GcComp::InvertSpot();
    for (GcAtomV* atom : m_atoms)
        atom->InvertSpot();
    for (GcBondV* bond : m_bonds)
        bond->InvertSpot();
}

int GcMolecule::Pick(Renderer* renderer, GlView* view, int x, int y, int mode)
{
    SetPickSize(GetPickRange());
    return GcPick::Pick(renderer, view, x, y, mode);
}

int GcMolecule::PickMulti(Renderer* renderer, GlView* view, int x1, int y1, int x2, int y2, int add)
{
    SetPickSize(GetPickRange());
    // Each atom is drawn under one name, so the atom count bounds the number of different names
    // hit.
    SetHitCapacity(static_cast<int>(m_atoms.size()));
    return GcPick::PickMulti(renderer, view, x1, y1, x2, y2, add);
}

int GcMolecule::IsAlreadyPicked(int depth, int* names) const
{
    if (depth != 1 || names[0] == -1 || names[0] < 0 || names[0] >= static_cast<int>(m_atoms.size()))
        return 0;
    return m_atoms[static_cast<size_t>(names[0])]->IsSpotEnabled();
}

// Bonds are left out, so they cannot be hit. SetSpot looks up the index pushed here, so the list
// must keep its order between drawing and marking.
void GcMolecule::DrawForPick(Renderer* renderer)
{
    for (size_t i = 0; i < m_atoms.size(); ++i) {
        renderer->PushPickName(static_cast<int>(i));
        m_atoms[i]->Draw(renderer);
        renderer->PopPickName();
    }
}

// Names outside the list are ignored. A mark of 1 switches the atom's spot on, 2 inverts it, and
// other values do nothing.
void GcMolecule::SetSpot(int depth, int* names, int mark)
{
    if (depth != 1 || names[0] < 0 || names[0] >= static_cast<int>(m_atoms.size()))
        return;
    GcAtomV* atom = m_atoms[static_cast<size_t>(names[0])];
    if (mark == 1)
        atom->EnableSpot(1);
    else if (mark == 2)
        atom->InvertSpot();
}

} // namespace velt::gc

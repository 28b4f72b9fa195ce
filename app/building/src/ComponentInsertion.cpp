/*
 * Puts copies of an atom or a molecule into the model, either at one given point or in place of
 * the current selection. Insert checks the settings and the cell, opens the undo group and works
 * out the points; InsertAt then builds and adds one copy per point. The inverse cell matrix that
 * Insert stores in m_hInverse is what InsertAt uses to turn a molecule into fractional
 * coordinates, so Insert has to run first.
 */
#include "VeltBuilding/ComponentInsertion.h"

#include "VeltBS/Calc.h"
#include "VeltDB/DbMolCrystal.h"
#include "VeltDB/DbMolecule.h"

using velt::base::Calc;
using velt::base::Vertex3D;
using namespace velt::db;

namespace velt::building {

InsertOutcome ComponentInserter::Insert(const InsertionSettings& s)
{
    const DbMolCrystal* system = m_model.GetSystem();
    const bool atomMode = s.mode == InsertionSettings::MODE_ATOM;
    if (!system || (atomMode ? !s.atom : (!s.molecule || s.molecule->GetAtomCount() == 0)))
        return InsertOutcome::NothingToInsert;
    // Without a cell matrix there are neither clearance distances nor
    // fractional coordinates for a molecule: refuse before changing anything.
    double h[3][3];
    if (!system->GetHmatrix(h) || !system->GetInverseHmatrix(m_hInverse))
        return InsertOutcome::NoCellMatrix;

    // Opened only after the checks, so a refused insertion leaves no undo group behind.
    m_model.BeginUndoGroup();
    if (!s.replace) {
        InsertAt(s, s.point);
        return InsertOutcome::Inserted;
    }
    // The copy must be taken before the deletion, because it supplies the points for the new
    // components.
    const std::unique_ptr<DbMolCrystal> selection = m_model.CopySelection();
    m_model.DeleteSelection();
    if (!selection)
        return InsertOutcome::Inserted;
    POSITION pos = selection->GetMolHeadPosition();
    while (pos) {
        const DbMolecule* component = selection->GetMolNext(pos);
        // A bonded component is replaced once, at its centre of mass, and an unbonded one once per
        // atom: a bonded molecule and a group of three free atoms give four insertions.
        if (component->GetBondCount() > 0) {
            InsertAt(s, component->GetCenterOfMass());
            continue;
        }
        POSITION atomPos = component->GetAtomHeadPosition();
        while (atomPos)
            InsertAt(s, component->GetAtomNext(atomPos)->position);
    }
    return InsertOutcome::Inserted;
}

void ComponentInserter::InsertAt(const InsertionSettings& s, const Vertex3D& point)
{
    if (s.mode == InsertionSettings::MODE_ATOM) {
        std::unique_ptr<DbAtomV> atom(static_cast<DbAtomV*>(s.atom->Copy()));
        atom->position = point;
        // Clearing comes before appending, otherwise the new atom would lie within its own radius.
        // In replace mode the selection has already made room.
        if (!s.replace)
            m_model.DeleteAround(point, s.radius);
        m_model.AppendFreeAtom(std::move(atom));
        return;
    }

    std::unique_ptr<DbMolecule> molecule(static_cast<DbMolecule*>(s.molecule->Copy()));
    double phi = s.phi, theta = s.theta, psi = s.psi;
    if (s.orientation == InsertionSettings::ORIENT_RANDOM) {
        phi = Calc::RandomAngle();
        theta = Calc::RandomAngle();
        psi = Calc::RandomAngle();
    }
    // The rotation has to come before the change to fractional coordinates, where unequal or
    // oblique axes would distort the shape. The molecule is then centred and moved to the point,
    // which is itself fractional.
    molecule->SetEulerAngle(phi, theta, psi);
    molecule->Transform(m_hInverse);
    molecule->AtZero();
    molecule->Transform(point);
    if (!s.replace) {
        POSITION pos = molecule->GetAtomHeadPosition();
        while (pos)
            m_model.DeleteAround(molecule->GetAtomNext(pos)->position, s.radius);
    }
    if (molecule->GetBondCount() > 0) {
        m_model.AppendMolecule(std::move(molecule));
        return;
    }
    // Atoms without bonds are free atoms, filed by element.
    while (molecule->GetAtomCount() > 0)
        m_model.AppendFreeAtom(std::unique_ptr<DbAtomV>(molecule->RemoveAtom(0)));
}

} // namespace velt::building

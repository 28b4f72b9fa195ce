#include "VeltBuildingDialogs/GcInsertionModel.h"

#include "VeltDB/DbMolCrystal.h"
#include "VeltDB/TblAtom.h"
#include "VeltGC/GcAtomV.h"
#include "VeltGC/GcMolCrystal.h"
#include "VeltGC/GcMolecule.h"
#include "VeltGC/UndoGcList.h"

using namespace velt::db;
using namespace velt::gc;

namespace velt::builddlg {

const DbMolCrystal* GcInsertionModel::GetSystem() const
{
    return m_crystal ? m_crystal->GetDb() : nullptr;
}

void GcInsertionModel::BeginUndoGroup()
{
    if (m_undo)
        m_undo->MarkEnd();
}

std::unique_ptr<DbMolCrystal> GcInsertionModel::CopySelection() const
{
    return std::unique_ptr<DbMolCrystal>(m_crystal ? m_crystal->CopySpot() : nullptr);
}

void GcInsertionModel::DeleteSelection()
{
    if (m_crystal)
        m_crystal->DeleteSpot(m_undo);
}

void GcInsertionModel::DeleteAround(const velt::base::Vertex3D& point, double radius)
{
    if (m_crystal)
        m_crystal->DeleteAround(point, radius, m_undo);
}

void GcInsertionModel::AppendFreeAtom(std::unique_ptr<DbAtomV> atom)
{
    if (!m_crystal || !atom)
        return;
    const velt::base::Color4V colour = TblAtom::GetColor(TblAtom::FindRegIndex(atom->GetName()));
    m_crystal->AppendAtom(new GcAtomV(atom.release(), colour, GcComp::SHAPE_CIRCLE), m_undo);
}

void GcInsertionModel::AppendMolecule(std::unique_ptr<DbMolecule> molecule)
{
    if (m_crystal && molecule)
        m_crystal->AppendMol(new GcMolecule(molecule.release(), GcComp::STYLE_SKELETON, 0, 0), m_undo);
}

} // namespace velt::builddlg

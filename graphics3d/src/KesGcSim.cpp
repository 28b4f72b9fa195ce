#include "VeltGC/KesGcSim.h"

#include "VeltDB/KesDbSim.h"
#include "VeltGC/Renderer.h"

using namespace velt::base;
using namespace velt::db;

namespace velt::gc {

KesGcSim::KesGcSim() = default;

KesGcSim::KesGcSim(KesDbSim* sim)
{
    Create(sim);
}

void KesGcSim::Create(KesDbSim* sim)
{
    m_sim = sim;
    GcMolCrystal::Create(sim, GetConstCellColor(), 1.0f, SHAPE_0);
    m_connection.Create(sim);
    m_trajectory.Create(sim, Color4V(0.0f, 0.0f, 1.0f, 1.0f), Color4V(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, SHAPE_0);
}

void KesGcSim::Draw(Renderer* renderer)
{
    SimGcMolCrystal::Draw(renderer);
    m_connection.Draw(renderer);
    m_trajectory.Draw(renderer);
    GlObject::PushAttrib();
    m_etc.Draw(renderer);
    GlObject::PopAttrib();
}

int KesGcSim::GroupType(int group) const
{
    if (!m_sim || group < 0 || group >= static_cast<int>(m_sim->groupPresentKind.size()))
        return -1;
    return m_sim->groupPresentKind[static_cast<size_t>(group)];
}

template <typename Whole, typename Name>
void KesGcSim::ForGroup(int group, Whole whole, Name name)
{
    const int t = GroupType(group);
    if (t < 0 || group >= static_cast<int>(m_sim->groupKind.size()))
        return;
    const char kind = m_sim->groupKind[static_cast<size_t>(group)];
    if (kind == 'm') {
        whole(t);
    } else if (kind == 'a' && group < static_cast<int>(m_sim->groupSubIndex.size())) {
        const int sub = m_sim->groupSubIndex[static_cast<size_t>(group)];
        if (!m_crystal || t >= m_crystal->GetMolTypeCount())
            return;
        const CString typeName = *m_crystal->GetMolTypeAt(t);
        for (GcMolecule* molecule : m_mols)
            if (auto* sim = dynamic_cast<SimGcMolecule*>(molecule);
                sim && sim->GetDb() && sim->GetDb()->GetName() == typeName)
                name(sim, sub);
    }
}

void KesGcSim::EnableMol(int group, int on)
{
    ForGroup(
        group, [&](int t) { SimGcMolCrystal::EnableMol(t, on); },
        [&](SimGcMolecule* m, int sub) { m->EnableMol(sub, on); });
}

void KesGcSim::EnableVector(int group, int on)
{
    ForGroup(
        group, [&](int t) { SimGcMolCrystal::EnableVector(t, on); },
        [&](SimGcMolecule* m, int sub) { m->EnableVector(sub, on); });
}

void KesGcSim::EnableCenter(int kind, int on)
{
    if (!m_sim || kind < 0 || kind >= static_cast<int>(m_sim->kindPresentIndex.size()))
        return;
    const int t = m_sim->kindPresentIndex[static_cast<size_t>(kind)];
    if (t >= 0)
        SimGcMolCrystal::EnableCenter(t, on);
}

void KesGcSim::SetCenterColor(int kind, Color4V colour)
{
    if (!m_sim || kind < 0 || kind >= static_cast<int>(m_sim->kindPresentIndex.size()))
        return;
    const int t = m_sim->kindPresentIndex[static_cast<size_t>(kind)];
    if (t >= 0)
        SimGcMolCrystal::SetCenterColor(t, colour);
}

void KesGcSim::EnableTraj(int on)
{
    m_trajectory.EnableTraj(on);
}

int KesGcSim::GroupLineType(int group) const
{
    if (!m_sim || group < 0 || group >= static_cast<int>(m_sim->groupPresentKindWork.size()))
        return -1;
    const std::vector<int>& work = m_sim->groupPresentKindWork;
    if (work[static_cast<size_t>(group)] < 0)
        return -1;
    int n = 0;
    for (int g = 0; g < group; ++g)
        if (work[static_cast<size_t>(g)] >= 0)
            ++n;
    return n;
}

void KesGcSim::EnableTraj(int group, int on)
{
    if (on)
        m_trajectory.EnableTrajCell(1);
    const int n = GroupLineType(group);
    if (n >= 0)
        m_trajectory.EnableTraj(n, on);
}

void KesGcSim::SetTrajColor(int group, Color4V colour)
{
    const int n = GroupLineType(group);
    if (n >= 0)
        m_trajectory.SetColor(n, colour);
}

void KesGcSim::SetTrajType(GcTrajectory::TRAJTYPE type)
{
    m_trajectory.SetTrajType(type);
}

void KesGcSim::SetDispAreaType(SimGcMolCrystal::AREATYPE type)
{
    SimGcMolCrystal::SetDispAreaType(type);
    m_trajectory.SetDispAreaType(type != AREA_ALL ? 1 : 0);
}

void KesGcSim::SetDispArea(Vertex3D min, Vertex3D max)
{
    SimGcMolCrystal::SetDispArea(min, max);
    m_trajectory.SetDispArea(min, max);
}

} // namespace velt::gc

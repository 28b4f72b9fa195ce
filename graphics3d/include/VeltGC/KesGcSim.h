#pragma once
// The scene root of every window that shows a frame of a trajectory file:
// the reader's current snapshot, with connections, trajectory lines and
// measuring glyphs drawn after it, and the reader's kind and display-group
// numbers mapped onto the drawables' molecule and atom types.
#include "VeltGC/GcTrajectory.h"
#include "VeltGC/KesGcConnection.h"
#include "VeltGC/KesGcEtc.h"
#include "VeltGC/SimGcMolCrystal.h"

#pragma GCC visibility push(default)

namespace velt::db {
class KesDbSim;
}

namespace velt::gc {

class KesGcSim : public SimGcMolCrystal {
public:
    KesGcSim();
    explicit KesGcSim(velt::db::KesDbSim* sim);

    // Builds the drawables of the reader's present snapshot and lines.
    void Create(velt::db::KesDbSim* sim);
    velt::db::KesDbSim* GetSim() const { return m_sim; }
    GcTrajectory* GetTrajectory() { return &m_trajectory; }
    KesGcConnection* GetConnection() { return &m_connection; }
    KesGcEtc* GetEtc() { return &m_etc; }

    void Draw(Renderer* renderer) override;

    using SimGcMolCrystal::EnableCenter;
    using SimGcMolCrystal::EnableMol;
    using SimGcMolCrystal::EnableVector;
    // By display group of the reader.
    void EnableMol(int group, int on);
    void EnableVector(int group, int on);
    // By kind of the reader.
    void EnableCenter(int kind, int on);
    void SetCenterColor(int kind, velt::base::Color4V colour);
    void EnableTraj(int on);
    void EnableTraj(int group, int on);
    void SetTrajColor(int group, velt::base::Color4V colour);
    void SetTrajType(GcTrajectory::TRAJTYPE type);
    void SetDispAreaType(SimGcMolCrystal::AREATYPE type);
    void SetDispArea(velt::base::Vertex3D min, velt::base::Vertex3D max);

private:
    // The molecule type of a display group, or -1.
    int GroupType(int group) const;
    // The line type of a display group among the groups that have lines, or -1.
    int GroupLineType(int group) const;
    // Applies f(on) to a group as a whole kind or as one atom name.
    template <typename Whole, typename Name>
    void ForGroup(int group, Whole whole, Name name);

    velt::db::KesDbSim* m_sim = nullptr;
    GcTrajectory m_trajectory;
    KesGcConnection m_connection;
    KesGcEtc m_etc;
};

} // namespace velt::gc

#pragma GCC visibility pop

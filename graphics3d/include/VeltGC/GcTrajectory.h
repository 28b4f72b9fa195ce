#pragma once
// The paths of atoms and molecules over a range of stored steps, with the
// cells of the first and last sampled step, optionally limited to a
// display box. Iteration positions are 1-based indices, 0 at the end.
#include "VeltGC/GcCell.h"
#include "VeltGC/GcTrajLine.h"

#include <vector>

#pragma GCC visibility push(default)

namespace velt::db {
class DbTrajectory;
}

namespace velt::gc {

class GcTrajectory : public GcComp {
public:
    // 0 every line; 1 the lines that start in the box; 2 those that touch it.
    enum TRAJTYPE { TRAJ_ALL = 0, TRAJ_START_IN_BOX = 1, TRAJ_ANY_IN_BOX = 2 };

    GcTrajectory();
    GcTrajectory(velt::db::DbTrajectory* trajectory, velt::base::Color4V firstColour, velt::base::Color4V lastColour,
                 float width, SHAPE shape, SHAPE unused);
    ~GcTrajectory() override;
    GcTrajectory(const GcTrajectory&) = delete;
    GcTrajectory& operator=(const GcTrajectory&) = delete;

    void Create(velt::db::DbTrajectory* trajectory, velt::base::Color4V firstColour, velt::base::Color4V lastColour,
                float width, SHAPE shape);
    velt::db::DbTrajectory* GetDb() const { return m_trajectory; }
    GcCell* GetFirstCell() const { return m_firstCell; }
    GcCell* GetLastCell() const { return m_lastCell; }
    const std::vector<GcTrajLine*>& GetLines() const { return m_lines; }

    void EnableTraj(int on);
    void EnableTraj(int type, int on);
    void EnableTrajCell(int on) { m_cellsShown = on; }
    int IsTrajCellEnabled() const { return m_cellsShown; }
    void SetColor(int type, velt::base::Color4V colour);
    using GcComp::SetColor;
    void SetDispArea(velt::base::Vertex3D min, velt::base::Vertex3D max);
    velt::base::Vertex3D GetMinDispArea() const { return m_min; }
    velt::base::Vertex3D GetMaxDispArea() const { return m_max; }
    int InDispArea(velt::db::DbTrajLine* line, int i) const;
    void SetTrajType(TRAJTYPE type) { m_trajType = type; }
    TRAJTYPE GetTrajType() const { return m_trajType; }
    void SetDispAreaType(int type) { m_areaType = type; }
    int GetDispAreaType() const { return m_areaType; }

    int GetTrajHeadPosition() const;
    GcTrajLine* GetTrajNext(int& pos) const;
    int GetTrajHeadPosition(int type) const;
    GcTrajLine* GetTrajNext(int type, int& pos) const;

    void Draw(Renderer* renderer) override;

protected:
    void DeleteContents();

private:
    bool IsOfType(const GcTrajLine* line, int type) const;

    TRAJTYPE m_trajType = TRAJ_ALL;
    int m_areaType = 0;
    velt::base::Vertex3D m_max {0.5, 0.5, 0.5};
    velt::base::Vertex3D m_min {-0.5, -0.5, -0.5};
    velt::db::DbTrajectory* m_trajectory = nullptr;
    GcCell* m_firstCell = nullptr;
    GcCell* m_lastCell = nullptr;
    std::vector<GcTrajLine*> m_lines;
    int m_cellsShown = 0;
};

} // namespace velt::gc

#pragma GCC visibility pop

#pragma once
// The path of one traced atom or molecule over the sampled steps, each
// point taken to space with its own step's H-matrix; segments across a
// periodic boundary are left out.
#include "VeltGC/GcComp.h"

#pragma GCC visibility push(default)

namespace velt::db {
class DbTrajLine;
}

namespace velt::gc {

class GcTrajLine : public GcComp {
public:
    GcTrajLine(velt::db::DbTrajLine* line, velt::base::Color4V colour, SHAPE shape);

    velt::db::DbTrajLine* GetDb() const { return m_line; }
    void EnableTraj(int on) { m_shown = on; }
    int IsTrajEnabled() const { return m_shown; }

    // The points as stored (cell fractions).
    void Draw(Renderer* renderer) override;
    // Point p at h[p] x position; `steps` matrices are given.
    void DrawTraj(Renderer* renderer, const double h[][3][3], int steps);
    // The same, only segments whose two ends lie in the box.
    void DrawTraj(Renderer* renderer, const double h[][3][3], int steps, velt::base::Vertex3D min,
                  velt::base::Vertex3D max);

private:
    void DrawRuns(Renderer* renderer, const double (*h)[3][3], int steps, const velt::base::Vertex3D* min,
                  const velt::base::Vertex3D* max);

    velt::db::DbTrajLine* m_line = nullptr;
    int m_shown = 1;
};

} // namespace velt::gc

#pragma GCC visibility pop

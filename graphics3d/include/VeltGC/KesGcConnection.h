#pragma once
// Lines between atoms of two chosen atom names of a trajectory frame whose
// distance lies in a range. A name is a flat index over the distinct atom
// names of all kinds, in kind order.
#include "VeltGC/GcComp.h"

#pragma GCC visibility push(default)

namespace velt::db {
class KesDbSim;
}
namespace velt::db {
class SimDbAtomV;
}
namespace velt::db {
class DbAtomV;
}

namespace velt::gc {

class KesGcConnection : public GcComp {
public:
    static constexpr int kRecords = 20;
    struct Record {
        int nameA = -1; // -1: record not in use
        int nameB = -1;
        double minDistance = 0; // Å
        double maxDistance = 0;
        velt::base::Color4V colour {0.0f, 0.0f, 0.0f, 1.0f};
    };

    KesGcConnection();
    explicit KesGcConnection(velt::db::KesDbSim* sim);

    // Binds the reader; names and distances of every record are reset.
    void Create(velt::db::KesDbSim* sim);
    void Draw(Renderer* renderer) override;
    virtual void Draw(Renderer* renderer, double h[3][3]);

    Record records[kRecords];

protected:
    void DrawConn(Renderer* renderer, velt::db::DbAtomV* a1, velt::db::DbAtomV* a2, double minSquared,
                  double maxSquared, velt::base::Color4V colour, double h[3][3]);

private:
    // Kind and name index of a flat name index; false past the last kind.
    bool Resolve(int flat, int& kind, int& name) const;

    velt::db::KesDbSim* m_sim = nullptr;
};

} // namespace velt::gc

#pragma GCC visibility pop

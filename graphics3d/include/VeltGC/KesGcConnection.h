#pragma once
// Lines between atoms of two chosen atom names of a trajectory frame whose
// distance lies in a range. A name is a flat index over the distinct atom
// names of all kinds, in kind order.
#include "VeltGC/GcComp.h"

class KesDbSim;
class SimDbAtomV;
class DbAtomV;

class KesGcConnection : public GcComp {
public:
    static constexpr int kRecords = 20;
    struct Record {
        int nameA = -1; // -1: record not in use
        int nameB = -1;
        double minDistance = 0; // Å
        double maxDistance = 0;
        Color4V colour {0.0f, 0.0f, 0.0f, 1.0f};
    };

    KesGcConnection();
    explicit KesGcConnection(KesDbSim* sim);

    // Binds the reader; names and distances of every record are reset.
    void Create(KesDbSim* sim);
    void Draw(Renderer* renderer) override;
    virtual void Draw(Renderer* renderer, double h[3][3]);

    Record records[kRecords];

protected:
    void DrawConn(Renderer* renderer, DbAtomV* a1, DbAtomV* a2, double minSquared, double maxSquared, Color4V colour,
                  double h[3][3]);

private:
    // Kind and name index of a flat name index; false past the last kind.
    bool Resolve(int flat, int& kind, int& name) const;

    KesDbSim* m_sim = nullptr;
};

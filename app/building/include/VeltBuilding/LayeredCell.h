#pragma once
// The layered cell: a layer (a molecular crystal, repeated) stacked with the
// document's system along one cell axis, with a gap, into one new periodic
// cell that replaces the document's system.
#include "VeltDB/DbCell.h"

#include <memory>

#pragma GCC visibility push(default)

namespace velt::db {
class DbMolCrystal;
class KesDbMolCrystal;
} // namespace velt::db
namespace velt::doc {
class CZepDoc;
}

namespace velt::building {

// The length along the stacking axis whose component perpendicular to the
// two in-plane axes is d; p, q, r are the cell angles (degrees) permuted for
// the axis (for c: alpha, beta, gamma). 0 when the cell is flat.
double GapLength(double d, double p, double q, double r);

// The first of alpha, beta, gamma (0, 1, 2) of layer that is not exactly
// that of system; -1 when all three are equal.
int FirstUnequalAngle(const velt::db::DbCell& layer, const velt::db::DbCell& system);

struct LayerStacking {
    int axis = 2; // 0 a, 1 b, 2 c
    int order = 0; // 0: the layer goes above the system; 1: below it
    double distance = 3.0; // Å, the gap
    int bothSides = 0; // 1: a gap on both sides of the upper block
    int counts[3] = {1, 1, 1}; // repeats of the layer
};

// One stacking of a layer onto a document's system, planned before the
// document changes.
class LayeredCell {
public:
    LayeredCell(const velt::db::KesDbMolCrystal& layer, const velt::db::DbMolCrystal& system,
                const LayerStacking& stacking);
    ~LayeredCell();

    // Whether the two blocks' lengths along the in-plane axes differ (the
    // larger ones are taken); the pair ("bc", "ca", "ab"), the axis letters
    // and the lengths used, for the notice.
    bool InPlaneDiffers() const { return m_inPlaneDiffers; }
    const char* PairName() const;
    char InPlaneLetter(int i) const;
    double InPlaneLength(int i) const;

    // The new cell's a, b, c.
    const double* NewLengths() const { return m_new; }

    // Replaces the document's system by the stacked cell and rebuilds its
    // molecule types. The layer and system given at construction must be
    // alive and unchanged; the system may be the document's own.
    void Apply(velt::doc::CZepDoc& doc) const;

private:
    LayerStacking m_stacking;
    std::unique_ptr<velt::db::DbMolCrystal> m_upper; // the replicas, counts applied
    std::unique_ptr<velt::db::DbMolCrystal> m_lower;
    double m_new[3] = {0, 0, 0};
    bool m_inPlaneDiffers = false;
};

} // namespace velt::building

#pragma GCC visibility pop

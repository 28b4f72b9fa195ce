#pragma once
// The selected ("spot") state of a drawable and its picking at a point or
// in a rectangle through the renderer's selection buffer.
#include "VeltBS/Color4V.h"

#pragma GCC visibility push(default)

namespace velt::gc {

class Renderer;
class GlView;

class GcPick {
public:
    // A click that hits nothing within the drawable's own pick size takes
    // what lies within this square (pixels) around it: an atom drawn as a
    // dot of a pixel or two is hard to hit exactly.
    static constexpr double kNearPickSize = 9;

    explicit GcPick(int namesPerHit);
    GcPick(const GcPick& other) = default;
    GcPick& operator=(const GcPick& other) = default;
    virtual ~GcPick();

    virtual void EnableSpot(int spot);
    virtual void InvertSpot();
    // mode 0: select unless already selected; 1: select only this hit (a
    // miss clears); 3: toggle the hit; other: hit test only. 1 on a hit.
    // Nothing under the point: the nearest hit within kNearPickSize counts.
    virtual int Pick(Renderer* renderer, GlView* view, int x, int y, int mode);
    // Returns the number of hits marked.
    virtual int PickMulti(Renderer* renderer, GlView* view, int x1, int y1, int x2, int y2, int add);

    int IsSpotEnabled() const { return m_spot; }
    int GetNamesPerHit() const { return m_namesPerHit; }
    void SetNamesPerHit(int n) { m_namesPerHit = n; }
    int GetHitCapacity() const { return m_hitCapacity; }
    void SetHitCapacity(int n) { m_hitCapacity = n; }
    double GetPickSize() const { return m_pickSize; }
    void SetPickSize(double size) { m_pickSize = size; }

    static void SetSpotColor(velt::base::Color4V c);
    static velt::base::Color4V GetSpotColor();

protected:
    virtual int IsAlreadyPicked(int depth, int* names) const;
    virtual void DrawForPick(Renderer* renderer);
    // mark 1 selects, 2 toggles the child that the names address.
    virtual void SetSpot(int depth, int* names, int mark);
    // Steps after a single pick found `count` names of the nearest hit (0:
    // no hit): marks as the mode says; 1 on a hit.
    int ApplyPick(int count, const int* hit, int mode);

    int m_spot = 0;
    int m_namesPerHit;
    int m_hitCapacity = 1000;
    double m_pickSize = 0;

    static velt::base::Color4V m_colSpot;
};

} // namespace velt::gc

#pragma GCC visibility pop

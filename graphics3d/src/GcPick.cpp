/*
 * Picks what lies under a point or inside a rectangle and marks it as spot. Both pick calls set
 * the range, run DrawForPick between the renderer's begin and end calls, and read the hit names
 * once the pass has ended. Pick hands one hit to ApplyPick, while PickMulti walks a buffer of hits
 * itself. SetSpot then receives m_namesPerHit names, padded with -1 where the hit had fewer.
 */
#include "VeltGC/GcPick.h"

#include "VeltGC/Renderer.h"

#include <algorithm>
#include <vector>

using namespace velt::base;

namespace velt::gc {

// Static, so a colour set through one object applies to the others too.
Color4V GcPick::m_colSpot(1.0f, 0.0f, 0.0f, 1.0f);

GcPick::GcPick(int namesPerHit) : m_namesPerHit(namesPerHit)
{
}

GcPick::~GcPick() = default;

void GcPick::SetSpotColor(Color4V c)
{
    m_colSpot = c;
}

Color4V GcPick::GetSpotColor()
{
    return m_colSpot;
}

void GcPick::EnableSpot(int spot)
{
    m_spot = spot;
}

void GcPick::InvertSpot()
{
    m_spot = !m_spot;
}

int GcPick::IsAlreadyPicked(int, int*) const
{
    return 1;
}

void GcPick::DrawForPick(Renderer*)
{
}

void GcPick::SetSpot(int, int*, int)
{
}

int GcPick::Pick(Renderer* renderer, GlView* view, int x, int y, int mode)
{
    for (double size : {m_pickSize, kNearPickSize}) {
        renderer->SetPickRange(size);
        renderer->BeginPick(view, x, y, 100, 10);
        DrawForPick(renderer);
        renderer->EndPick();
        // A miss at m_pickSize gets a second pass at kNearPickSize, unless the first size was
        // already that large.
        if (renderer->GetPickNameCount() > 0 || size >= kNearPickSize)
            break;
    }
    return ApplyPick(renderer->GetPickNameCount(), renderer->GetPickName(), mode);
}

int GcPick::ApplyPick(int count, const int* hit, int mode)
{
    if (count <= 0) {
        // A miss clears the spot in mode 1 and leaves it alone in the other modes.
        if (mode == 1)
            EnableSpot(0);
        return 0;
    }
    const int depth = std::max(m_namesPerHit, 0);
    std::vector<int> names(static_cast<size_t>(depth), -1);
    std::copy_n(hit, std::min(count, depth), names.begin());
    switch (mode) {
    case 0:
        if (!IsAlreadyPicked(depth, names.data())) {
            EnableSpot(0);
            SetSpot(depth, names.data(), 1);
        }
        break;
    case 1:
        EnableSpot(0);
        SetSpot(depth, names.data(), 1);
        break;
    case 3: SetSpot(depth, names.data(), 2); break;
    default: break;
    }
    return 1;
}

int GcPick::PickMulti(Renderer* renderer, GlView* view, int x1, int y1, int x2, int y2, int add)
{
    renderer->SetPickRange(m_pickSize);
    renderer->MBeginPick(view, x1, y1, x2, y2, m_hitCapacity, 10);
    DrawForPick(renderer);
    renderer->MEndPick();
    if (!add)
        EnableSpot(0);
    const int hits = renderer->GetPickNameCount();
    const int* buffer = renderer->GetPickName();
    const int depth = std::max(m_namesPerHit, 0);
    std::vector<int> names(static_cast<size_t>(depth));
    int marked = 0;
    int pos = 0;
    for (int h = 0; h < hits; ++h) {
        const int n = buffer[pos];
        // A length below 1 would not move pos forward, so the walk ends here.
        if (n < 1)
            break;
        std::fill(names.begin(), names.end(), -1);
        // A record starts with its own length: 3, 7, 2 gives names 7 and 2, and the next record
        // begins 3 entries on.
        std::copy_n(buffer + pos + 1, std::min(n - 1, depth), names.begin());
        SetSpot(depth, names.data(), 1);
        ++marked;
        pos += n;
    }
    return marked;
}

} // namespace velt::gc

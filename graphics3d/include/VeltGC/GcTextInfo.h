#pragma once
// The simulation time of the shown frame, centred near the top of a view.
#include "platform/Painter2D.h"

#pragma GCC visibility push(default)

namespace velt::gc {

class Renderer;

class GcTextInfo {
public:
    GcTextInfo() = default;
    GcTextInfo(const GcTextInfo&) = default;
    GcTextInfo& operator=(const GcTextInfo&) = default;
    virtual ~GcTextInfo() = default;

    void Draw(platform::Painter2D* painter, Renderer* renderer) const;
    // "TIME = %e ps" in the C locale.
    CString GetText() const;

    float m_left = 0.3f, m_top = 0.95f, m_width = 0.03f, m_height = 0.04f;
    int m_timeOn = 1;
    double m_time = 0; // ps
};

} // namespace velt::gc

#pragma GCC visibility pop

#pragma once

#pragma GCC visibility push(default)

namespace velt::gc {

// Alpha blending for translucent glyphs.
class GlBlend {
public:
    GlBlend() = default;
    GlBlend(const GlBlend&) = default;
    GlBlend& operator=(const GlBlend&) = default;
    virtual ~GlBlend();

    void EnableBlend();
    void DisableBlend();
};

} // namespace velt::gc

#pragma GCC visibility pop

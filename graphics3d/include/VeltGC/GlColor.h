/*
 * Takes a drawing colour as a Color4V or as four floats; the object stores no colour, so Init has
 * nothing to prepare.
 */
#pragma once
// The current drawing colour.
#include "VeltBS/Color4V.h"

#pragma GCC visibility push(default)

namespace velt::gc {

class GlColor {
public:
    GlColor() = default;
    GlColor(const GlColor&) = default;
    GlColor& operator=(const GlColor&) = default;
    virtual ~GlColor();

    void Init() { }
    void Color(velt::base::Color4V c);
    void Color(float r, float g, float b, float a);
};

} // namespace velt::gc

#pragma GCC visibility pop

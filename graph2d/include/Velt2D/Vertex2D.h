#pragma once
// One point of a 2D curve.

#pragma GCC visibility push(default)

namespace velt::g2d {

struct Vertex2D {
    double x = 0;
    double y = 0;
};

} // namespace velt::g2d

#pragma GCC visibility pop

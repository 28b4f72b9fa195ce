#pragma once
// Column-major 4x4 matrices in double precision, with the same formulas as
// the fixed-function calls they stand in for (glRotated, glOrtho,
// gluPerspective, gluPickMatrix). Built on the CPU so that no precision is
// lost to the driver's float matrix stack.
#include <array>

#pragma GCC visibility push(default)

namespace velt::gc {

namespace glmatrix {

using Mat = std::array<double, 16>;

Mat Identity();
// a x b (b is applied first to a column vector).
Mat Multiply(const Mat& a, const Mat& b);
Mat Rotation(double angleDeg, double x, double y, double z);
Mat Translation(double x, double y, double z);
Mat Ortho(double left, double right, double bottom, double top, double nearVal, double farVal);
Mat Perspective(double fovyDeg, double aspect, double zNear, double zFar);
// The region of w x h pixels around (x, y) mapped onto the whole view.
Mat Pick(double x, double y, double w, double h, const int viewport[4]);
// Column-major array as row-major [4][4] and back.
void ToRows(const double m[16], double rows[4][4]);
void FromRows(double rows[4][4], double m[16]);
void Copy(const Mat& from, double to[16]);
Mat Load(const double m[16]);

} // namespace glmatrix

} // namespace velt::gc

#pragma GCC visibility pop

/*
 * Builds and combines 4 by 4 matrices without calling OpenGL. They use GL's column-major layout,
 * with the element at row r and column c stored at c * 4 + r, so the translation sits in 12 to 14.
 * ToRows and FromRows convert to and from row-by-row arrays.
 */
#include "GlMatrix.h"

#include <cmath>
#include <numbers>

namespace velt::gc {

namespace glmatrix {

Mat Identity()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Computes a times b, so b acts on a point first, as when GL multiplies b onto a current matrix a.
Mat Multiply(const Mat& a, const Mat& b)
{
    Mat c {};
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[k * 4 + row] * b[col * 4 + k];
            c[col * 4 + row] = s;
        }
    return c;
}

Mat Rotation(double angleDeg, double x, double y, double z)
{
    const double len = std::sqrt(x * x + y * y + z * z);
    // A zero axis has no direction and would divide by zero, so it means no rotation.
    if (len == 0)
        return Identity();
    x /= len;
    y /= len;
    z /= len;
    const double rad = angleDeg * std::numbers::pi / 180.0;
    const double c = std::cos(rad);
    const double s = std::sin(rad);
    const double t = 1 - c;
    // At 90 degrees about z the first column becomes 0, 1, 0: the x axis turns onto y.
    return {x * x * t + c,
            y * x * t + z * s,
            x * z * t - y * s,
            0,
            x * y * t - z * s,
            y * y * t + c,
            y * z * t + x * s,
            0,
            x * z * t + y * s,
            y * z * t - x * s,
            z * z * t + c,
            0,
            0,
            0,
            0,
            1};
}

Mat Translation(double x, double y, double z)
{
    Mat m = Identity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// Maps the box to -1..1 on each axis. With l 0 and r 4, m[0] is 0.5 and m[12] is -1, so x = 4
// gives 1. Opposite sides must differ.
Mat Ortho(double l, double r, double b, double t, double n, double f)
{
    Mat m {};
    m[0] = 2 / (r - l);
    m[5] = 2 / (t - b);
    m[10] = -2 / (f - n);
    m[12] = -(r + l) / (r - l);
    m[13] = -(t + b) / (t - b);
    m[14] = -(f + n) / (f - n);
    m[15] = 1;
    return m;
}

Mat Perspective(double fovyDeg, double aspect, double zNear, double zFar)
{
    const double rad = fovyDeg / 2 * std::numbers::pi / 180.0;
    const double cot = std::cos(rad) / std::sin(rad);
    Mat m {};
    m[0] = cot / aspect;
    m[5] = cot;
    m[10] = -(zFar + zNear) / (zFar - zNear);
    // Puts -z into w, which makes the later division shrink distant things. With zNear 1 and zFar
    // 3, z = -1 maps to depth -1 and z = -3 to 1.
    m[11] = -1;
    m[14] = -2 * zNear * zFar / (zFar - zNear);
    return m;
}

// Enlarges a w by h window region around (x, y) to the full viewport, and belongs to the left of
// the projection. For a viewport 100 wide from 0, x 75 and w 10, the scale is 10 and the shift -5,
// which takes 0.5 to 0.
Mat Pick(double x, double y, double w, double h, const int viewport[4])
{
    Mat m = Identity();
    if (w <= 0 || h <= 0)
        return m;
    m[0] = viewport[2] / w;
    m[5] = viewport[3] / h;
    m[12] = (viewport[2] - 2 * (x - viewport[0])) / w;
    m[13] = (viewport[3] - 2 * (y - viewport[1])) / h;
    return m;
}

void ToRows(const double m[16], double rows[4][4])
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            rows[r][c] = m[c * 4 + r];
}

void FromRows(double rows[4][4], double m[16])
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[c * 4 + r] = rows[r][c];
}

void Copy(const Mat& from, double to[16])
{
    for (int i = 0; i < 16; ++i)
        to[i] = from[i];
}

Mat Load(const double m[16])
{
    Mat r;
    for (int i = 0; i < 16; ++i)
        r[i] = m[i];
    return r;
}

} // namespace glmatrix

} // namespace velt::gc

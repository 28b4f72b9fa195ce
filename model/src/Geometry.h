#pragma once
// Small matrix helpers of the model's own, on const matrices.
#include "VeltBS/Vertex3D.h"

#pragma GCC visibility push(default)

namespace velt::db {

namespace velt_model {

// m times p as a column vector, m given row by row.
inline velt::base::Vertex3D Apply(const double m[3][3], const velt::base::Vertex3D& p)
{
    return velt::base::Vertex3D(m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z,
                                m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z,
                                m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z);
}

inline void Multiply(const double a[3][3], const double b[3][3], double c[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            c[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

inline void Copy(const double from[3][3], double to[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            to[i][j] = from[i][j];
}

inline void Identity(double m[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = i == j ? 1.0 : 0.0;
}

// Calc::InverseMatrix on a const matrix: 1 with inv filled on success,
// 0 for a singular matrix (inv untouched).
int Invert(const double m[3][3], double inv[3][3]);

} // namespace velt_model

} // namespace velt::db

#pragma GCC visibility pop

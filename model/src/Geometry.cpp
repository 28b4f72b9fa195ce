#include "Geometry.h"

#include "VeltBS/Calc.h"

using namespace velt::base;

namespace velt::db {

namespace velt_model {

int Invert(const double m[3][3], double inv[3][3])
{
    double a[3][3];
    double b[3][3];
    Copy(m, a);
    if (Calc::InverseMatrix(a, b) != 0)
        return 0;
    Copy(b, inv);
    return 1;
}

} // namespace velt_model

} // namespace velt::db

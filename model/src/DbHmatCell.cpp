#include "VeltDB/DbHmatCell.h"

#include "Geometry.h"

namespace velt::db {

DbHmatCell::DbHmatCell()
{
    velt_model::Identity(H);
}

DbHmatCell::DbHmatCell(const DbHmatCell& other) : DbCell(other)
{
    velt_model::Copy(other.H, H);
}

DbHmatCell& DbHmatCell::operator=(const DbHmatCell& other)
{
    DbCell::operator=(other);
    velt_model::Copy(other.H, H);
    return *this;
}

void DbHmatCell::SetHmatrix(const double h[3][3])
{
    velt_model::Copy(h, H);
    DbCell::SetHmatrix(h);
}

int DbHmatCell::GetHmatrix(double h[3][3]) const
{
    velt_model::Copy(H, h);
    return 1;
}

} // namespace velt::db

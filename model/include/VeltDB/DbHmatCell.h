#pragma once
// A cell that keeps the H-matrix it was given (which need not follow the
// a-along-x convention) instead of rebuilding it from lengths and angles.
#include "VeltDB/DbCell.h"

#pragma GCC visibility push(default)

namespace velt::db {

class DbHmatCell : public DbCell {
public:
    DbHmatCell();
    DbHmatCell(const DbHmatCell& other);
    DbHmatCell& operator=(const DbHmatCell& other);

    void SetHmatrix(const double h[3][3]) override;
    int GetHmatrix(double h[3][3]) const override;

    double H[3][3];
};

} // namespace velt::db

#pragma GCC visibility pop

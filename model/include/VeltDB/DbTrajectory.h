#pragma once
// The traced lines of a range of stored steps with the H-matrix of every
// sampled step.
#include "VeltDB/DbComp.h"
#include "VeltDB/DbHmatCell.h"
#include "VeltDB/DbTrajSet.h"

#pragma GCC visibility push(default)

namespace velt::db {

class DbTrajectory : public DbComp, public DbTrajSet {
public:
    DbTrajectory() = default;
    DbTrajectory(const DbTrajectory& other);
    // The name, the lines, the step count and the matrices; the first and
    // last cells keep their values.
    DbTrajectory& operator=(const DbTrajectory& other);
    ~DbTrajectory() override;
    DbComp* Copy() const override;

    // n identity matrices (step count n); n < 1 frees the matrices only.
    void CreateHmatrix(int n);
    // The matrix of one step; the first and last steps also set their cells.
    void SetHmatrix(int step, const double h[3][3]);

    int stepCount = 0;
    double (*matrices)[3][3] = nullptr;
    DbHmatCell firstCell;
    DbHmatCell lastCell;

private:
    void FreeMatrices();
};

} // namespace velt::db

#pragma GCC visibility pop

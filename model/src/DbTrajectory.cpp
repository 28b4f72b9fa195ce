/*
 * Adds one 3 by 3 cell matrix per step to a trajectory set, held in one owned array. CreateHmatrix
 * must come before SetHmatrix, which does nothing while no array exists. Setting the first or last
 * step also updates the matching end cell.
 */
#include "VeltDB/DbTrajectory.h"

#include "Geometry.h"

namespace velt::db {

DbTrajectory::DbTrajectory(const DbTrajectory& other)
    : DbComp(other), DbTrajSet(other), firstCell(other.firstCell), lastCell(other.lastCell)
{
    stepCount = other.stepCount;
    if (other.matrices && stepCount > 0) {
        matrices = new double[static_cast<size_t>(stepCount)][3][3];
        for (int s = 0; s < stepCount; ++s)
            velt_model::Copy(other.matrices[s], matrices[s]);
    }
}

DbTrajectory& DbTrajectory::operator=(const DbTrajectory& other)
{
    if (this == &other)
        return *this;
    name = other.name;
    DbTrajSet::operator=(other);
    // The end cells belong with the matrices they were set from; a copy
    // without them would draw the first and last steps in the wrong cell.
    firstCell = other.firstCell;
    lastCell = other.lastCell;
    // The old array is freed before a new one is made; a source without matrices leaves this
    // object with none.
    FreeMatrices();
    stepCount = other.stepCount;
    if (other.matrices && stepCount > 0) {
        matrices = new double[static_cast<size_t>(stepCount)][3][3];
        for (int s = 0; s < stepCount; ++s)
            velt_model::Copy(other.matrices[s], matrices[s]);
    }
    return *this;
}

DbTrajectory::~DbTrajectory()
{
    FreeMatrices();
}

// The copy gets its own matrices through operator=, and the caller owns the object returned.
DbComp* DbTrajectory::Copy() const
{
    DbTrajectory* t = new DbTrajectory;
    *t = *this;
    return t;
}

void DbTrajectory::FreeMatrices()
{
    delete[] matrices;
    matrices = nullptr;
}

void DbTrajectory::CreateHmatrix(int n)
{
    FreeMatrices();
    if (n < 1)
        return;
    stepCount = n;
    matrices = new double[static_cast<size_t>(n)][3][3];
    // Steps start as the identity, so a step that SetHmatrix has not reached still holds a defined
    // matrix.
    for (int s = 0; s < n; ++s)
        velt_model::Identity(matrices[s]);
}

void DbTrajectory::SetHmatrix(int step, const double h[3][3])
{
    if (!matrices || step < 0 || step >= stepCount)
        return;
    velt_model::Copy(h, matrices[step]);
    if (step == 0)
        firstCell.SetHmatrix(h);
    else if (step == stepCount - 1)
        lastCell.SetHmatrix(h);
}

} // namespace velt::db

/*
 * Keeps a trajectory's traced lines in a DbCompSet, reached through operations typed for
 * DbTrajLine.
 */
#pragma once
#include "VeltDB/DbCompSet.h"
#include "VeltDB/DbTrajLine.h"

#pragma GCC visibility push(default)

namespace velt::db {

class DbTrajSet : public DbCompSet {
public:
    VELT_TYPED_SET_OPERATIONS(DbTrajLine, Traj)
};

} // namespace velt::db

#pragma GCC visibility pop

#pragma once
#include "VeltDB/DbCompSet.h"
#include "VeltDB/DbTrajLine.h"

namespace velt::db {

class DbTrajSet : public DbCompSet {
public:
    VELT_TYPED_SET_OPERATIONS(DbTrajLine, Traj)
};

} // namespace velt::db

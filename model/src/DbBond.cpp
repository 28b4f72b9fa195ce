#include "VeltDB/DbBond.h"

DbComp* DbBond::Copy() const
{
    return new DbBond(*this);
}

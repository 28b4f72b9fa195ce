#include "VeltDB/DbBondV.h"

DbComp* DbBondV::Copy() const
{
    return new DbBondV(*this);
}

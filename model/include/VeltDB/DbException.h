#pragma once
// The data model's exception class. The model's readers throw FsException;
// this class exists for callers that catch model failures by their own type.
#include "VeltBS/KesException.h"

class DbException : public KesException {
public:
    DbException() = default;
    explicit DbException(int cause) : cause(cause) { }
    DbException(const DbException&) = default;
    DbException& operator=(const DbException&) = default;

    int cause = 0;
};

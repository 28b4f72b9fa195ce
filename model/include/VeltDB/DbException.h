#pragma once
// The data model's exception class. The model's readers throw FsException;
// this class exists for callers that catch model failures by their own type.
#include "VeltBS/KesException.h"

#pragma GCC visibility push(default)

namespace velt::db {

class DbException : public velt::base::KesException {
public:
    DbException() = default;
    explicit DbException(int cause) : cause(cause) { }
    DbException(const DbException&) = default;
    DbException& operator=(const DbException&) = default;

    int cause = 0;
};

} // namespace velt::db

#pragma GCC visibility pop

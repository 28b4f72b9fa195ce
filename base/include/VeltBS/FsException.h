#pragma once
// What the text line stream and the binary readers throw.
#include "VeltBS/KesException.h"

#include <string>
#include <utility>

#pragma GCC visibility push(default)

namespace velt::base {

class FsException : public KesException {
public:
    enum Cause {
        endOfData = 1, // end of the data, or a token that cannot be read
        writeFailed = 2, // a write failed, or a line cannot be represented
        badRecordLength = 3
    };

    explicit FsException(int cause) : cause(cause) { }
    FsException(int cause, std::string detail) : cause(cause), detail(std::move(detail)) { }
    FsException(const FsException&) = default;
    FsException& operator=(const FsException&) = default;
    ~FsException() override;

    int cause;
    // What the reader found, for the message (empty when it says nothing).
    std::string detail;
};

} // namespace velt::base

#pragma GCC visibility pop

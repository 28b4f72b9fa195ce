#pragma once
// Reader of the engine input (.exp): length-framed big-endian records 1 to
// 47, then the restart bytes of a continuation. Every count is checked
// against the record lengths before anything is allocated.
#include "Dynacore/EngineInput.h"

#include <stdexcept>
#include <string>
#include <vector>

class ExpReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ExpReader {
public:
    // Throws ExpReadError naming the file, the record and the byte offset.
    static EngineInput ReadFile(const std::string& path);
    static EngineInput ReadBytes(const std::vector<unsigned char>& bytes, const std::string& fileName);
};

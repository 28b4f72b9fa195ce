#pragma once
// What the result files name and scale of the analysed system: its atom
// types, molecular kinds and time scale, numbered as the analysis program's
// trajectory reader numbers them. The reader is one; a front end or a
// viewer fills its own.
#include <cstdint>
#include <string>
#include <vector>

namespace velt::analysis {

struct AnalysedSystem {
    float timeStep = 0.0f; // fs
    std::int32_t storageInterval = 0; // steps between stored frames
    std::int32_t kindCount = 0; // K
    std::vector<std::string> kindNames; // up to 16 bytes, as stored
    std::vector<std::int32_t> bondsPerMolecule; // S[k]

    int typeCount = 0; // A
    std::vector<int> typeKind; // A: k + 1 of the molecular kind, else 0
    std::vector<std::string> typeNames; // A: 2 characters and 2 blanks
    int pairCount = 0; // P = A(A + 1)/2
    int molecularKinds = 0; // Mol: kinds with bonds
};

} // namespace velt::analysis

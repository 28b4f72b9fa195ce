#pragma once
// The header records of a trajectory, from the magic (or the oldest
// layout's title) to the starting cell, as both trajectory readers take
// them: one walk with one set of checks, so the two cannot drift apart.
#include "FramedInput.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velt::analysis {

struct TrajectoryHead {
    std::uint32_t magic = 0; // 0 for the oldest layout
    std::string title;
    std::int32_t totalSteps = 0, firstStep = 0, lastStep = 0, storageInterval = 0;
    float timeStep = 0.0f, secondTimeValue = 0.0f;
    std::int32_t atomCount = 0, kindCount = 0;
    std::int32_t valueCount = 6, extraFlag = 0, layoutValue3 = 0, layoutValue4 = 3;
    std::vector<std::string> kindNames;
    std::vector<std::int32_t> moleculesPerKind, atomsPerMolecule, bondsPerMolecule, typesPerKind;
    // Per kind, per position of one molecule.
    std::vector<std::vector<std::int32_t>> typeIds;
    std::vector<std::vector<std::string>> atomNames; // the 4 bytes as stored
    std::vector<std::vector<float>> masses, secondValues;
    // Per kind, per bond.
    std::vector<std::vector<std::int32_t>> bondFirst, bondSecond;
    std::vector<std::vector<std::string>> bondTypes;
    std::vector<float> startX, startY, startZ;
    float h0[3][3] = {}; // H[row][column]; the cell vectors a, b, c are its columns

    bool Current() const;
    bool ChangingCount() const;
};

// What a reader takes besides the fixed-count layouts.
struct HeadRules {
    bool changingCount; // the layouts whose atom count changes per frame
    int minCurrentValues; // step values a current-layout frame must carry
};

// Reads the header records; throws FramedInputFault or LayoutFault (see
// ReadChecked) on a fault.
void ReadTrajectoryHead(FramedInput& in, const std::string& path, const HeadRules& rules, TrajectoryHead& h);

// Moves the fields both readers keep under the same names into reader.
template <class Reader>
void TakeCommonHead(TrajectoryHead& h, Reader& reader)
{
    reader.totalSteps = h.totalSteps;
    reader.firstStep = h.firstStep;
    reader.lastStep = h.lastStep;
    reader.storageInterval = h.storageInterval;
    reader.timeStep = h.timeStep;
    reader.atomCount = h.atomCount;
    reader.kindCount = h.kindCount;
    reader.valueCount = h.valueCount;
    reader.extraFlag = h.extraFlag;
    reader.kindNames = std::move(h.kindNames);
    reader.moleculesPerKind = std::move(h.moleculesPerKind);
    reader.atomsPerMolecule = std::move(h.atomsPerMolecule);
    reader.bondsPerMolecule = std::move(h.bondsPerMolecule);
    reader.typesPerKind = std::move(h.typesPerKind);
    std::copy(&h.h0[0][0], &h.h0[0][0] + 9, &reader.h0[0][0]);
}

// The cell vectors a, b, c one after another: the matrix column by column.
void CellFromVectors(const float* cell, float m[3][3]);

std::string HexWord(std::uint32_t v);

} // namespace velt::analysis

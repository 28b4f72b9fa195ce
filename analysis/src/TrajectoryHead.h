#pragma once
// The header records of a trajectory as both trajectory readers take them:
// the model library's one walk over the records, with the readers' own
// refusals, so that the readers, the merge and the writer cannot drift
// apart.
#include "FramedInput.h"
#include "VeltDB/TrajectoryWriter.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velt::analysis {

using db::TrajectoryHeader;
using db::TrajectoryKind;

// What a reader takes besides the fixed-count layouts.
struct HeadRules {
    bool changingCount; // the layouts whose atom count changes per frame
    int minCurrentValues; // step values a current-layout frame must carry
};

// Reads the header records; throws FramedInputFault or LayoutFault (see
// ReadChecked) on a fault.
void ReadTrajectoryHead(FramedInput& in, const std::string& path, const HeadRules& rules, TrajectoryHeader& h);

bool ChangingCountLayout(std::int32_t magic);

// One member of every kind, in kind order, moved out of the kinds.
template <class T>
std::vector<T> TakePerKind(std::vector<TrajectoryKind>& kinds, T TrajectoryKind::*member)
{
    std::vector<T> values;
    values.reserve(kinds.size());
    for (TrajectoryKind& kind : kinds)
        values.push_back(std::move(kind.*member));
    return values;
}

// The cell vectors a, b, c one after another: the matrix column by column.
void CellFromVectors(const float* cell, float m[3][3]);

// Sets the fields both readers keep under the same names; call it before
// taking any per-kind table out of h.
template <class Reader>
void TakeCommonHead(TrajectoryHeader& h, Reader& reader)
{
    reader.totalSteps = h.totalSteps;
    reader.firstStep = h.firstStep;
    reader.lastStep = h.lastStep;
    reader.storageInterval = h.interval;
    reader.timeStep = h.timeStep;
    reader.atomCount = h.AtomCount();
    reader.kindCount = static_cast<std::int32_t>(h.kinds.size());
    reader.valueCount = h.stepLayout[0];
    reader.extraFlag = h.stepLayout[1];
    reader.kindNames.clear();
    reader.moleculesPerKind.clear();
    reader.atomsPerMolecule.clear();
    reader.bondsPerMolecule.clear();
    reader.typesPerKind.clear();
    for (const TrajectoryKind& kind : h.kinds) {
        reader.kindNames.push_back(kind.name);
        reader.moleculesPerKind.push_back(kind.molecules);
        reader.atomsPerMolecule.push_back(static_cast<std::int32_t>(kind.masses.size()));
        reader.bondsPerMolecule.push_back(static_cast<std::int32_t>(kind.bond1.size()));
        reader.typesPerKind.push_back(kind.distinctNames);
    }
    CellFromVectors(h.initCell.data(), reader.h0);
}

std::string HexWord(std::uint32_t v);

} // namespace velt::analysis

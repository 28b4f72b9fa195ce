#include "TrajectoryHead.h"

#include "VeltDB/MagicNo.h"

#include <cstdio>

using namespace velt::base;

namespace velt::analysis {

std::string HexWord(std::uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08x", v);
    return buf;
}

void CellFromVectors(const float* cell, float m[3][3])
{
    for (int v = 0; v < 9; ++v)
        m[v % 3][v / 3] = cell[v];
}

bool ChangingCountLayout(std::int32_t magic)
{
    return db::MagicNo::IsSimSp(magic) != 0;
}

void ReadTrajectoryHead(FramedInput& in, const std::string& path, const HeadRules& rules, TrajectoryHeader& h)
{
    // The model library walks the records; the readers refuse the layouts
    // they cannot take as soon as these are known.
    db::TrajectoryHeaderRules refuse;
    refuse.afterMagic = [&rules](const TrajectoryHeader& header) {
        const auto magic = static_cast<std::uint32_t>(header.magic);
        const bool changing = ChangingCountLayout(header.magic);
        if (changing && !rules.changingCount)
            throw LayoutFault {"trajectories with a changing atom count (magic " + HexWord(magic) +
                               ") cannot be analysed."};
        if (!changing && header.magic != db::MagicNo::GetSimMagicNo4Bk())
            throw LayoutFault {"unknown trajectory layout (magic " + HexWord(magic) + ")."};
    };
    refuse.afterCounts = [&rules](const TrajectoryHeader& header) {
        if (!db::IsCurrentTrajectoryLayout(header.magic))
            return;
        const std::int32_t values = header.stepLayout[0];
        if (values < rules.minCurrentValues || values > 1000000)
            throw LayoutFault {"the frames carry " + std::to_string(values) + " step values; at least " +
                               std::to_string(rules.minCurrentValues) + " are needed."};
        if (header.stepLayout[1] < 0)
            throw LayoutFault {"impossible extra-record flag " + std::to_string(header.stepLayout[1]) + "."};
    };
    try {
        db::ReadTrajectoryHeader(in, h, refuse);
    } catch (const db::TrajectoryHeaderError& e) {
        if (e.GetKind() == db::TrajectoryHeaderError::kNotATrajectory)
            throw FramedInputFault {SIM_BAD_RECORD, path + ": " + e.what()};
        throw LayoutFault {e.what()};
    }
}

} // namespace velt::analysis

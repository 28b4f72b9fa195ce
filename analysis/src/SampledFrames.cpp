#include "SampledFrames.h"

namespace velt::analysis {

CurveItems::CurveItems(const SimReader& reader, bool withTypes)
{
    if (withTypes)
        sizes.assign(reader.atomsPerType.begin(), reader.atomsPerType.end());
    for (int k = 0; k < reader.kindCount; ++k)
        if (reader.bondsPerMolecule[std::size_t(k)] != 0) {
            molecular.push_back(k);
            sizes.push_back(reader.moleculesPerKind[std::size_t(k)]);
        }
    offsets.assign(sizes.size() + 1, 0);
    for (std::size_t g = 0; g < sizes.size(); ++g)
        offsets[g + 1] = offsets[g] + std::size_t(sizes[g]);
    if (withTypes) {
        std::vector<std::size_t> next(offsets.begin(), offsets.begin() + reader.typeCount);
        slot.resize(reader.atomType.size());
        for (std::size_t i = 0; i < reader.atomType.size(); ++i)
            slot[i] = next[std::size_t(reader.atomType[i] - 1)]++;
    }
    kindStart.assign(std::size_t(reader.kindCount) + 1, 0);
    for (int k = 0; k < reader.kindCount; ++k)
        kindStart[std::size_t(k) + 1] = kindStart[std::size_t(k)] +
            std::size_t(reader.atomsPerMolecule[std::size_t(k)]) * std::size_t(reader.moleculesPerKind[std::size_t(k)]);
}

void CartesianItems(const SimReader& reader, const CurveItems& items, const float* x, const float* y, const float* z,
                    double divisor, double* out)
{
    double h[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            h[i][j] = reader.h[i][j];
    auto put = [&](double fx, double fy, double fz, double* r) {
        r[0] = (h[0][0] * fx + h[0][1] * fy + h[0][2] * fz) / divisor;
        r[1] = (h[1][0] * fx + h[1][1] * fy + h[1][2] * fz) / divisor;
        r[2] = (h[2][0] * fx + h[2][1] * fy + h[2][2] * fz) / divisor;
    };
    for (std::size_t i = 0; i < items.slot.size(); ++i)
        put(x[i], y[i], z[i], out + 3 * items.slot[i]);
    std::size_t item = items.slot.empty() ? 0 : items.offsets[std::size_t(reader.typeCount)];
    for (int k : items.molecular) {
        const auto uk = std::size_t(k);
        const auto m = std::size_t(reader.atomsPerMolecule[uk]);
        std::size_t atom = items.kindStart[uk];
        for (std::int32_t mol = 0; mol < reader.moleculesPerKind[uk]; ++mol, atom += m) {
            double mean[3];
            MoleculeMean(x, y, z, atom, m, reader.masses[uk].data(), mean);
            put(mean[0], mean[1], mean[2], out + 3 * item++);
        }
    }
}

} // namespace velt::analysis

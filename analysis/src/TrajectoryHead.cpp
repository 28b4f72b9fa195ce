#include "TrajectoryHead.h"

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

bool TrajectoryHead::Current() const
{
    return magic == SimReader::kMagicFixed || magic == SimReader::kMagicChanging;
}

bool TrajectoryHead::ChangingCount() const
{
    return magic == SimReader::kMagicChanging || magic == SimReader::kMagicOldChanging;
}

void ReadTrajectoryHead(FramedInput& in, const std::string& path, const HeadRules& rules, TrajectoryHead& h)
{
    using base::ByteReader;
    // The magic record, or the 20-character title of the oldest layout.
    const std::int32_t first = in.PeekLength("the first record");
    if (first == 20) {
        h.magic = 0;
    } else if (first == 4) {
        h.magic = static_cast<std::uint32_t>(in.Record(4, "the magic record").Int());
        const bool changing = h.ChangingCount();
        if (changing && !rules.changingCount)
            throw LayoutFault {"trajectories with a changing atom count (magic " + HexWord(h.magic) +
                               ") cannot be analysed."};
        if (!changing && h.magic != SimReader::kMagicFixed)
            throw LayoutFault {"unknown trajectory layout (magic " + HexWord(h.magic) + ")."};
    } else {
        throw FramedInputFault {SIM_BAD_RECORD,
                                path + ": not a trajectory (first record length " + std::to_string(first) + ")."};
    }
    const bool current = h.Current();
    h.title = in.Record(current ? 256 : 20, "the title record").Text(current ? 256 : 20, "title");
    in.Record(46, "the 46-character record");
    in.Record(80, "the 80-character record");

    // The step range: N, F, L, I, after a leading word in the 20-byte form.
    const std::int32_t rangeLength = in.PeekLength("the step-range record");
    ByteReader range = in.Record(rangeLength == 16 ? 16 : 20, "the step-range record");
    if (range.Size() == 20)
        range.Skip(4);
    h.totalSteps = range.Int();
    h.firstStep = range.Int();
    h.lastStep = range.Int();
    h.storageInterval = range.Int();

    ByteReader t = in.Record(24, "the time record");
    h.timeStep = t.Float();
    t.Skip(16);
    h.secondTimeValue = t.Float();

    ByteReader c = in.Record(current ? 24 : 8, "the counts record");
    h.atomCount = c.Int();
    h.kindCount = c.Int();
    h.valueCount = h.magic == SimReader::kMagicOldChanging ? 8 : 6;
    if (current) {
        h.valueCount = c.Int();
        h.extraFlag = c.Int();
        h.layoutValue3 = c.Int();
        h.layoutValue4 = c.Int();
        if (h.valueCount < rules.minCurrentValues || h.valueCount > 1000000)
            throw LayoutFault {"the frames carry " + std::to_string(h.valueCount) + " step values; at least " +
                               std::to_string(rules.minCurrentValues) + " are needed."};
        if (h.extraFlag < 0)
            throw LayoutFault {"impossible extra-record flag " + std::to_string(h.extraFlag) + "."};
    }
    if (h.atomCount < 0 || h.kindCount < 0)
        throw LayoutFault {"negative atom or kind count."};

    const auto nk = static_cast<std::size_t>(h.kindCount);
    ByteReader k = in.Record(36 * std::int64_t(h.kindCount), "the kinds record");
    h.kindNames.resize(nk);
    for (auto* v : {&h.moleculesPerKind, &h.atomsPerMolecule, &h.bondsPerMolecule, &h.typesPerKind})
        v->resize(nk);
    for (auto& name : h.kindNames)
        name = k.Text(16, "kind name");
    k.Skip(4 * std::int64_t(h.kindCount));
    k.Ints(h.moleculesPerKind.data(), nk, "molecules per kind");
    k.Ints(h.atomsPerMolecule.data(), nk, "atoms per molecule");
    k.Ints(h.bondsPerMolecule.data(), nk, "bonds per molecule");
    k.Ints(h.typesPerKind.data(), nk, "types per kind");
    std::int64_t positions = 0, bonds = 0, atoms = 0;
    for (std::size_t i = 0; i < nk; ++i) {
        if (h.moleculesPerKind[i] < 0 || h.atomsPerMolecule[i] < 0 || h.bondsPerMolecule[i] < 0 ||
            h.typesPerKind[i] < 0 || h.typesPerKind[i] > h.atomsPerMolecule[i] ||
            (h.bondsPerMolecule[i] > 0 && h.atomsPerMolecule[i] < 1))
            throw LayoutFault {"impossible counts of kind " + std::to_string(i + 1) + "."};
        positions += h.atomsPerMolecule[i];
        bonds += h.bondsPerMolecule[i];
        atoms += std::int64_t(h.moleculesPerKind[i]) * h.atomsPerMolecule[i];
    }
    if (atoms != h.atomCount)
        throw LayoutFault {"the kinds hold " + std::to_string(atoms) + " atoms, the header says " +
                           std::to_string(h.atomCount) + "."};

    // The record's length is checked before anything is sized by the counts.
    ByteReader p = in.Record(16 * positions, "the atom record");
    for (auto* v : {&h.typeIds, &h.bondFirst, &h.bondSecond})
        v->assign(nk, {});
    for (auto* v : {&h.masses, &h.secondValues})
        v->assign(nk, {});
    h.atomNames.assign(nk, {});
    h.bondTypes.assign(nk, {});
    for (std::size_t i = 0; i < nk; ++i) {
        h.typeIds[i].resize(static_cast<std::size_t>(h.atomsPerMolecule[i]));
        p.Ints(h.typeIds[i].data(), h.typeIds[i].size(), "type ids");
    }
    for (std::size_t i = 0; i < nk; ++i)
        for (std::int32_t l = 0; l < h.atomsPerMolecule[i]; ++l)
            h.atomNames[i].emplace_back(p.Raw(4, "atom name"));
    for (auto* values : {&h.masses, &h.secondValues})
        for (std::size_t i = 0; i < nk; ++i) {
            (*values)[i].resize(static_cast<std::size_t>(h.atomsPerMolecule[i]));
            p.Floats((*values)[i].data(), (*values)[i].size(), "masses and second values");
        }

    if (bonds > 0) {
        ByteReader b = in.Record(12 * bonds, "the bond record");
        for (auto* side : {&h.bondFirst, &h.bondSecond})
            for (std::size_t i = 0; i < nk; ++i) {
                (*side)[i].resize(static_cast<std::size_t>(h.bondsPerMolecule[i]));
                b.Ints((*side)[i].data(), (*side)[i].size(), "bond atoms");
            }
        for (std::size_t i = 0; i < nk; ++i)
            for (std::int32_t j = 0; j < h.bondsPerMolecule[i]; ++j)
                h.bondTypes[i].push_back(b.Text(4, "bond type"));
    }

    const auto n = static_cast<std::size_t>(h.atomCount);
    ByteReader a = in.Record(12 * std::int64_t(h.atomCount), "the starting coordinates");
    for (auto* v : {&h.startX, &h.startY, &h.startZ}) {
        v->resize(n);
        a.Floats(v->data(), n, "starting coordinates");
    }
    float cell[9];
    in.Record(36, "the starting cell").Floats(cell, 9, "cell");
    CellFromVectors(cell, h.h0);
}

} // namespace velt::analysis

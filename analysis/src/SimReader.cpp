#include "analysis/SimReader.h"

#include "FramedInput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace velt::analysis {

namespace {

std::string Hex(std::uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08x", v);
    return buf;
}

// A 4-byte atom name: from the first NUL on every byte becomes a blank.
std::string AtomName(const unsigned char* p)
{
    std::string name(reinterpret_cast<const char*>(p), 4);
    const std::size_t nul = name.find('\0');
    if (nul != std::string::npos)
        std::fill(name.begin() + static_cast<std::ptrdiff_t>(nul), name.end(), ' ');
    return name;
}

int CountStoredFrames(std::int64_t total, std::int64_t first, std::int64_t last, std::int64_t interval)
{
    // Steps 1..total with first <= i <= last and (i - first) divisible by
    // the interval.
    const std::int64_t lo = std::max<std::int64_t>(first, 1);
    const std::int64_t hi = std::min(last, total);
    if (interval <= 0 || hi < lo)
        return 0;
    // The first step of the grid at or after lo.
    std::int64_t start = first;
    if (start < lo)
        start += ((lo - start + interval - 1) / interval) * interval;
    if (start > hi)
        return 0;
    const std::int64_t n = (hi - start) / interval + 1;
    return n > INT32_MAX ? INT32_MAX : static_cast<int>(n);
}

} // namespace

SimReader::SimReader(const char* p) : path(p ? p : ""), in(std::make_unique<FramedInput>())
{
    in->Open(path);
}

SimReader::~SimReader() = default;

void SimReader::Close()
{
    in->Close();
}

int SimReader::Fail(int code, std::string message)
{
    error = std::move(message);
    return code;
}

int SimReader::ReadHeader()
{
    if (!in->IsOpen())
        return Fail(SIM_READ_FAILED, path + ": the trajectory cannot be opened.");
    const int result = ReadChecked(path, "", path + ": not enough memory for the trajectory.", error, [this] {
        ReadHeaderRecords();
        BuildTypes();
    });
    if (result != SIM_OK)
        return result;
    headerRead = true;
    return SIM_OK;
}

void SimReader::ReadHeaderRecords()
{
    using base::ByteReader;
    // The magic record, or the 20-character title of the oldest layout.
    const std::int32_t first = in->PeekLength("the first record");
    if (first == 20) {
        magic = 0;
        in->Record(20, "the title record");
    } else if (first == 4) {
        magic = in->Record(4, "the magic record").Int();
        const auto m = static_cast<std::uint32_t>(magic);
        if (m == kMagicChanging || m == kMagicOldChanging)
            throw LayoutFault {"trajectories with a changing atom count (magic " + Hex(m) + ") cannot be analysed."};
        if (m != kMagicFixed)
            throw LayoutFault {"unknown trajectory layout (magic " + Hex(m) + ")."};
        in->Record(256, "the title record");
    } else {
        throw FramedInputFault {SIM_BAD_RECORD,
                                path + ": not a trajectory (first record length " + std::to_string(first) + ")."};
    }
    in->Record(46, "the 46-character record");
    in->Record(80, "the 80-character record");

    // The step range: N, F, L, I, after a leading word in the 20-byte form.
    const std::int32_t rangeLength = in->PeekLength("the step-range record");
    ByteReader range = in->Record(rangeLength == 16 ? 16 : 20, "the step-range record");
    if (range.Size() == 20)
        range.Skip(4);
    totalSteps = range.Int();
    firstStep = range.Int();
    lastStep = range.Int();
    storageInterval = range.Int();
    if (storageInterval < 1)
        throw LayoutFault {"the storage interval is " + std::to_string(storageInterval) + "."};
    storedFrames = CountStoredFrames(totalSteps, firstStep, lastStep, storageInterval);

    ByteReader t = in->Record(24, "the time record");
    timeStep = t.Float();
    t.Skip(16);
    secondTimeValue = t.Float();

    const bool fixed = magic != 0;
    ByteReader c = in->Record(fixed ? 24 : 8, "the counts record");
    atomCount = c.Int();
    kindCount = c.Int();
    if (fixed) {
        valueCount = c.Int();
        extraFlag = c.Int();
        layoutValue3 = c.Int();
        layoutValue4 = c.Int();
    }
    if (atomCount < 0 || kindCount < 0)
        throw LayoutFault {"negative atom or kind count."};
    if (valueCount < 6 || valueCount > 1000000)
        throw LayoutFault {"impossible step-value count " + std::to_string(valueCount) + "."};
    if (extraFlag < 0)
        throw LayoutFault {"impossible extra-record flag " + std::to_string(extraFlag) + "."};

    const auto nk = static_cast<std::size_t>(kindCount);
    ByteReader k = in->Record(36 * std::int64_t(kindCount), "the kinds record");
    kindNames.resize(nk);
    moleculesPerKind.resize(nk);
    atomsPerMolecule.resize(nk);
    bondsPerMolecule.resize(nk);
    typesPerKind.resize(nk);
    for (auto& name : kindNames)
        name = k.Text(16, "kind name");
    k.Skip(4 * std::int64_t(kindCount));
    k.Ints(moleculesPerKind.data(), nk, "molecules per kind");
    k.Ints(atomsPerMolecule.data(), nk, "atoms per molecule");
    k.Ints(bondsPerMolecule.data(), nk, "bonds per molecule");
    k.Ints(typesPerKind.data(), nk, "types per kind");
    std::int64_t positions = 0, bonds = 0, atoms = 0;
    for (std::size_t i = 0; i < nk; ++i) {
        if (moleculesPerKind[i] < 0 || atomsPerMolecule[i] < 0 || bondsPerMolecule[i] < 0 || typesPerKind[i] < 0 ||
            typesPerKind[i] > atomsPerMolecule[i] || (bondsPerMolecule[i] > 0 && atomsPerMolecule[i] < 1))
            throw LayoutFault {"impossible counts of kind " + std::to_string(i + 1) + "."};
        positions += atomsPerMolecule[i];
        bonds += bondsPerMolecule[i];
        atoms += std::int64_t(moleculesPerKind[i]) * atomsPerMolecule[i];
    }
    if (atoms != atomCount)
        throw LayoutFault {"the kinds hold " + std::to_string(atoms) + " atoms, the header says " +
                           std::to_string(atomCount) + "."};

    // The record's length is checked before anything is sized by the counts.
    ByteReader p = in->Record(16 * positions, "the atom record");
    typeId.resize(nk);
    atomNames.resize(nk);
    masses.resize(nk);
    secondValues.resize(nk);
    for (std::size_t i = 0; i < nk; ++i) {
        const auto m = static_cast<std::size_t>(atomsPerMolecule[i]);
        typeId[i].resize(m);
        atomNames[i].resize(m);
        masses[i].resize(m);
        secondValues[i].resize(m);
    }
    for (auto& ids : typeId) {
        std::vector<std::int32_t> raw(ids.size());
        p.Ints(raw.data(), raw.size(), "type ids");
        std::copy(raw.begin(), raw.end(), ids.begin());
    }
    for (auto& names : atomNames)
        for (auto& n : names)
            n = AtomName(reinterpret_cast<const unsigned char*>(p.Raw(4, "atom name").data()));
    for (auto& m : masses)
        p.Floats(m.data(), m.size(), "masses");
    for (auto& m : secondValues)
        p.Floats(m.data(), m.size(), "second values");

    // Distinct names per kind and the species list.
    distinctNames.assign(nk, {});
    species.clear();
    for (std::size_t i = 0; i < nk; ++i) {
        for (const auto& n : atomNames[i])
            if (std::find(distinctNames[i].begin(), distinctNames[i].end(), n) == distinctNames[i].end())
                distinctNames[i].push_back(n);
        if (bondsPerMolecule[i] != 0)
            species.push_back({kindNames[i], 'm', static_cast<int>(i)});
        else
            for (const auto& n : distinctNames[i])
                species.push_back({n, 'a', static_cast<int>(i)});
    }

    bondFirst.assign(nk, {});
    bondSecond.assign(nk, {});
    bondTypes.assign(nk, {});
    if (bonds > 0) {
        ByteReader b = in->Record(12 * bonds, "the bond record");
        for (auto* side : {&bondFirst, &bondSecond})
            for (std::size_t i = 0; i < nk; ++i) {
                (*side)[i].resize(static_cast<std::size_t>(bondsPerMolecule[i]));
                b.Ints((*side)[i].data(), (*side)[i].size(), "bond atoms");
            }
        for (std::size_t i = 0; i < nk; ++i)
            for (std::int32_t j = 0; j < bondsPerMolecule[i]; ++j)
                bondTypes[i].push_back(b.Text(4, "bond type"));
    }

    const auto n = static_cast<std::size_t>(atomCount);
    ByteReader a = in->Record(12 * std::int64_t(atomCount), "the starting coordinates");
    headerX.resize(n);
    headerY.resize(n);
    headerZ.resize(n);
    a.Floats(headerX.data(), n, "x");
    a.Floats(headerY.data(), n, "y");
    a.Floats(headerZ.data(), n, "z");

    // The cell vectors a, b, c one after another: the matrix column by column.
    float cell[9];
    in->Record(36, "the starting cell").Floats(cell, 9, "cell");
    for (int v = 0; v < 9; ++v)
        h0[v % 3][v / 3] = cell[v];

    headerSize = in->Position();
    const std::int64_t frames = (in->Length() - headerSize) / FrameBytes();
    framesAvailable = static_cast<int>(std::min<std::int64_t>(frames, storedFrames));

    for (auto* v : {&fx, &fy, &fz, &vx, &vy, &vz, &energyTerm, &cx, &cy, &cz, &speed, &atomTemperature, &atomEnergy})
        v->assign(n + 1, 0.0f);
}

std::int64_t SimReader::FrameBytes() const
{
    const std::int64_t n = atomCount;
    return (4 * std::int64_t(valueCount) + 8) + (extraFlag > 0 ? 4 * kExtraValues + 8 : 0) + (36 + 8) +
        2 * (12 * n + 8) + (4 * n + 8);
}

void SimReader::BuildTypes()
{
    const auto nk = static_cast<std::size_t>(kindCount);
    for (auto& ids : typeId)
        std::fill(ids.begin(), ids.end(), -1);
    typeCount = 0;
    molecularKinds = 0;
    auto first2 = [](const std::string& a, const std::string& b) { return a.compare(0, 2, b, 0, 2) == 0; };
    for (std::size_t k = 0; k < nk; ++k) {
        const bool molecular = bondsPerMolecule[k] != 0;
        if (molecular)
            ++molecularKinds;
        for (std::size_t l = 0; l < typeId[k].size(); ++l) {
            if (typeId[k][l] != -1)
                continue;
            const int id = ++typeCount;
            typeId[k][l] = id;
            for (std::size_t l2 = l + 1; l2 < typeId[k].size(); ++l2)
                if (first2(atomNames[k][l2], atomNames[k][l]))
                    typeId[k][l2] = id;
            // Atoms of kinds without bonds are typed by element across kinds.
            if (!molecular)
                for (std::size_t k2 = k + 1; k2 < nk; ++k2)
                    if (bondsPerMolecule[k2] == 0)
                        for (std::size_t l2 = 0; l2 < typeId[k2].size(); ++l2)
                            if (first2(atomNames[k2][l2], atomNames[k][l]))
                                typeId[k2][l2] = id;
        }
    }
    const auto na = static_cast<std::size_t>(typeCount);
    atomsPerType.assign(na, 0);
    typeKind.assign(na, 0);
    typeNames.assign(na, std::string());
    for (std::size_t k = 0; k < nk; ++k)
        for (std::size_t l = 0; l < typeId[k].size(); ++l) {
            const auto t = static_cast<std::size_t>(typeId[k][l] - 1);
            atomsPerType[t] += moleculesPerKind[k];
            typeKind[t] = bondsPerMolecule[k] >= 1 ? static_cast<int>(k) + 1 : 0;
            typeNames[t] = atomNames[k][l].substr(0, 2) + "  ";
        }
    pairCount = typeCount * (typeCount + 1) / 2;
    pairNames.clear();
    pairKinds.clear();
    for (int i = 0; i < typeCount; ++i)
        for (int j = i; j < typeCount; ++j) {
            pairNames.push_back(typeNames[std::size_t(i)] + typeNames[std::size_t(j)]);
            pairKinds.push_back({typeKind[std::size_t(i)], typeKind[std::size_t(j)]});
        }

    atomType.clear();
    atomMass.clear();
    atomType.reserve(static_cast<std::size_t>(atomCount));
    atomMass.reserve(static_cast<std::size_t>(atomCount));
    for (std::size_t k = 0; k < nk; ++k)
        for (std::int32_t m = 0; m < moleculesPerKind[k]; ++m)
            for (std::size_t l = 0; l < typeId[k].size(); ++l) {
                atomType.push_back(typeId[k][l]);
                atomMass.push_back(masses[k][l]);
            }
}

int SimReader::ReadStep()
{
    if (!headerRead)
        return Fail(SIM_READ_FAILED, path + ": the header has not been read.");
    if (framesRead >= framesAvailable)
        return Fail(SIM_NO_MORE_FRAMES,
                    path + ": the trajectory holds " + std::to_string(framesAvailable) + " frames; frame " +
                        std::to_string(framesRead + 1) + " is not in it.");
    const std::size_t n = static_cast<std::size_t>(atomCount);
    try {
        in->Record(4 * std::int64_t(valueCount), "the step values")
            .Floats(stepValues.data(), std::min<std::size_t>(std::size_t(valueCount), kMaxStepValues), "step values");
        if (extraFlag > 0)
            in->Record(4 * kExtraValues, "the extra values").Floats(extraValues.data(), kExtraValues, "extra values");
        float cell[9];
        in->Record(36, "the cell").Floats(cell, 9, "cell");
        for (int i = 0; i < 9; ++i)
            h[i % 3][i / 3] = cell[i];
        base::ByteReader r = in->Record(12 * std::int64_t(n), "the coordinates");
        r.Floats(fx.data(), n, "x");
        r.Floats(fy.data(), n, "y");
        r.Floats(fz.data(), n, "z");
        r = in->Record(12 * std::int64_t(n), "the velocities");
        r.Floats(vx.data(), n, "vx");
        r.Floats(vy.data(), n, "vy");
        r.Floats(vz.data(), n, "vz");
        in->Record(4 * std::int64_t(n), "the per-atom energies").Floats(energyTerm.data(), n, "energies");
    } catch (const FramedInputFault& f) {
        return Fail(f.code, f.message + " (frame " + std::to_string(framesRead + 1) + ")");
    } catch (const base::ByteReadError& e) {
        return Fail(SIM_BAD_RECORD, std::string(e.what()) + " (frame " + std::to_string(framesRead + 1) + ")");
    }
    ++framesRead;
    DeriveFrame();
    return SIM_OK;
}

void SimReader::DeriveFrame()
{
    const std::size_t n = static_cast<std::size_t>(atomCount);
    if (n == 0)
        return;
    float fh[3][3];
    std::memcpy(fh, h, sizeof fh);
    const float dt2 = timeStep * timeStep;
    for (std::size_t i = 0; i < n; ++i) {
        const float x = fh[0][0] * vx[i] + fh[0][1] * vy[i] + fh[0][2] * vz[i];
        const float y = fh[1][0] * vx[i] + fh[1][1] * vy[i] + fh[1][2] * vz[i];
        const float z = fh[2][0] * vx[i] + fh[2][1] * vy[i] + fh[2][2] * vz[i];
        cx[i] = x;
        cy[i] = y;
        cz[i] = z;
        const float v2 = x * x + y * y + z * z;
        speed[i] = std::sqrt(v2);
        const float m = atomMass[i];
        // A time step of 0 has no kinetic meaning: the terms stay 0.
        atomTemperature[i] = dt2 > 0.0f ? (m / 6.0221367e23f) * v2 / (dt2 * 3.0f * 1.380658e-30f) : 0.0f;
        atomEnergy[i] = (dt2 > 0.0f ? ((m * 0.5f) / 6.0221367e23f) * v2 / dt2 : 0.0f) + energyTerm[i];
        if (i == 0) {
            speedMax = speedMin = speed[i];
            temperatureMax = temperatureMin = atomTemperature[i];
            energyMax = energyMin = atomEnergy[i];
            termMax = termMin = energyTerm[i];
            continue;
        }
        auto widen = [](float value, float& hi, float& lo) {
            if (value > hi)
                hi = value;
            else if (value < lo)
                lo = value;
        };
        widen(speed[i], speedMax, speedMin);
        widen(atomTemperature[i], temperatureMax, temperatureMin);
        widen(atomEnergy[i], energyMax, energyMin);
        widen(energyTerm[i], termMax, termMin);
    }
}

} // namespace velt::analysis

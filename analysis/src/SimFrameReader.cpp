#include "analysis/SimFrameReader.h"

#include "analysis/SimReader.h"

#include "FramedInput.h"

#include <cstdio>
#include <new>

namespace velt::analysis {

namespace {

std::string Hex(std::uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08x", v);
    return buf;
}

void ToMatrix(const float* cell, float m[3][3])
{
    // The cell vectors a, b, c one after another: the matrix column by column.
    for (int v = 0; v < 9; ++v)
        m[v % 3][v / 3] = cell[v];
}

} // namespace

SimFrameReader::SimFrameReader(std::string p) : path(std::move(p)), in_(std::make_unique<FramedInput>())
{
    in_->Open(path);
}

SimFrameReader::~SimFrameReader() = default;

void SimFrameReader::Close()
{
    in_->Close();
}

int SimFrameReader::Fail(int code, std::string message)
{
    error_ = std::move(message);
    return code;
}

int SimFrameReader::ReadHeader()
{
    if (!in_->IsOpen())
        return Fail(SIM_READ_FAILED, path + ": the trajectory cannot be opened.");
    const int result = ReadChecked(path, "", path + ": not enough memory for the trajectory.", error_,
                                   [this] { ReadHeaderRecords(); });
    if (result != SIM_OK)
        return result;
    headerRead_ = true;
    return SIM_OK;
}

void SimFrameReader::ReadHeaderRecords()
{
    using base::ByteReader;
    const std::int32_t first = in_->PeekLength("the first record");
    if (first == 20) {
        magic = 0;
    } else if (first == 4) {
        magic = static_cast<std::uint32_t>(in_->Record(4, "the magic record").Int());
        if (magic != SimReader::kMagicFixed && magic != SimReader::kMagicChanging &&
            magic != SimReader::kMagicOldChanging)
            throw LayoutFault {"unknown trajectory layout (magic " + Hex(magic) + ")."};
    } else {
        throw FramedInputFault {SIM_BAD_RECORD,
                                path + ": not a trajectory (first record length " + std::to_string(first) + ")."};
    }
    const bool current = magic == SimReader::kMagicFixed || magic == SimReader::kMagicChanging;
    changingCount = magic == SimReader::kMagicChanging || magic == SimReader::kMagicOldChanging;
    title = in_->Record(current ? 256 : 20, "the title record").Text(current ? 256 : 20, "title");
    in_->Record(46, "the 46-character record");
    in_->Record(80, "the 80-character record");

    // The step range: N, F, L, I, after a leading word in the 20-byte form.
    const std::int32_t rangeLength = in_->PeekLength("the step-range record");
    ByteReader range = in_->Record(rangeLength == 16 ? 16 : 20, "the step-range record");
    if (range.Size() == 20)
        range.Skip(4);
    totalSteps = range.Int();
    firstStep = range.Int();
    lastStep = range.Int();
    storageInterval = range.Int();

    ByteReader t = in_->Record(24, "the time record");
    timeStep = t.Float();

    ByteReader c = in_->Record(current ? 24 : 8, "the counts record");
    atomCount = c.Int();
    kindCount = c.Int();
    valueCount = magic == SimReader::kMagicOldChanging ? 8 : 6;
    extraFlag = 0;
    if (current) {
        valueCount = c.Int();
        extraFlag = c.Int();
        // A current frame's first record holds 21 values the analyses use.
        if (valueCount < 21 || valueCount > 1000000)
            throw LayoutFault {"the frames carry " + std::to_string(valueCount) +
                               " step values; a current trajectory has at least 21."};
        if (extraFlag < 0)
            throw LayoutFault {"impossible extra-record flag " + std::to_string(extraFlag) + "."};
    }
    if (atomCount < 0 || kindCount < 0)
        throw LayoutFault {"negative atom or kind count."};

    const auto nk = static_cast<std::size_t>(kindCount);
    ByteReader k = in_->Record(36 * std::int64_t(kindCount), "the kinds record");
    kindNames.resize(nk);
    for (auto* v : {&moleculesPerKind, &atomsPerMolecule, &bondsPerMolecule, &typesPerKind})
        v->resize(nk);
    for (auto& name : kindNames)
        name = k.Text(16, "kind name");
    k.Skip(4 * std::int64_t(kindCount));
    k.Ints(moleculesPerKind.data(), nk, "molecules per kind");
    k.Ints(atomsPerMolecule.data(), nk, "atoms per molecule");
    k.Ints(bondsPerMolecule.data(), nk, "bonds per molecule");
    k.Ints(typesPerKind.data(), nk, "types per kind");
    std::int64_t positions = 0, bonds = 0, atoms = 0;
    for (std::size_t i = 0; i < nk; ++i) {
        if (moleculesPerKind[i] < 0 || atomsPerMolecule[i] < 0 || bondsPerMolecule[i] < 0)
            throw LayoutFault {"impossible counts of kind " + std::to_string(i + 1) + "."};
        positions += atomsPerMolecule[i];
        bonds += bondsPerMolecule[i];
        atoms += std::int64_t(moleculesPerKind[i]) * atomsPerMolecule[i];
    }
    if (atoms != atomCount)
        throw LayoutFault {"the kinds hold " + std::to_string(atoms) + " atoms, the header says " +
                           std::to_string(atomCount) + "."};

    ByteReader p = in_->Record(16 * positions, "the atom record");
    typeIds.assign(nk, {});
    atomNames.assign(nk, {});
    for (std::size_t i = 0; i < nk; ++i) {
        typeIds[i].resize(static_cast<std::size_t>(atomsPerMolecule[i]));
        p.Ints(typeIds[i].data(), typeIds[i].size(), "type ids");
    }
    for (std::size_t i = 0; i < nk; ++i)
        for (std::int32_t l = 0; l < atomsPerMolecule[i]; ++l)
            atomNames[i].push_back(p.Text(4, "atom name"));
    if (bonds > 0)
        in_->Record(12 * bonds, "the bond record");
    in_->Record(12 * std::int64_t(atomCount), "the starting coordinates");
    float cell[9];
    in_->Record(36, "the starting cell").Floats(cell, 9, "cell");
    ToMatrix(cell, h0);
    frameAtoms = atomCount;
    frameMolecules = moleculesPerKind;
}

int SimFrameReader::ReadFrame()
{
    if (!headerRead_)
        return Fail(SIM_READ_FAILED, path + ": the header has not been read.");
    const std::string frame = std::to_string(framesRead + 1);
    const int result =
        ReadChecked(path, " (frame " + frame + ")", path + ": not enough memory for frame " + frame + ".", error_,
                    [this] { ReadFrameRecords(); });
    if (result != SIM_OK)
        return result;
    ++framesRead;
    return SIM_OK;
}

void SimFrameReader::ReadFrameRecords()
{
    using base::ByteReader;
    // Whole records at once; a failed frame leaves no half-read values
    // behind because the caller stops at the first fault.
    if (in_->Length() - in_->Position() < 4)
        throw FramedInputFault {SIM_NO_MORE_FRAMES,
                                path + ": the trajectory holds " + std::to_string(framesRead) + " frames."};
    ByteReader v = in_->Record(4 * std::int64_t(valueCount), "the step values");
    stepValues.fill(0.0f);
    v.Floats(stepValues.data(), std::min<std::size_t>(std::size_t(valueCount), stepValues.size()), "step values");
    if (extraFlag == 6)
        in_->Record(24, "the extra values").Floats(extraValues.data(), 6, "extra values");
    float cell[9];
    in_->Record(36, "the cell").Floats(cell, 9, "cell");
    ToMatrix(cell, h);

    std::int32_t n = atomCount;
    if (changingCount) {
        n = in_->Record(4, "the frame's atom count").Int();
        ByteReader m = in_->Record(4 * std::int64_t(kindCount), "the frame's molecules per kind");
        std::vector<std::int32_t> molecules(static_cast<std::size_t>(kindCount));
        m.Ints(molecules.data(), molecules.size(), "molecules per kind");
        std::int64_t atoms = 0;
        for (std::size_t k = 0; k < molecules.size(); ++k) {
            if (molecules[k] < 0)
                throw LayoutFault {"a negative molecule count."};
            atoms += std::int64_t(molecules[k]) * atomsPerMolecule[k];
        }
        if (n < 0 || atoms != n)
            throw LayoutFault {"the frame's kinds hold " + std::to_string(atoms) + " atoms, its count says " +
                               std::to_string(n) + "."};
        frameMolecules = std::move(molecules);
    }
    const auto un = static_cast<std::size_t>(n);
    ByteReader r = in_->Record(12 * std::int64_t(n), "the coordinates");
    fx.resize(un);
    fy.resize(un);
    fz.resize(un);
    r.Floats(fx.data(), un, "x");
    r.Floats(fy.data(), un, "y");
    r.Floats(fz.data(), un, "z");
    in_->Record(12 * std::int64_t(n), "the velocities");
    in_->Record(4 * std::int64_t(n), "the per-atom energies");
    frameAtoms = n;
}

int SimFrameReader::SkipFrames(int n)
{
    for (int i = 0; i < n; ++i)
        if (const int rc = ReadFrame())
            return rc;
    return SIM_OK;
}

} // namespace velt::analysis

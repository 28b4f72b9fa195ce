// Stepping through a trajectory and turning the current step into the
// molecular-crystal snapshot.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "SimFileReader.h"
#include "VeltBS/FsException.h"
#include "VeltDB/DbBondV.h"
#include "VeltDB/KesDbSim.h"
#include "VeltDB/SimDbAtomV.h"
#include "VeltDB/SimDbMolecule.h"
#include "VeltDB/TblAtom.h"

using namespace velt::base;

namespace velt::db {

namespace {

// Mass unit in g over three times Boltzmann's constant in g·Å²/fs²/K.
constexpr double kMassUnit = 1.660540186674939e-24;
constexpr double kThreeBoltzmann = 4.141974e-30;
// Half of kMassUnit, so mass · v² times this is the kinetic energy ½mv² in g·Å²/fs².
constexpr double kHalfMassUnit = 8.302700933374695e-25;
// One g·Å²/fs² is 1e-3 kg · 1e-20 m² / 1e-30 s², which makes 1e7 J.
constexpr double kStepToJoule = 1e7;

} // namespace

void KesDbSim::SetReadHelpers(int mode)
{
    SimFileReader::SetReadHelpers(mode);
}

// Steps count from 1; anything below 1 restores the initial configuration from memory without
// touching the file. A step past the stored ones, or a call with no header read, leaves all
// members as they were. For a stored step the cell and counts are read first, because the sizes of
// the per-atom records depend on curAtoms.
void KesDbSim::ReadStep(CFile64* file, int step)
{
    if (headerSize == 0 || step > storedSteps)
        return;
    if (step < 1) {
        // The counts must be put back before n is worked out from curAtoms below.
        if (spFlag) {
            curAtoms = atomCount;
            curMoleculeCount = moleculeCount;
        }
        std::memcpy(curH, orgH, sizeof curH);
        // The smallest array bounds the copy, so none is overrun. A negative curAtoms is raised to
        // 0 first, since the cast to size_t would turn it into a huge number.
        const std::size_t n =
            std::min({static_cast<std::size_t>(std::max(curAtoms, 0)), x.size(), y.size(), z.size(), vx.size(),
                      vy.size(), vz.size(), energy.size(), initX.size(), initY.size(), initZ.size()});
        std::copy_n(initX.begin(), n, x.begin());
        std::copy_n(initY.begin(), n, y.begin());
        std::copy_n(initZ.begin(), n, z.begin());
        // The initial configuration gets positions only, so velocities and energies of an earlier
        // step must not linger.
        for (auto* v : {&vx, &vy, &vz, &energy})
            std::fill_n(v->begin(), n, 0.0f);
        if (curAtoms != 0)
            speedMin = speedMax = temperatureMin = temperatureMax = energyMin = energyMax = potentialMin =
                potentialMax = 0.0;
        currentStep = 0;
        RebuildKindMaps();
        return;
    }
    // The offset table may be shorter than storedSteps; it is indexed with step - 1 below.
    if (static_cast<std::size_t>(step) > m_stepOffset.size())
        return;

    try {
        SimFileReader in(file);
        // Lands on the leading length word of the Cell record, the same record r is set to next,
        // so file position and r advance together from here on.
        in.SeekTo(m_stepOffset[static_cast<std::size_t>(step - 1)] + FrameBytesBefore(m_frame, FrameRecordKind::Cell, 0));
        auto r = std::find_if(m_frame.begin(), m_frame.end(),
                              [](const FrameRecord& f) { return f.kind == FrameRecordKind::Cell; });
        // The cell, and the counts of a step whose atom count changes.
        for (; r != m_frame.end() && r->perAtomBytes == 0 && r->kind != FrameRecordKind::Further; ++r) {
            if (r->kind == FrameRecordKind::Cell) {
                // This loop handles only records with no per-atom part, so a count of 0 gives the
                // full size.
                in.BeginRecord(r->Bytes(0));
                float cell[9];
                in.ReadFloats(cell, 9);
                in.EndRecord();
                // The record holds the cell vectors one after another; they
                // are the H-matrix's columns.
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        curH[j][i] = cell[i * 3 + j];
            } else if (r->kind == FrameRecordKind::AtomCount) {
                // Reads the molecule counts' record as well.
                ReadStepCounts(in);
            }
        }
        // Tested after the loop, once the step's own counts can have been read.
        if (curAtoms < 1)
            throw FsException(FsException::endOfData, "stored step " + std::to_string(step) + " holds no atoms.");
        RebuildKindMaps();
        const auto n = static_cast<std::size_t>(curAtoms);
        // The arrays are not grown here, and n floats are written straight into them.
        if (n > x.size())
            throw FsException(FsException::endOfData,
                              "stored step " + std::to_string(step) + " holds " + std::to_string(n) +
                                  " atoms, more than the file had when opened.");
        // The per-atom records follow one another; their arrays are read
        // into place together, and with them each record's leading length,
        // which is checked after the read (a step is read with a few calls,
        // not one for each record).
        std::int64_t positions = 0, velocities = 0, energies = 0;
        // One length word a record, as read (big-endian ints swapped in place).
        std::vector<float> lengthWords(m_frame.size());
        // Entry i belongs to lengthWords[i]. That vector is sized up front and never resized,
        // because the read list holds pointers into it.
        std::vector<std::int64_t> expected;
        std::vector<SimFileReader::FloatArray> arrays;
        std::int64_t at = in.Position();
        for (; r != m_frame.end() && r->kind != FrameRecordKind::Further; ++r) {
            // The payload size without the two 4-byte length words. Subtracting on the file-length
            // side of the test below keeps a huge size from overflowing a sum.
            const std::int64_t bytes = r->Bytes(curAtoms);
            // The whole record, both length words included, lies in the file.
            if (bytes < 0 || bytes > in.Length() - at - 8)
                throw SimReadFailure {};
            arrays.push_back({at, &lengthWords[expected.size()], 1});
            expected.push_back(bytes);
            // The data starts 4 bytes in, behind the leading length word. A coordinate record at
            // 1000 with 10 atoms has x at 1004, y at 1044 and z at 1084, and the next record
            // starts at 1128.
            if (r->kind == FrameRecordKind::Coordinates)
                positions = at + 4;
            else if (r->kind == FrameRecordKind::Velocities)
                velocities = at + 4;
            else
                energies = at + 4;
            at += bytes + 8;
        }
        // Bytes in one component's block. The cast comes before the product is formed, as 4 times
        // an int count could exceed 32 bits.
        const std::int64_t b = 4 * std::int64_t(curAtoms);
        arrays.insert(arrays.end(), {
                                        {positions, x.data(), n},
                                        {positions + b, y.data(), n},
                                        {positions + 2 * b, z.data(), n},
                                        {energies, energy.data(), n},
                                        {velocities, vx.data(), n},
                                        {velocities + b, vy.data(), n},
                                        {velocities + 2 * b, vz.data(), n},
                                    });
        in.ReadFloatArrays(arrays.data(), arrays.size());
        // The length words came in through the float read, so their bit patterns are turned back
        // into integers rather than converted by value.
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (std::bit_cast<std::int32_t>(lengthWords[i]) != expected[i])
                throw FsException(FsException::badRecordLength,
                                  "stored step " + std::to_string(step) + " holds a record of " +
                                      std::to_string(std::bit_cast<std::int32_t>(lengthWords[i])) + " bytes where " +
                                      std::to_string(expected[i]) + " belong.");
        // Set only after every length has matched, so a failed read never reports the new step as
        // current.
        currentStep = step;
    } catch (const SimReadFailure&) {
        throw FsException(FsException::endOfData, "the file ends inside stored step " + std::to_string(step) + ".");
    } catch (FsException& e) {
        // A record of the wrong length found on the way.
        if (e.detail.empty())
            e.detail = "stored step " + std::to_string(step) + " holds a record of the wrong length.";
        // Rethrows the same object, caught by reference, so the detail filled in above reaches the
        // caller.
        throw;
    }
}

// UpdateMcr relies on this before it indexes anything. It only reads: the outer arrays must cover
// kindCount, the inner ones each kind's atoms and bonds, and the per-atom arrays the total number
// of atoms.
bool KesDbSim::SnapshotMembersConsistent() const
{
    // The members may have been filled from a live block: never index past
    // what they hold.
    if (kindCount < 0)
        return false;
    const auto nk = static_cast<std::size_t>(kindCount);
    for (std::size_t size : {kindName.size(), curMoleculeCount.size(), atomsPerMolecule.size(), bondsPerMolecule.size(),
                             atomName.size(), atomMass.size(), atomCharge.size()})
        if (size < nk)
            return false;
    std::int64_t atoms = 0;
    for (std::size_t k = 0; k < nk; ++k) {
        const int m = atomsPerMolecule[k];
        const int s = bondsPerMolecule[k];
        if (m < 0 || curMoleculeCount[k] < 0 || atomName[k].size() < std::size_t(m) ||
            atomMass[k].size() < std::size_t(m) || atomCharge[k].size() < std::size_t(m))
            return false;
        // Kinds without bonds may lack bond tables altogether. A negative bond count passes too,
        // and UpdateMcr treats it as no bonds.
        if (s > 0) {
            if (bondAtom1.size() <= k || bondAtom2.size() <= k || bondType.size() <= k ||
                bondAtom1[k].size() < std::size_t(s) || bondAtom2[k].size() < std::size_t(s) ||
                bondType[k].size() < std::size_t(s))
                return false;
            // Bond ends are 1-based within the molecule: with 3 atoms, 1 to 3 pass while 0 and 4
            // are refused.
            for (std::size_t b = 0; b < std::size_t(s); ++b)
                if (bondAtom1[k][b] < 1 || bondAtom1[k][b] > m || bondAtom2[k][b] < 1 || bondAtom2[k][b] > m)
                    return false;
        }
        // Summed in 64 bits, as 1,000,000 molecules of 3,000 atoms already exceed an int.
        atoms += std::int64_t(curMoleculeCount[k]) * m;
    }
    // The flag and vector arrays are left out here because UpdateMcr checks their sizes atom by
    // atom.
    for (std::size_t size : {x.size(), y.size(), z.size(), vx.size(), vy.size(), vz.size(), energy.size()})
        if (std::int64_t(size) < atoms)
            return false;
    return true;
}

// Rebuilds cell, molecules and value ranges from the members that ReadStep fills, so it belongs
// after a successful ReadStep. The three wrap arguments go to PeriodicBoundary, one for each cell
// direction.
void KesDbSim::UpdateMcr(int wrapA, int wrapB, int wrapC)
{
    if (headerSize == 0 || storedSteps < 1 || currentStep < 0 || currentStep > storedSteps)
        return;
    // Tested before Clear, so inconsistent members leave the previous snapshot standing.
    if (!SnapshotMembersConsistent())
        return;
    double h[3][3];
    GetHmatrix(h);
    static_cast<DbCell&>(*this).SetHmatrix(h);
    DbMoleculeSet::Clear();
    // These zeros remain only if the snapshot turns out to have no atoms; the first atom replaces
    // them.
    speedMin = speedMax = temperatureMin = temperatureMax = energyMin = energyMax = potentialMin = potentialMax = 0.0;

    // Runs through all atoms of the system and is never reset. The per-atom arrays hold kind after
    // kind and molecule after molecule: after 10 molecules of 3 atoms, the next kind starts at
    // index 30.
    std::size_t i = 0;
    std::vector<double> radius;
    for (int k = 0; k < kindCount; ++k) {
        const auto ku = static_cast<std::size_t>(k);
        const int perMolecule = atomsPerMolecule[ku];
        const int bonds = bondsPerMolecule[ku];
        if (curMoleculeCount[ku] > 0) {
            // One element-table look-up per atom of the kind, not per atom
            // of the system.
            radius.resize(static_cast<std::size_t>(perMolecule));
            for (int a = 0; a < perMolecule; ++a)
                radius[std::size_t(a)] = TblAtom::GetRadius(TblAtom::FindRegIndex(atomName[ku][std::size_t(a)]));
        }
        for (int mol = 0; mol < curMoleculeCount[ku]; ++mol) {
            auto* molecule = new SimDbMolecule(kindName[ku]);
            Vertex3D shift(0, 0, 0);
            if (bonds > 0) {
                // Wrap the molecule as a whole by its mass centre.
                Vertex3D sum(0, 0, 0);
                double mass = 0.0;
                for (int a = 0; a < perMolecule; ++a) {
                    const std::size_t j = i + std::size_t(a);
                    const double m = atomMass[ku][std::size_t(a)];
                    // The half moves the coordinates into the frame PeriodicBoundary works in. It
                    // needs no undoing here, since it cancels in the difference that gives shift.
                    Vertex3D r(double(x[j]) + 0.5, double(y[j]) + 0.5, double(z[j]) + 0.5);
                    r *= m;
                    sum += r;
                    mass += m;
                }
                // With all masses zero there is no centre to divide out, and sum stays at the
                // origin.
                if (mass != 0.0)
                    sum /= mass;
                // One shift for the whole molecule keeps its bonds from being torn across the cell
                // border. If a centre of 1.1 is wrapped to 0.1, every atom moves by -1.
                shift = sum.PeriodicBoundary(wrapA, wrapB, wrapC) - sum;
            }
            for (int a = 0; a < perMolecule; ++a, ++i) {
                const auto au = static_cast<std::size_t>(a);
                const Vertex3D r(x[i], y[i], z[i]);
                Vertex3D position;
                if (bonds > 0) {
                    position = r + shift;
                } else {
                    // An atom without bonds is wrapped on its own, so the half must be taken off
                    // again.
                    position =
                        (r + Vertex3D(0.5, 0.5, 0.5)).PeriodicBoundary(wrapA, wrapB, wrapC) - Vertex3D(0.5, 0.5, 0.5);
                }
                const double m = atomMass[ku][au];
                const double q = atomCharge[ku][au];
                // Stored velocities are in cell coordinates; the H-matrix turns them into
                // Cartesian ones, still per time step.
                const Vertex3D velocity = Vertex3D(vx[i], vy[i], vz[i]).Transform(h);
                const double vsq = velocity.GetAbsolute2();
                const double speed = std::sqrt(vsq);
                const double t = CalcTemperature(m, vsq);
                // Kinetic and potential parts are added in the file's unit and converted to joules
                // together.
                const double u = CalcInternal(m, vsq, energy[i]) * kStepToJoule;
                const double w = double(energy[i]) * kStepToJoule;
                auto* atom = new SimDbAtomV(atomName[ku][au], position, velocity, w, m, q, radius[au]);
                atom->temperature = t;
                atom->internalEnergy = u;
                // Only atoms within the initial atomCount can carry a flag and vectors; others
                // keep the defaults of SimDbAtomV.
                if (i < std::size_t(std::max(atomCount, 0)) && i < atomFlag.size() && i < vecBz.size() &&
                    i < vecAx.size() && i < vecAy.size() && i < vecAz.size() && i < vecBx.size() && i < vecBy.size()) {
                    atom->flag = atomFlag[i];
                    atom->vectorA = Vertex3D(vecAx[i], vecAy[i], vecAz[i]);
                    atom->vectorB = Vertex3D(vecBx[i], vecBy[i], vecBz[i]);
                }
                molecule->AppendAtom(atom);
                // The first atom seeds the ranges. Starting from the zeros above, temperatures of
                // 250 to 310 would show as 0 to 310.
                if (i == 0) {
                    speedMin = speedMax = speed;
                    temperatureMin = temperatureMax = t;
                    energyMin = energyMax = u;
                    potentialMin = potentialMax = w;
                } else {
                    SetMinMax(speedMin, speedMax, speed);
                    SetMinMax(temperatureMin, temperatureMax, t);
                    SetMinMax(energyMin, energyMax, u);
                    SetMinMax(potentialMin, potentialMax, w);
                }
            }
            // Has to follow the atom loop, just as the bond type list follows the bonds and the
            // molecule type list follows all molecules.
            molecule->UpdateAtomTypeList();
            if (bonds > 0) {
                for (int b = 0; b < bonds; ++b) {
                    const auto bu = static_cast<std::size_t>(b);
                    molecule->AppendBond(new DbBondV(bondType[ku][bu], bondAtom1[ku][bu], bondAtom2[ku][bu]));
                }
                molecule->UpdateBondTypeList();
            }
            AppendMol(molecule);
        }
    }
    DbMolCrystal::UpdateMolTypeList();
}

// Takes m·v²/3k for a single atom. The velocity is a displacement per step, hence the division by
// dt²: doubling timeStep quarters the temperature.
double KesDbSim::CalcTemperature(double mass, double vsq) const
{
    const double dt = timeStep;
    // Without a time step there is no velocity to speak of.
    if (dt == 0.0)
        return 0.0;
    return mass * vsq * kMassUnit / (dt * dt * kThreeBoltzmann);
}

// Adds ½mv² to e, both in g·Å²/fs²; without a time step only e is left.
double KesDbSim::CalcInternal(double mass, double vsq, double e) const
{
    const double dt = timeStep;
    if (dt == 0.0)
        return e;
    return mass * vsq * kHalfMassUnit / (dt * dt) + e;
}

// Needs min <= max on entry, since a value above max is not compared with min. A NaN fails both
// tests and changes nothing.
void KesDbSim::SetMinMax(double& min, double& max, double v)
{
    if (v > max)
        max = v;
    else if (v < min)
        min = v;
}

} // namespace velt::db

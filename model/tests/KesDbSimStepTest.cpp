/*
 * Checks how KesDbSim loads single steps, turns them into molecules and trajectory lines and takes
 * per-atom data from a second file, and how the snapshot classes create, copy and write atoms.
 * Apart from the two snapshot tests, each test describes a run in a File and opens it through
 * OpenSim, so ReadHead has run before the test goes on. ReadStep then fills the sim's raw arrays
 * and UpdateMcr builds molecules and value ranges from them, so tests that look at atoms call the
 * two in that order, while CreateTraj is given the file and a range of steps. Expected values are
 * mostly taken from the same File that produced the bytes.
 */
#include <gtest/gtest.h>
#include <limits>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <thread>

#include "SimFixture.h"
#include "VeltBS/CFile64.h"
#include "VeltBS/FileStream.h"
#include "VeltBS/FsException.h"
#include "VeltDB/KesDbSim.h"
#include "VeltDB/SimDbAtomV.h"
#include "VeltDB/SimDbMolecule.h"
#include "testing/TestEnvironment.h"

using namespace velt::base;
using namespace velt::db;

using namespace sim_fixture;

namespace {

// A run written to disk, opened and past ReadHead, ready for ReadStep. Members are destroyed in
// reverse order, so file goes before the env that wrote it; keep env declared first. The
// constructor uses EXPECT because the ASSERT macros return from the function and cannot be used in
// a constructor.
struct OpenSim {
    explicit OpenSim(const File& f)
    {
        path = env.WriteFile("run.sim", f.Build().data);
        EXPECT_TRUE(file.Open(path.c_str(), CFile::modeRead));
        sim.ReadHead(&file);
    }
    testing_support::TempEnvironment env;
    std::string path;
    CFile64 file;
    KesDbSim sim;
};

// The cast is unchecked: it relies on the sim's molecules holding SimDbAtomV objects. Both indices
// count from 0, and molecules are there only once UpdateMcr has built them.
const SimDbAtomV* AtomOf(const KesDbSim& sim, int molecule, int atom)
{
    return static_cast<const SimDbAtomV*>(sim.GetMolAt(molecule)->GetAtomAt(atom));
}

} // namespace

TEST(KesDbSimStep, ReachesAnyStepAndBackToTheInitialConfiguration)
{
    const File f = TwoKindFile(4);
    OpenSim o(f);
    // The order jumps forwards and backwards so that a step cannot depend on the one read before
    // it. With 4 stored steps, 5 is out of range and must leave the step 0 read just before, while
    // -1 counts as the initial configuration just as 0 does.
    for (int step : {3, 1, 4, 2, 0, 5, -1}) {
        const int before = o.sim.currentStep;
        o.sim.ReadStep(&o.file, step);
        if (step > 4) { // past the last stored step: nothing changes
            EXPECT_EQ(o.sim.currentStep, before);
            continue;
        }
        if (step < 1) {
            EXPECT_EQ(o.sim.currentStep, 0);
            // The initial configuration has its own coordinates and the header's cell but no
            // velocities, so vz must be cleared and not keep the values of step 2, read just
            // before.
            EXPECT_EQ(o.sim.x[7], f.initX[7]);
            EXPECT_EQ(o.sim.vz[7], 0.0f);
            EXPECT_EQ(o.sim.curH[0][0], 10.0f);
            continue;
        }
        // Step numbers count from 1 and the vector from 0: step 3 is steps[2].
        const Step& s = f.steps[std::size_t(step - 1)];
        EXPECT_EQ(o.sim.currentStep, step);
        EXPECT_EQ(o.sim.x[9], s.x[9]) << step;
        EXPECT_EQ(o.sim.y[0], s.y[0]);
        EXPECT_EQ(o.sim.vx[5], s.vx[5]);
        EXPECT_EQ(o.sim.vz[5], s.vz[5]);
        EXPECT_EQ(o.sim.energy[9], s.e[9]);
        EXPECT_EQ(o.sim.curH[0][0], s.cell[0]);
    }
}

namespace {

// The arrays of the sim's current step are those of step `step` of f.
bool HoldsStep(const KesDbSim& sim, const File& f, int step)
{
    const Step& s = f.steps[std::size_t(step - 1)];
    // The length comes from the file's step, so sim arrays with spare room at the end still pass.
    // The comparison is exact because the floats are only stored and read back, never computed
    // with. The step must lie within 1 and the number of steps in f.
    for (std::size_t i = 0; i < s.x.size(); ++i)
        if (sim.x[i] != s.x[i] || sim.y[i] != s.y[i] || sim.z[i] != s.z[i] || sim.vx[i] != s.vx[i] ||
            sim.vy[i] != s.vy[i] || sim.vz[i] != s.vz[i] || sim.energy[i] != s.e[i])
            return false;
    return true;
}

} // namespace

TEST(KesDbSimStep, HelperThreadsReadWhatTheReadingThreadReads)
{
    const File f = TwoKindFile(6);
    OpenSim o(f);
    for (int mode : {2, 0, 1}) {
        // The setting is static, so it applies to the whole process and outlives this test; the
        // last line of the test leaves it at 1 for whatever runs next.
        KesDbSim::SetReadHelpers(mode);
        // Each step differs from the one read before it, also from one mode to the next (3, then
        // 1), so arrays left unread would be noticed.
        for (int step : {1, 6, 3}) {
            o.sim.ReadStep(&o.file, step);
            EXPECT_TRUE(HoldsStep(o.sim, f, step)) << mode << " " << step;
        }
    }
    // Two trajectories read at once: one of them has the helpers, the other
    // reads on its own, and each gets its own file's steps.
    KesDbSim::SetReadHelpers(2);
    OpenSim other(f);
    // One flag per thread, so neither writes what the other uses; good[1] is read only after the
    // join.
    bool good[2] = {true, true};
    // The two go through the steps in opposite orders, so that an array
    // read for the wrong one would hold another step.
    auto readAll = [&](OpenSim& s, bool backwards, bool& ok) {
        for (int round = 0; round < 50; ++round)
            for (int i = 1; i <= 6; ++i) {
                // With six steps the backward reader takes 6 when the forward one takes 1, and 4
                // against 3. Since i and 7 - i are never equal, the two are on different steps in
                // the same turn of the loop.
                const int step = backwards ? 7 - i : i;
                s.sim.ReadStep(&s.file, step);
                // Once false, ok stays false and the comparison is skipped, so a single bad read
                // among the 300 fails the test, reported once at the end instead of from inside
                // the thread.
                ok = ok && HoldsStep(s.sim, f, step);
            }
    };
    // std::thread copies its arguments, so std::ref is needed to make the thread work on other and
    // good[1] themselves.
    std::thread second(readAll, std::ref(other), true, std::ref(good[1]));
    readAll(o, false, good[0]);
    second.join();
    EXPECT_TRUE(good[0]);
    EXPECT_TRUE(good[1]);
    KesDbSim::SetReadHelpers(1);
}

TEST(KesDbSimStep, ArraysLongerThanOneReadComeOutWholeAloneAndWithHelpers)
{
    // 60,000 single-atom molecules: 1.7 MB of arrays a step, read in more
    // than one piece, cut inside an array. Every value tells its array, atom
    // and step apart.
    File f;
    Kind argon;
    argon.name = "Argon";
    argon.molecules = 60000;
    argon.atoms = {"Ar"};
    argon.masses = {39.948f};
    argon.charges = {0.0f};
    f.kinds = {argon};
    const int n = f.AtomCount();
    f.initX.assign(std::size_t(n), 0.0f);
    f.initY = f.initZ = f.initX;
    f.n = f.l = 3;
    for (int step = 1; step <= 3; ++step) {
        // The step starts without atoms and the loops below append one value per atom to each of
        // the seven arrays, so all of them end with n entries.
        Step s = MakeStep(step, 0);
        std::vector<float>* arrays[] = {&s.x, &s.y, &s.z, &s.vx, &s.vy, &s.vz, &s.e};
        // Array 2, atom 7, step 3 gives 200007 + 1.5 = 200008.5. The largest value, 660000.5, is
        // below 2^23, up to which a float holds halves exactly, so HoldsStep can compare without a
        // tolerance. Arrays start 100,000 apart with 60,000 atoms each, so their ranges do not
        // overlap.
        for (std::size_t a = 0; a < 7; ++a)
            for (int i = 0; i < n; ++i)
                arrays[a]->push_back(float(a * 100000 + std::size_t(i)) + 0.5f * float(step));
        f.steps.push_back(s);
    }
    OpenSim o(f);
    for (int mode : {0, 2, 1}) {
        KesDbSim::SetReadHelpers(mode);
        for (int step : {2, 3, 1}) {
            o.sim.ReadStep(&o.file, step);
            EXPECT_TRUE(HoldsStep(o.sim, f, step)) << "mode " << mode << ", step " << step;
        }
    }
    KesDbSim::SetReadHelpers(1);
}

TEST(KesDbSimStep, CellVectorsBecomeTheColumnsOfTheStepsHMatrix)
{
    File f = TwoKindFile(1);
    f.steps[0].cell = {1, 2, 3, 4, 5, 6, 7, 8, 9}; // a = (1, 2, 3), b = (4, 5, 6), c = (7, 8, 9)
    f.cell = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    OpenSim o(f);
    double h[3][3];
    // The header's cell is a = (9, 8, 7), b = (6, 5, 4), c = (3, 2, 1). As columns, h[0][1] is the
    // x of b, 6, and h[1][0] the y of a, 8; a matrix filled by rows would have these two swapped.
    o.sim.GetOrgHmatrix(h);
    EXPECT_EQ(h[0][1], 6.0);
    EXPECT_EQ(h[1][0], 8.0);
    o.sim.ReadStep(&o.file, 1);
    EXPECT_EQ(o.sim.GetHmatrix(h), 1);
    EXPECT_EQ(h[0][0], 1.0);
    EXPECT_EQ(h[1][0], 2.0);
    EXPECT_EQ(h[0][1], 4.0);
    EXPECT_EQ(h[2][2], 9.0);
}

TEST(KesDbSimStep, UpdateMcrComputesTemperatureAndEnergiesOfEveryAtom)
{
    File f = TwoKindFile(1);
    Step& s = f.steps[0];
    s.cell = {10, 0, 0, 0, 10, 0, 0, 0, 10};
    s.vx[0] = 0.01f; // 0.1 Å per step along x
    s.vy[0] = 0.0f;
    s.vz[0] = 0.0f;
    s.e[0] = -2e-7f;
    // A time step other than 1 makes its square show: velocities are lengths per step, so the
    // expected temperature and kinetic part below are divided by 2 * 2 = 4.
    f.dt = 2.0f;
    OpenSim o(f);
    o.sim.ReadStep(&o.file, 1);
    o.sim.UpdateMcr(0, 0, 0);
    ASSERT_EQ(o.sim.GetMolCount(), 4);
    const SimDbAtomV* oxygen = AtomOf(o.sim, 0, 0);
    // Starts from the float widened to double, since 0.01f is not exactly 0.01 and
    // EXPECT_DOUBLE_EQ would notice the difference. With vx near 0.1, m * vx * vx is about 0.16
    // and the expected temperature about 16,035.
    const double vx = 10.0 * double(0.01f);
    const double m = double(15.999f);
    EXPECT_DOUBLE_EQ(oxygen->velocity.x, vx);
    EXPECT_DOUBLE_EQ(oxygen->temperature, m * vx * vx * 1.660540186674939e-24 / (4.0 * 4.141974e-30));
    EXPECT_DOUBLE_EQ(oxygen->internalEnergy, (m * vx * vx * 8.302700933374695e-25 / 4.0 + double(-2e-7f)) * 1e7);
    EXPECT_DOUBLE_EQ(oxygen->potentialEnergy, double(-2e-7f) * 1e7);
    EXPECT_DOUBLE_EQ(oxygen->mass, m);
    EXPECT_DOUBLE_EQ(oxygen->charge, double(-0.8f));
    EXPECT_GT(oxygen->radius, 0.0);
    EXPECT_EQ(o.sim.GetMolAt(0)->GetName(), "Water");
    EXPECT_EQ(o.sim.GetMolAt(0)->GetBondCount(), 2);
    EXPECT_EQ(o.sim.GetMolAt(0)->GetBondAt(1)->atom2, 3); // 1-based within the molecule
    EXPECT_EQ(o.sim.GetMolAt(3)->GetName(), "Salt");
    EXPECT_EQ(o.sim.GetMolTypeCount(), 2);
    // The first oxygen was given the highest speed in the step, so both maxima must be its values.
    EXPECT_DOUBLE_EQ(o.sim.temperatureMax, oxygen->temperature);
    EXPECT_DOUBLE_EQ(o.sim.speedMax, vx);
    EXPECT_DOUBLE_EQ(o.sim.potentialMin, double(s.e[9]) * 1e7); // the last atom's energy
    EXPECT_DOUBLE_EQ(o.sim.a, 10.0);

    // The initial configuration is at rest: every temperature and range is 0.
    o.sim.ReadStep(&o.file, 0);
    // The ranges must be worked out afresh: the maxima of step 1 would still be here if UpdateMcr
    // only ever widened them.
    o.sim.UpdateMcr(1, 1, 1);
    EXPECT_EQ(AtomOf(o.sim, 1, 2)->temperature, 0.0);
    EXPECT_EQ(o.sim.temperatureMax, 0.0);
    EXPECT_EQ(o.sim.speedMax, 0.0);
    EXPECT_EQ(o.sim.potentialMin, 0.0);
}

TEST(KesDbSimStep, UpdateMcrWrapsBondedMoleculesWholeAndLoneAtomsOneByOne)
{
    File f = TwoKindFile(1);
    Step& s = f.steps[0];
    // First water: O at 0.52, the Hs at 0.44 and 0.56 along x (its mass
    // centre lies beyond the face). First salt: Na at 0.7, Cl at -0.2.
    s.x[0] = 0.52f, s.x[1] = 0.44f, s.x[2] = 0.56f;
    s.x[6] = 0.7f, s.x[7] = -0.2f;
    OpenSim o(f);
    o.sim.ReadStep(&o.file, 1);

    // Without wrapping, the coordinates reach the atoms unchanged, even those beyond the face at
    // 0.5.
    o.sim.UpdateMcr(0, 0, 0);
    EXPECT_DOUBLE_EQ(AtomOf(o.sim, 0, 1)->position.x, double(0.44f));
    EXPECT_DOUBLE_EQ(AtomOf(o.sim, 2, 0)->position.x, double(0.7f));

    o.sim.UpdateMcr(1, 0, 0);
    const double m[3] = {15.999f, 1.008f, 1.008f};
    // The cell runs from -0.5 to 0.5, so 0.5 is added to let floor count whole cells: the atoms
    // lie at 1.02, 0.94 and 1.06.
    const double r[3] = {double(0.52f) + 0.5, double(0.44f) + 0.5, double(0.56f) + 0.5};
    const double c = (m[0] * r[0] + m[1] * r[1] + m[2] * r[2]) / (m[0] + m[1] + m[2]);
    ASSERT_GT(c, 1.0);
    // The mass centre is about 1.018, its floor 1, so the shift is -1 for the whole water. The
    // hydrogen at 0.44 was inside the cell and goes to -0.56, because wrapping it alone would tear
    // the molecule apart.
    const double shift = (c - std::floor(c)) - c;
    EXPECT_NEAR(AtomOf(o.sim, 0, 0)->position.x, double(0.52f) - 1.0, 1e-12);
    EXPECT_NEAR(AtomOf(o.sim, 0, 1)->position.x, double(0.44f) + shift, 1e-12);
    // Moves with its molecule, out of the cell, rather than alone.
    EXPECT_NEAR(AtomOf(o.sim, 0, 2)->position.x, double(0.56f) - 1.0, 1e-12);
    // Salt has no bonds, so its atoms are wrapped separately: Na at 0.7 lies at 1.2 after adding
    // 0.5 and moves to -0.3, while Cl at -0.2 lies at 0.3 and stays.
    EXPECT_NEAR(AtomOf(o.sim, 2, 0)->position.x, double(0.7f) - 1.0, 1e-12);
    EXPECT_NEAR(AtomOf(o.sim, 2, 1)->position.x, double(-0.2f), 1e-12);
    // Unwrapped axes stay as read.
    EXPECT_DOUBLE_EQ(AtomOf(o.sim, 2, 0)->position.y, double(s.y[6]));
}

TEST(KesDbSimStep, ReadStepRejectsAStepWithoutAtoms)
{
    File f = TwoKindFile(2);
    f.magic = static_cast<std::int32_t>(0xcdb0b3bdu);
    f.changingCount = true;
    f.steps[0].molecules = {2, 2};
    f.steps[1].molecules = {2, 2};
    OpenSim o(f);
    ASSERT_EQ(o.sim.storedSteps, 2);
    // Spoil the second step's atom count in the file now that it was scanned.
    Bytes b = f.Build();
    // S1 is the second step, as labels count from 0. The 4 skips the length word that opens the
    // record, so the count changes while the record's length, and with it the layout found by the
    // scan, stays the same.
    b.SetInt(b.starts.at("S1.S5") + 4, 0);
    CFile64 spoiled;
    const std::string path = o.env.WriteFile("spoiled.sim", b.data);
    ASSERT_TRUE(spoiled.Open(path.c_str(), CFile::modeRead));
    try {
        o.sim.ReadStep(&spoiled, 2);
        FAIL() << "expected FsException";
    } catch (const FsException& e) {
        EXPECT_EQ(e.cause, 1);
    }
    // A failed read must not move the sim to the step it could not load.
    EXPECT_EQ(o.sim.currentStep, 0);
}

TEST(KesDbSimStep, ReadStepRejectsAPerAtomRecordWhoseLengthChangedSinceTheScan)
{
    // The coordinates', velocities' and energies' records of the second
    // step, each spoiled in turn: the lengths are read with the arrays and
    // still checked; an unspoiled copy still reads.
    const File f = TwoKindFile(2);
    OpenSim o(f);
    ASSERT_EQ(o.sim.storedSteps, 2);
    for (const char* record : {"", "S1.S7", "S1.S8", "S1.S9"}) {
        Bytes b = f.Build();
        if (*record)
            b.SetInt(b.starts.at(record), 4);
        CFile64 copy;
        const std::string path = o.env.WriteFile("copy.sim", b.data);
        ASSERT_TRUE(copy.Open(path.c_str(), CFile::modeRead));
        // Step 1 is loaded first, so that after the failure the sim can be seen to stay at 1
        // instead of moving to 2.
        o.sim.ReadStep(&copy, 1);
        if (!*record) {
            o.sim.ReadStep(&copy, 2);
            EXPECT_EQ(o.sim.currentStep, 2);
            continue;
        }
        try {
            o.sim.ReadStep(&copy, 2);
            // ADD_FAILURE lets the loop go on to the other records, where FAIL would leave the
            // test.
            ADD_FAILURE() << record << ": expected FsException";
        } catch (const FsException& e) {
            EXPECT_EQ(e.cause, 3) << record;
        }
        EXPECT_EQ(o.sim.currentStep, 1) << record;
    }
}

TEST(KesDbSimTraj, CreateTrajSamplesTheRightSteps)
{
    File f = TwoKindFile(12);
    OpenSim o(f);
    struct Case {
        int step1, step2, points;
        std::vector<int> sampled;
    };
    // The ends may come in either order, and samples are listed upwards. Four points over 0 to 10
    // make three gaps, giving 0, 3, 6 and the end itself, 10. Ten points over 3 to 5 shrink to
    // three, as no step is sampled twice.
    const Case cases[] = {
        {10, 0, 4, {0, 3, 6, 10}},
        {3, 5, 10, {3, 4, 5}},
        {1, 12, 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const Case& c : cases) {
        o.sim.CreateTraj(&o.file, c.step1, c.step2, c.points, 0, 0, 0);
        // Lines: one per water molecule, one per salt atom.
        ASSERT_EQ(o.sim.GetTrajCount(), 2 + 4);
        EXPECT_EQ(o.sim.GetTrajAt(0)->GetName(), "Water");
        EXPECT_EQ(o.sim.GetTrajAt(3)->GetName(), "Cl  (Salt)");
        EXPECT_EQ(o.sim.stepCount, static_cast<int>(c.sampled.size()));
        const DbTrajLine* sodium = o.sim.GetTrajAt(4); // second salt molecule's Na, atom 8
        ASSERT_EQ(sodium->count, static_cast<int>(c.sampled.size()));
        for (std::size_t p = 0; p < c.sampled.size(); ++p) {
            const int step = c.sampled[p];
            const float x = step == 0 ? f.initX[8] : f.steps[std::size_t(step - 1)].x[8];
            EXPECT_NEAR(sodium->points[p].position.x, double(x), 1e-9) << "point " << p;
            // The fixture's cell edge is 10 at the start and grows by 1 a step, so each matrix
            // shows which step it was taken from.
            const double a = step == 0 ? 10.0 : 10.0 + step;
            EXPECT_EQ(o.sim.matrices[p][0][0], a) << "point " << p;
        }
        // Sampling runs upwards, so the sim is left at the higher end even when it was given
        // first.
        EXPECT_EQ(o.sim.currentStep, std::max(c.step1, c.step2));
    }

    // Nothing happens for equal ends or a single point; the lines stay.
    o.sim.CreateTraj(&o.file, 4, 4, 3, 0, 0, 0);
    o.sim.CreateTraj(&o.file, 1, 4, 1, 0, 0, 0);
    EXPECT_EQ(o.sim.stepCount, 12);
}

TEST(KesDbSimTraj, SegmentsCrossingAWrappedFaceAreNotDrawn)
{
    File f = TwoKindFile(3);
    f.steps[0].x[6] = 0.45f; // Na of the first salt: 0.95 after the shift
    f.steps[1].x[6] = 0.5f; // exactly on the face
    f.steps[2].x[6] = -0.45f; // 0.05
    OpenSim o(f);
    // With 0.5 added, Na lies at 0.95, 1.0 and 0.05. Exactly 1.0 already counts as the next cell,
    // so the images are 0, 1, 0. The flag at a point belongs to the segment leading to the next
    // one, and both segments join different images.
    o.sim.CreateTraj(&o.file, 1, 3, 3, 1, 1, 1);
    const DbTrajLine* na = o.sim.GetTrajAt(2);
    ASSERT_EQ(na->GetName(), "Na  (Salt)");
    EXPECT_EQ(na->points[0].imageX, 0);
    EXPECT_EQ(na->points[1].imageX, 1);
    EXPECT_NEAR(na->points[1].position.x, -0.5, 1e-12);
    EXPECT_EQ(na->points[0].lineFlag, 0);
    EXPECT_EQ(na->points[1].lineFlag, 0);
    // With x left unwrapped there is no face to cross, so the same segment is drawn.
    o.sim.CreateTraj(&o.file, 1, 3, 3, 0, 1, 1);
    EXPECT_EQ(o.sim.GetTrajAt(2)->points[0].lineFlag, 1);
}

TEST(KesDbSimTraj, CoordinatesNoNumberCanHoldStayInsideTheCell)
{
    File f = TwoKindFile(3);
    f.steps[0].x[6] = std::numeric_limits<float>::quiet_NaN();
    f.steps[1].x[6] = std::numeric_limits<float>::infinity();
    // A finite float, but its floor is far beyond any 64-bit integer, so a test for NaN and
    // infinity alone would not be enough before turning the cell number into an integer.
    f.steps[2].x[6] = 3e38f;
    OpenSim o(f);
    o.sim.CreateTraj(&o.file, 1, 3, 3, 1, 1, 1);
    const DbTrajLine* na = o.sim.GetTrajAt(2);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(na->points[p].imageX, 0) << p;
        EXPECT_TRUE(std::isfinite(na->points[p].position.x)) << p;
    }
}

TEST(KesDbSimZep, ReadZepInfoTakesFlagsAndVectors)
{
    File f = TwoKindFile(1);
    OpenSim o(f);
    using Kind = std::array<int, 3>; // P, Q, R
    auto zep = [&](std::int32_t magic, int atoms, Kind first = {3, 1, 2}) {
        Bytes b;
        b.Int(magic);
        b.Text("", 256 + 166);
        for (int c : {2, 1}) {
            b.Text("", 8);
            b.Int(c);
            b.Text("", 4 + 12 * std::size_t(c));
        }
        b.Text("", 64);
        b.Int(atoms);
        b.Int(2);
        b.Text("", 4);
        // kinds: P = 3, Q = 1, R = 2 and P = 2, Q = 0, R = 1
        for (auto [p, q, r] : {first, Kind {2, 0, 1}}) {
            b.Text("", 16);
            b.Int(0);
            b.Int(p);
            b.Int(q);
            b.Text("", 4);
            b.Int(r);
        }
        // The first term is 48 x R x P summed over the two default kinds: 48 * 2 * 3 + 48 * 1 * 2
        // = 384. The length stays the same when other counts are passed in, so those then claim
        // more data than the file has.
        b.Text("", 48 * (2 * 3 + 1 * 2) + 10 * (1 + 4 * 3));
        for (int i = 0; i < atoms; ++i) {
            b.Text("", 28);
            // Odd atoms get flag 2 and even ones 3, and the six doubles are the vectors A and B.
            // Atom 7 has 7.0 as the x of A and 7 + 0.25 * 5 = 8.25 as the z of B.
            b.Int(i % 2 ? 2 : 3);
            for (int v = 0; v < 6; ++v)
                b.Double(i + 0.25 * v);
        }
        return b.data;
    };
    auto read = [&](const std::string& bytes) {
        CFile file;
        const std::string path = o.env.WriteFile("run.zep", bytes);
        EXPECT_TRUE(file.Open(path.c_str(), CFile::modeRead));
        try {
            o.sim.ReadZepInfo(&file);
        } catch (const FsException& e) {
            return e.cause;
        }
        return 0;
    };
    const auto current = static_cast<std::int32_t>(0xcdb0b3bau);
    EXPECT_EQ(read(zep(current, 10)), 0);
    EXPECT_EQ(o.sim.atomFlag[3], 2);
    EXPECT_EQ(o.sim.atomFlag[4], 3);
    EXPECT_EQ(o.sim.vecAx[7], 7.0);
    EXPECT_EQ(o.sim.vecBz[7], 8.25);
    // Flags and vectors read from the second file reach the atoms through UpdateMcr, which needs a
    // step to build from.
    o.sim.ReadStep(&o.file, 1);
    o.sim.UpdateMcr(0, 0, 0);
    EXPECT_EQ(AtomOf(o.sim, 1, 0)->flag, 2); // atom 3
    EXPECT_EQ(AtomOf(o.sim, 1, 0)->vectorB.y, 4.0);

    EXPECT_EQ(read(zep(current, 9)), 3); // another system
    EXPECT_EQ(read(zep(static_cast<std::int32_t>(0xcdb0b3b7u), 10)), 3); // too old
    EXPECT_EQ(read(zep(current, 10).substr(0, 900)), 1); // cut short
    // 48 x R x P past any 64-bit integer, however the rest is laid out.
    const int big = std::numeric_limits<std::int32_t>::max();
    // P and R are both 2^31 - 1, so the product is about 2.2e20. It must be refused before it is
    // used as a distance to skip, since a wrapped result could land inside the file.
    EXPECT_EQ(read(zep(current, 10, {big, 0, big})), 1);
}

TEST(SimDbSnapshot, FactoryMakesSnapshotAtomsAtRest)
{
    SimDbMolecule mol("W");
    Vertex3D p(1, 2, 3);
    DbAtomV* atom = mol.CreateDbAtomV("C", p, 12.0, 0.1, 0.7);
    auto* sim = dynamic_cast<SimDbAtomV*>(atom);
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(sim->velocity.x, 0.0);
    EXPECT_EQ(sim->temperature, 0.0);
    EXPECT_EQ(sim->internalEnergy, 0.0);
    EXPECT_EQ(sim->potentialEnergy, 0.0);
    mol.AppendAtom(atom);
    std::unique_ptr<DbComp> copy(mol.Copy());
    // The copy must keep the atoms' class, because code such as AtomOf casts to SimDbAtomV without
    // a check.
    EXPECT_NE(dynamic_cast<SimDbAtomV*>(static_cast<SimDbMolecule*>(copy.get())->GetAtomAt(0)), nullptr);
    SimDbMolCrystal crystal;
    std::unique_ptr<DbMolecule> made(crystal.CreateDbMolecule("X"));
    EXPECT_NE(dynamic_cast<SimDbMolecule*>(made.get()), nullptr);
}

TEST(SimDbSnapshot, WriteSimBdlShiftsCoordinatesOnCopiesOnly)
{
    SimDbMolCrystal crystal;
    crystal.a = crystal.b = crystal.c = 10.0;
    DbMolecule* mol = crystal.CreateDbMolecule("Ar");
    mol->AppendAtom(mol->CreateDbAtomV("Ar", Vertex3D(-0.5, 0.0, 0.25), 39.948, 0.0, 1.0));
    mol->AppendAtom(mol->CreateDbAtomV("Ar", Vertex3D(-0.4999999, 0.1, 0.2), 39.948, 0.0, 1.0));
    mol->UpdateAtomTypeList();
    crystal.AppendMol(mol);
    crystal.UpdateMolTypeList();
    auto write = [&]() {
        std::stringstream text;
        FileStream stream(&text, 256);
        crystal.WriteSimBdl(stream);
        // The text is taken while stream still exists, so it holds only what WriteSimBdl has
        // passed on by the time it returns.
        return text.str();
    };
    const std::string first = write();
    // Were the shift of 0.5 applied to the stored atoms, the second text would show them moved
    // once more, with x at 0.5 instead of 0.
    EXPECT_EQ(first, write());
    EXPECT_NE(first.find("000003    1   2\n"), std::string::npos) << first;
    char line[160];
    std::snprintf(line, sizeof line, "000005   Ar   %8.6g %15.8g %15.8g %15.8g %8.6g\n", 0.0, 0.0, 0.5, 0.75, 39.948);
    EXPECT_NE(first.find(line), std::string::npos) << first;
    // -0.4999999 + 0.5 leaves about 1e-7, which %15.8g would print as 1e-07; the writer must put
    // out a plain 0 for so small a remainder.
    std::snprintf(line, sizeof line, "000006   Ar   %8.6g %15.8g %15.8g %15.8g %8.6g\n", 0.0, 0.0, 0.6, 0.7, 39.948);
    EXPECT_NE(first.find(line), std::string::npos) << first;
    EXPECT_EQ(crystal.GetMolAt(0)->GetAtomAt(0)->position.x, -0.5);
}

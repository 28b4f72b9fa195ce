/*
 * Checks what KesDbSim::ReadHead takes from a run file: the header's fields, the scan of the
 * stored steps with their times, series and densities, and the cause reported for a damaged file.
 * Tests start from TwoKindFile, change the File's fields or patch the built bytes at a labelled
 * record, and pass the result to ReadHead. Those that only need the outcome use ReadHeadCause,
 * while those that go on to ReadStep keep a SimFile open, as ReadStep needs the file again. In
 * these tests cause 3 stands for a record of the wrong length and cause 1 for impossible counts or
 * a file that ends too early. The last test calls UpdateChamol alone, without a file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "SimFixture.h"
#include "VeltBS/CFile64.h"
#include "VeltBS/FsException.h"
#include "VeltDB/KesDbSim.h"
#include "VeltDB/SimDbAtomV.h"
#include "testing/TestEnvironment.h"

using namespace velt::base;
using namespace velt::db;

using namespace sim_fixture;

namespace {

// Puts the given bytes, which may be cut or damaged, on disk and opens them, but leaves ReadHead
// to the caller so that its exception can be caught. m_env is declared first so that it is
// destroyed after m_file.
class SimFile {
public:
    explicit SimFile(const std::string& bytes)
    {
        m_path = m_env.WriteFile("run.sim", bytes);
        EXPECT_TRUE(m_file.Open(m_path.c_str(), CFile::modeRead));
    }
    CFile64* operator->() { return &m_file; }
    CFile64* get() { return &m_file; }

private:
    testing_support::TempEnvironment m_env;
    std::string m_path;
    CFile64 m_file;
};

// Reads the header; the cause of the FsException thrown, or 0.
int ReadHeadCause(KesDbSim& sim, const std::string& bytes)
{
    // The file lives only as long as this call. Afterwards the sim's header fields can be
    // inspected, but ReadStep would need a file opened separately.
    SimFile file(bytes);
    try {
        sim.ReadHead(file.get());
    } catch (const FsException& e) {
        return e.cause;
    }
    return 0;
}

} // namespace

TEST(KesDbSimHead, ReadsEveryHeaderFieldOfACurrentFile)
{
    File f = TwoKindFile(3);
    // From 2 in strides of 3 the next step would be 11, past the last step 9, so three steps are
    // expected, matching the three that TwoKindFile was asked for.
    f.n = 10, f.f = 2, f.l = 9, f.interval = 3; // stored steps 2, 5, 8
    const Bytes b = f.Build();
    KesDbSim sim;
    SimFile file(b.data);
    sim.ReadHead(file.get());

    EXPECT_EQ(sim.magic, static_cast<int>(0xcdb0b3bcu));
    EXPECT_EQ(sim.spFlag, 0);
    EXPECT_STREQ(sim.title, "fixture run");
    EXPECT_STREQ(sim.text46, "text of forty-six");
    EXPECT_STREQ(sim.text80, "text of eighty");
    EXPECT_EQ(sim.totalSteps, 10);
    EXPECT_EQ(sim.firstStep, 2);
    EXPECT_EQ(sim.lastStep, 9);
    EXPECT_EQ(sim.stepInterval, 3);
    EXPECT_EQ(sim.timeStep, 1.0f);
    EXPECT_EQ(sim.runInt1, 7);
    EXPECT_EQ(sim.runInt3, 9);
    EXPECT_EQ(sim.runFloat, 2.5f);
    EXPECT_EQ(sim.atomCount, 10);
    EXPECT_EQ(sim.kindCount, 2);
    EXPECT_EQ(sim.monitorCount, 21);
    EXPECT_EQ(sim.extraCount, 6);
    EXPECT_EQ(sim.atomRecordCount, 3);
    EXPECT_EQ(sim.storedSteps, 3);
    // The header ends where the first step's first record begins, and a step is as long as the
    // distance from there to the same record of the second step.
    EXPECT_EQ(sim.headerSize, static_cast<std::int64_t>(b.starts.at("S0.S1")));
    EXPECT_EQ(sim.stepSize, static_cast<std::int64_t>(b.starts.at("S1.S1") - b.starts.at("S0.S1")));

    EXPECT_EQ(sim.kindName[0], "Water");
    EXPECT_EQ(sim.kindName[1], "Salt");
    EXPECT_EQ(sim.kindValue[1], 6);
    EXPECT_EQ(sim.moleculeCount[0], 2);
    EXPECT_EQ(sim.atomsPerMolecule[0], 3);
    EXPECT_EQ(sim.bondsPerMolecule[1], 0);
    EXPECT_EQ(sim.distinctNameCount[0], 2);
    EXPECT_EQ(sim.atomValue[1][1], 2);
    EXPECT_EQ(sim.atomName[0][0], "O   "); // NUL padding becomes blanks
    EXPECT_EQ(sim.atomName[1][1], "Cl  ");
    EXPECT_FLOAT_EQ(sim.moleculeMass[0], 15.999f + 1.008f + 1.008f);
    EXPECT_EQ(sim.atomCharge[0][0], -0.8f);
    EXPECT_EQ(sim.bondAtom1[0][1], 1);
    EXPECT_EQ(sim.bondAtom2[0][1], 3);
    EXPECT_EQ(sim.bondType[0][0], "1");
    EXPECT_EQ(sim.initY[4], 0.08f);

    // The times of steps 2, 5 and 8 at 1 fs (L = 9 is not stored).
    ASSERT_EQ(sim.stepTime.size(), 3u);
    EXPECT_FLOAT_EQ(sim.stepTime[0], 0.002f);
    EXPECT_FLOAT_EQ(sim.stepTime[1], 0.005f);
    EXPECT_FLOAT_EQ(sim.stepTime[2], 0.008f);

    // Display groups: the bonded kind whole, the unbonded one per atom name.
    ASSERT_EQ(sim.groupCount, 3);
    EXPECT_EQ(sim.groupName[0], "Water");
    EXPECT_EQ(sim.groupKind[0], 'm');
    EXPECT_EQ(sim.groupName[2], "Cl  ");
    EXPECT_EQ(sim.groupKind[2], 'a');
    EXPECT_EQ(sim.groupKindIndex[2], 1);
    EXPECT_EQ(sim.groupSubIndex[2], 1);
    // This is the state after ReadHead alone, with no step read; the test of files with changing
    // counts expects {0, 1} for the same two kinds once ReadStep has run.
    EXPECT_EQ(sim.kindPresentIndex, (std::vector<int> {0, -1}));
    EXPECT_EQ(sim.groupPresentKindWork, (std::vector<int> {0, 1, 1}));
    EXPECT_EQ(sim.x.size(), 10u);
}

TEST(KesDbSimHead, ScalesSeriesAndTakesLatticeConstantsFromTheValuesWhenTheyAreThere)
{
    const File f = TwoKindFile(2);
    KesDbSim sim;
    ASSERT_EQ(ReadHeadCause(sim, f.Build().data), 0);
    // The second stored step, which the sim keeps at index 1 of each series.
    const auto& raw = f.steps[1].monitor;
    struct Case {
        int series;
        float factor;
    };
    // Series 1, 15 and 20 are multiplied by 9869.232 and 3, 4, 12 and 14 by 1e7, while the rest
    // listed here stay as stored. One float multiplication on both sides gives the same bits, so
    // EXPECT_EQ can be exact.
    for (Case c : {Case {0, 1.0f}, Case {1, 9869.232f}, Case {2, 1.0f}, Case {3, 1e7f}, Case {4, 1e7f}, Case {5, 1.0f},
                   Case {6, 1.0f}, Case {11, 1.0f}, Case {12, 1e7f}, Case {14, 1e7f}, Case {15, 9869.232f},
                   Case {20, 9869.232f}})
        EXPECT_EQ(sim.monitor[c.series][1], raw[std::size_t(c.series)] * c.factor) << "series " << c.series;
    EXPECT_EQ(sim.extra[5][1], f.steps[1].extra[5]);
    // Density from the volume (series 2) and the molecules' masses.
    const float mass = 2 * (15.999f + 1.008f + 1.008f) + 2 * (22.99f + 35.45f);
    EXPECT_FLOAT_EQ(sim.density[1], mass / (raw[2] * 6.0221367e23f));
}

TEST(KesDbSimHead, ReadsTheOldestLayoutAndComputesLatticeConstantsFromTheCell)
{
    File f = TwoKindFile(2);
    f.withMagic = false;
    f.rangeLength = 16;
    f.v4 = false;
    f.ne = 6;
    f.nx = 0;
    // The cell is a = (10, 0, 0), b = (0, 12, 0), c = (3, 0, 14). Only a and c are not at right
    // angles, so the three angles checked below cannot be mixed up unnoticed.
    f.steps[0].cell = {10, 0, 0, 0, 12, 0, 3, 0, 14};
    KesDbSim sim;
    ASSERT_EQ(ReadHeadCause(sim, f.Build().data), 0);
    EXPECT_EQ(sim.magic, 0);
    EXPECT_STREQ(sim.title, "fixture run");
    EXPECT_EQ(sim.monitorCount, 6);
    EXPECT_EQ(sim.extraCount, 0);
    EXPECT_EQ(sim.atomRecordCount, 3);
    EXPECT_EQ(sim.storedSteps, 2);
    EXPECT_FLOAT_EQ(sim.monitor[6][0], 10.0f);
    EXPECT_FLOAT_EQ(sim.monitor[7][0], 12.0f);
    EXPECT_FLOAT_EQ(sim.monitor[8][0], std::sqrt(9.0f + 196.0f));
    EXPECT_NEAR(sim.monitor[9][0], 90.0f, 1e-4);
    // The cosine is a.c / (|a| |c|) = 30 / (10 * 14.318), about 0.21, which gives roughly 77.9
    // degrees; 57.29578 turns radians into degrees.
    EXPECT_NEAR(sim.monitor[10][0], std::acos(3.0 / std::sqrt(205.0)) * 57.29578, 1e-3);
    EXPECT_NEAR(sim.monitor[11][0], 90.0f, 1e-4);
    EXPECT_EQ(sim.monitor[1][0], 101.0f * 9869.232f);
}

TEST(KesDbSimHead, AcceptsBothStepRangeLengthsAndSixOrTwentyOneValues)
{
    for (int rangeLength : {16, 20}) {
        for (int ne : {6, 21}) {
            File f = TwoKindFile(3);
            f.rangeLength = rangeLength;
            f.rangeWord = 1;
            f.ne = ne;
            KesDbSim sim;
            ASSERT_EQ(ReadHeadCause(sim, f.Build().data), 0) << rangeLength << " " << ne;
            EXPECT_EQ(sim.totalSteps, 3);
            EXPECT_EQ(sim.storedSteps, 3);
            EXPECT_EQ(sim.monitorCount, ne);
            EXPECT_EQ(sim.monitor[5][2], 305.0f);
            // Fewer than 12 values: lattice lengths come from the cell record.
            EXPECT_EQ(sim.monitor[6][2], ne < 12 ? 13.0f : 306.0f);
            EXPECT_EQ(sim.monitor[20][2], ne == 21 ? 320.0f * 9869.232f : 0.0f);
        }
    }
}

TEST(KesDbSimHead, RejectsRecordsOfTheWrongLengthWithCause3)
{
    const Bytes good = TwoKindFile(2).Build();
    for (const char* label : {"H1", "H2", "H3", "H4", "H5", "H6", "H7", "H8", "H9", "H10", "H11", "H12", "S0.S1",
                              "S0.S2", "S0.S4", "S0.S7", "S0.S8", "S0.S9"}) {
        Bytes bad = good;
        // A label gives the offset of the length word that opens a record, so the patch changes
        // the stated length and leaves the contents alone.
        const std::size_t at = bad.starts.at(label);
        // 13 is no multiple of 4, so no record made of 4-byte words can have that length. H2 is
        // given 300 instead.
        const std::int32_t length = label == std::string("H2") ? 300 : 4 * 3 + 1;
        bad.SetInt(at, length);
        KesDbSim sim;
        EXPECT_EQ(ReadHeadCause(sim, bad.data), 3) << label;
        // The size stays 0 even when the fault lies in a record of the first step, so it must not
        // be set before that step has been checked.
        EXPECT_EQ(sim.headerSize, 0) << label;
    }
}

TEST(KesDbSimHead, RejectsImpossibleCountsWithCause1)
{
    struct Case {
        const char* what;
        void (*spoil)(File&);
    };
    // TwoKindFile has 2 * 3 + 2 * 2 = 10 atoms, hence 11 as a count that does not fit. Its
    // molecule templates have 3 + 2 = 5 atoms, which makes 6 the first atom-kind number too many.
    // Salt has two atoms with two different names, so 1 distinct name is too few and 3 too many.
    const Case cases[] = {
        {"interval 0", [](File& f) { f.interval = 0; }},
        {"negative interval", [](File& f) { f.interval = -2; }},
        {"no atoms", [](File& f) { f.atomCountOverride = 0; }},
        {"atom count unlike the molecules", [](File& f) { f.atomCountOverride = 11; }},
        {"22 monitored values", [](File& f) { f.ne = 22; }},
        {"7 extra values", [](File& f) { f.nx = 7; }},
        {"more distinct names than said", [](File& f) { f.kinds[1].distinct = 1; }},
        {"more distinct names than atoms", [](File& f) { f.kinds[1].distinct = 3; }},
        {"bond to atom 0",
         [](File& f) {
             f.kinds[0].bonds[1] = {0, 2};
         }},
        {"bond past the molecule",
         [](File& f) {
             f.kinds[0].bonds[1] = {1, 4};
         }},
        {"negative molecule count",
         [](File& f) {
             f.kinds[0].molecules = -1;
             // With -1 waters the sum is -3 + 4 = 1. The header's count is set to match, so the
             // file can only be refused for the negative number and not for a wrong total.
             f.atomCountOverride = 1;
         }},
        {"fewer than 3 atom records", [](File& f) { f.nz = 2; }},
        {"atom-kind number below 0", [](File& f) { f.atomKindNumbers = {-1, 1, 2, 1, 2}; }},
        {"atom-kind number past the template atoms", [](File& f) { f.atomKindNumbers = {1, 2, 2, 3, 6}; }},
        {"atom-kind number of the largest int",
         [](File& f) {
             // Adding 1 to this number overflows an int, so the range check must not be written in
             // a way that does so.
             f.atomKindNumbers = {1, 2, 2, 3, std::numeric_limits<std::int32_t>::max()};
         }},
    };
    for (const Case& c : cases) {
        File f = TwoKindFile(2);
        c.spoil(f);
        KesDbSim sim;
        EXPECT_EQ(ReadHeadCause(sim, f.Build().data), 1) << c.what;
    }

    // A damaged count of per-atom records (the last word of the counts):
    // no step could hold them, and the file is refused at once.
    Bytes damaged = TwoKindFile(2).Build();
    // The first 4 skips the record's length word and the next five 4-byte counts are passed over
    // to reach the sixth.
    damaged.SetInt(damaged.starts.at("H7") + 4 + 5 * 4, std::numeric_limits<std::int32_t>::max());
    KesDbSim sim;
    EXPECT_EQ(ReadHeadCause(sim, damaged.data), 1);
}

TEST(KesDbSimHead, AtomKindNumbersFromZeroUpToTheTemplateAtomsAreRead)
{
    File f = TwoKindFile(1);
    // One number per template atom, kinds one after another: the first three go to Water, the last
    // two to Salt. Both ends of the range, 0 and 5, are allowed.
    f.atomKindNumbers = {0, 1, 1, 5, 2};
    KesDbSim sim;
    ASSERT_EQ(ReadHeadCause(sim, f.Build().data), 0);
    EXPECT_EQ(sim.atomValue[0], (std::vector<int> {0, 1, 1}));
    EXPECT_EQ(sim.atomValue[1], (std::vector<int> {5, 2}));
}

TEST(KesDbSimHead, KindCountsWhoseAtomSumOverflowsAreCause1)
{
    // Three kinds of 2^31-1 molecules of 2^31-1 atoms: the atom total
    // passes any 64-bit integer.
    File f = TwoKindFile(1);
    f.kinds.push_back(f.kinds[1]);
    f.kinds[2].name = "Salt2";
    Bytes b = f.Build();
    const std::size_t h8 = b.starts.at("H8") + 4;
    // Behind the length word come three names of 16 bytes, then rows of one int per kind. The
    // second row holds the molecule counts and the third the atoms per molecule, hence 3 + k and 6
    // + k.
    for (std::size_t k = 0; k < 3; ++k) {
        b.SetInt(h8 + 16 * 3 + 4 * (3 + k), std::numeric_limits<std::int32_t>::max());
        b.SetInt(h8 + 16 * 3 + 4 * (6 + k), std::numeric_limits<std::int32_t>::max());
    }
    KesDbSim sim;
    // One product is about 4.6e18 and two together still fit below 2^63; the third goes past it.
    // The overflow therefore has to be noticed while adding up, not by looking at the total
    // afterwards.
    EXPECT_EQ(ReadHeadCause(sim, b.data), 1);
}

// A stored step's time is its step number times the time step, also where
// the header's first or last step is not itself a stored step.
TEST(KesDbSimHead, StepTimesAreTheStoredStepsTimes)
{
    struct Case {
        const char* what;
        int n, f, l, interval, stored;
        float dt;
        std::vector<float> times; // ps
    };
    // In the second case steps 10, 20 and 30 are stored, and 10 * 2 fs is 0.02 ps. In the last one
    // the run ends at step 20, so the stored steps are 5, 10, 15 and 20, the first at 5 * 0.5 fs =
    // 0.0025 ps.
    const Case cases[] = {
        {"first and last stored", 10, 2, 8, 3, 3, 1.0f, {0.002f, 0.005f, 0.008f}},
        {"last output step between stored steps", 100, 10, 35, 10, 3, 2.0f, {0.02f, 0.04f, 0.06f}},
        {"first output step 0: step 0 is not stored", 30, 0, 30, 10, 3, 1.0f, {0.01f, 0.02f, 0.03f}},
        {"last output step beyond the run", 20, 5, 1000, 5, 4, 0.5f, {0.0025f, 0.005f, 0.0075f, 0.01f}},
    };
    for (const Case& c : cases) {
        // The file must hold as many steps as the ranges promise, because the scan would otherwise
        // stop at the end of the file and storedSteps would come out lower.
        File f = TwoKindFile(c.stored);
        f.n = c.n, f.f = c.f, f.l = c.l, f.interval = c.interval;
        f.dt = c.dt;
        KesDbSim sim;
        ASSERT_EQ(ReadHeadCause(sim, f.Build().data), 0) << c.what;
        ASSERT_EQ(sim.storedSteps, c.stored) << c.what;
        ASSERT_EQ(sim.stepTime.size(), c.times.size()) << c.what;
        for (std::size_t j = 0; j < c.times.size(); ++j)
            EXPECT_FLOAT_EQ(sim.stepTime[j], c.times[j]) << c.what << ", stored step " << j + 1;
    }
}

TEST(KesDbSimHead, ReadsAFileBeingWrittenUpToItsLastWholeStep)
{
    const Bytes b = TwoKindFile(3).Build();
    const std::size_t step2 = b.starts.at("S2.S1");
    struct Case {
        std::size_t length;
        int cause;
        int stored;
    };
    // A cut after the first whole step is no error: the scan keeps the steps that are complete
    // down to the last byte. A cut before that leaves nothing to show and gives cause 1.
    const Case cases[] = {
        {b.starts.at("H9") + 10, 1, 0}, // inside the header
        {b.starts.at("S0.S8") + 4, 1, 0}, // inside the first step
        {b.starts.at("S1.S9"), 0, 1}, // the second step lacks its energies
        {step2 + 1, 0, 2},
        {b.data.size() - 1, 0, 2}, // the last trailing length cut
        {b.data.size(), 0, 3},
    };
    for (const Case& c : cases) {
        KesDbSim sim;
        EXPECT_EQ(ReadHeadCause(sim, b.data.substr(0, c.length)), c.cause) << c.length;
        if (c.cause == 0) {
            EXPECT_EQ(sim.storedSteps, c.stored) << c.length;
            // Each series has one entry per whole step, without room for the steps that the header
            // announces but the file lacks.
            EXPECT_EQ(sim.monitor[0].size(), std::size_t(c.stored));
            // The times keep the spacing of the whole range.
            EXPECT_FLOAT_EQ(sim.stepTime.back(), 0.001f * static_cast<float>(c.stored));
        }
    }
}

TEST(KesDbSimHead, ExtraAtomRecordsAndTheFurtherRecordAreSkipped)
{
    File f = TwoKindFile(2);
    f.nz = 5;
    f.ny = 3;
    KesDbSim sim;
    SimFile file(f.Build().data);
    sim.ReadHead(file.get());
    EXPECT_EQ(sim.storedSteps, 2);
    // Step 2 is read because finding it depends on the full step length: had the additional
    // records been left out of that, the read would start inside step 1.
    sim.ReadStep(file.get(), 2);
    EXPECT_EQ(sim.x[3], f.steps[1].x[3]);
    EXPECT_EQ(sim.energy[9], f.steps[1].e[9]);
}

TEST(KesDbSimHead, ChangingCountFileTakesTheLargestStepAsCapacity)
{
    File f = TwoKindFile(3);
    f.magic = static_cast<std::int32_t>(0xcdb0b3bdu);
    f.changingCount = true;
    // -1 in a step means that the header's count of 10 applies. The three steps then have 10, 4
    // and 12 atoms, and the arrays are made for 12 at once so that any of them fits.
    f.steps[0].atoms = -1; // the header's count
    f.steps[0].molecules = {2, 2};
    f.steps[1] = MakeStep(2, 4); // the bonded kind has gone
    f.steps[1].atoms = 4;
    f.steps[1].molecules = {0, 2};
    f.steps[2] = MakeStep(3, 12);
    f.steps[2].atoms = 12;
    f.steps[2].molecules = {2, 3};
    KesDbSim sim;
    SimFile file(f.Build().data);
    sim.ReadHead(file.get());
    EXPECT_EQ(sim.spFlag, 1);
    EXPECT_EQ(sim.storedSteps, 3);
    EXPECT_EQ(sim.x.size(), 12u);

    struct Case {
        int step, atoms;
        std::vector<int> molecules, kindPresent, groupPresent;
    };
    // Present kinds are numbered without gaps and absent ones get -1. In step 2 the waters are
    // gone, so Salt moves from 1 to 0 and both of its groups follow. Step 0 comes last to show
    // that the header's counts return after the larger step 3.
    const Case cases[] = {
        {1, 10, {2, 2}, {0, 1}, {0, 1, 1}},
        {2, 4, {0, 2}, {-1, 0}, {-1, 0, 0}},
        {3, 12, {2, 3}, {0, 1}, {0, 1, 1}},
        {0, 10, {2, 2}, {0, 1}, {0, 1, 1}},
    };
    for (const Case& c : cases) {
        sim.ReadStep(file.get(), c.step);
        EXPECT_EQ(sim.currentStep, c.step);
        EXPECT_EQ(sim.curAtoms, c.atoms) << c.step;
        EXPECT_EQ(sim.curMoleculeCount, c.molecules) << c.step;
        EXPECT_EQ(sim.kindPresentIndex, c.kindPresent) << c.step;
        EXPECT_EQ(sim.groupPresentKind, c.groupPresent) << c.step;
        sim.UpdateMcr(1, 1, 1);
        EXPECT_EQ(sim.GetMolCount(), c.molecules[0] + c.molecules[1]) << c.step;
    }
    // Density follows the molecules present at each step.
    const float salt = 22.99f + 35.45f;
    EXPECT_FLOAT_EQ(sim.density[1], 2 * salt / (f.steps[1].monitor[2] * 6.0221367e23f));
}

TEST(KesDbSimHead, ChangingCountStepWhoseMoleculesNeedMoreAtomsThanItHoldsIsRejected)
{
    File f = TwoKindFile(1);
    f.magic = static_cast<std::int32_t>(0xcdb0b3bdu);
    f.changingCount = true;
    f.steps[0] = MakeStep(1, 4);
    f.steps[0].atoms = 4;
    // Each count by itself is not above the step's 4 atoms, so neither is replaced by the
    // header's; it is the sum 2 * 3 + 2 * 2 that does not fit.
    f.steps[0].molecules = {2, 2}; // would need 10 atoms
    KesDbSim sim;
    EXPECT_EQ(ReadHeadCause(sim, f.Build().data), 1);

    // A count above the step's atoms falls back to the header's count.
    f.steps[0] = MakeStep(1, 10);
    f.steps[0].atoms = 10;
    // 50 is more than the step's 10 atoms, so Salt goes back to the header's 2, and 6 + 4 = 10
    // atoms fit again.
    f.steps[0].molecules = {2, 50};
    KesDbSim lenient;
    SimFile file(f.Build().data);
    lenient.ReadHead(file.get());
    lenient.ReadStep(file.get(), 1);
    EXPECT_EQ(lenient.curMoleculeCount, (std::vector<int> {2, 2}));
}

TEST(KesDbSimNames, UpdateChamolMakesNamesBlankFreeAndDistinct)
{
    struct Case {
        std::vector<CString> in, out;
    };
    // Blanks go first, so "Wa ter" and "Water" collide only afterwards. The first holder keeps its
    // name and later ones take the lowest free number: with "A~1" in use, the third "A" becomes
    // "A~2". Names stay within 16 characters, so when ~9 grows to ~10 the stem loses its N.
    const Case cases[] = {
        {{"Wa ter", "Water"}, {"Water", "Water~1"}},
        {{"A", "A", "A"}, {"A", "A~1", "A~2"}},
        {{"A", "A~1", "A"}, {"A", "A~1", "A~2"}},
        {{"ABCDEFGHIJKLMN~9", "ABCDEFGHIJKLMN~9", "X"}, {"ABCDEFGHIJKLMN~9", "ABCDEFGHIJKLM~10", "X"}},
    };
    for (const Case& c : cases) {
        KesDbSim sim;
        // UpdateChamol works on kindName in place, so the names can be set directly without
        // reading a header.
        sim.kindName = c.in;
        sim.UpdateChamol();
        EXPECT_EQ(sim.kindName, c.out);
    }
}

/*
 * Writes trajectory files with TrajectoryWriter and checks them through two separate readers:
 * KesDbSim, which loads the header and then single steps, and ReadTrajectoryHeader, which stops
 * where the steps begin. WaterAndArgonHeader supplies the known header that the tests write whole,
 * damage in one place, or encode to bytes. A writer takes its header first, then its steps, and is
 * closed before a reader opens the path. The refusal tests start from that same good header, so
 * each failure comes from the one thing that was changed.
 */
#include <gtest/gtest.h>

#include "VeltBS/CFile64.h"
#include "VeltDB/KesDbSim.h"
#include "VeltDB/TrajectoryHeaderReader.h"
#include "VeltDB/TrajectoryWriter.h"
#include "testing/TestEnvironment.h"

#include <filesystem>

using namespace velt::base;
using namespace velt::db;

namespace {

// Three waters and four argon atoms, with every header field set.
TrajectoryHeader WaterAndArgonHeader()
{
    TrajectoryHeader h;
    h.title = "round trip";
    h.text46 = "forty-six";
    h.text80 = "eighty";
    h.totalSteps = 40;
    h.firstStep = 10;
    h.lastStep = 40;
    h.interval = 10;
    h.timeStep = 0.5f;
    h.runInt1 = 1, h.runInt2 = 2, h.runInt3 = 3;
    h.runFloat = 300.0f;
    TrajectoryKind water;
    water.name = "Water";
    water.molecules = 3;
    water.distinctNames = 2;
    water.atomValue = {1, 2, 3};
    water.atomNames = {"O", "H", "H"};
    water.masses = {15.999f, 1.008f, 1.008f};
    water.charges = {-0.82f, 0.41f, 0.41f};
    // Bonds pair up by index and count atoms from 1 within the molecule: 1-2 and 1-3 are the two
    // O-H bonds.
    water.bond1 = {1, 1};
    water.bond2 = {2, 3};
    water.bondTypes = {"1", "1"};
    TrajectoryKind argon;
    argon.name = "Ar";
    argon.molecules = 4;
    argon.distinctNames = 1;
    argon.atomValue = {4};
    argon.atomNames = {"Ar"};
    argon.masses = {39.948f};
    argon.charges = {0.0f};
    h.kinds = {water, argon};
    // The kinds must be in place before this call, because the count comes from them: 3 waters of
    // 3 atoms and 4 argons of 1 give 13. The three start arrays then get 13 entries each, which
    // WriteHeader insists on.
    const int n = h.AtomCount();
    for (int i = 0; i < n; ++i) {
        h.initX.push_back(-0.5f + 0.07f * float(i));
        h.initY.push_back(0.03f * float(i));
        h.initZ.push_back(0.25f - 0.01f * float(i));
    }
    // The nine numbers differ enough off the diagonal (1, 0.5 and 0.25 against zeros) that a
    // reader mixing up rows and columns fails the comparison.
    h.initCell = {20, 0, 0, 1, 21, 0, 0.5f, 0.25f, 22};
    return h;
}

} // namespace

// What the suite's engine writes comes back through the reader unchanged.
TEST(TrajectoryRoundTrip, WriterOutputReadsBackWithEveryValueEqual)
{
    const TrajectoryHeader h = WaterAndArgonHeader();
    const TrajectoryKind& water = h.kinds[0];
    const int n = h.AtomCount();

    testing_support::TempEnvironment env;
    const std::string path = env.Path("run.sim");
    // Both vectors live outside the writer's block because the read-back loop compares against
    // them after the writer is gone.
    std::vector<TrajectoryStep> steps(4);
    std::vector<std::vector<float>> data(4, std::vector<float>(std::size_t(7 * n)));
    std::int64_t headerBytes = 0;
    {
        TrajectoryWriter writer(path);
        writer.WriteHeader(h);
        headerBytes = writer.HeaderBytes();
        for (int s = 0; s < 4; ++s) {
            auto& d = data[std::size_t(s)];
            // The value depends on the index and on the step, so swapped arrays, shifted atoms or
            // a wrong step show up as a mismatch.
            for (std::size_t i = 0; i < d.size(); ++i)
                d[i] = 0.001f * float(i) - 0.05f * float(s) + 1e-6f * float(i * i);
            TrajectoryStep& st = steps[std::size_t(s)];
            for (int i = 0; i < 21; ++i)
                st.monitor[std::size_t(i)] = 1.5f * float(i) + float(s);
            // Replaces the 3 + s that the loop above stored in this slot.
            st.monitor[2] = 9000.0f + float(s);
            for (int i = 0; i < 6; ++i)
                st.extra[std::size_t(i)] = -float(i) - 0.125f * float(s);
            st.cell = {20.0f + float(s), 0, 0, 1, 21, 0, 0.5f, 0.25f, 22};
            const float* p = d.data();
            // The step holds pointers, not copies. Each array is a run of n floats inside d, in
            // the order x, y, z, vx, vy, vz, energy, so d must stay alive and keep its size until
            // WriteStep returns.
            st.x = p, st.y = p + n, st.z = p + 2 * n, st.vx = p + 3 * n, st.vy = p + 4 * n, st.vz = p + 5 * n;
            st.energy = p + 6 * n;
            writer.WriteStep(st);
        }
        // Seven floats of 4 bytes per atom make the 28; with 13 atoms a step takes 28 * 13 + 192 =
        // 556 bytes.
        EXPECT_EQ(writer.StepBytes(), 28 * std::int64_t(n) + 192);
        // Closed here so that the file has its full length before its size is taken and the reader
        // opens it.
        writer.Close();
    }
    // Readers count the steps from the file's size: nothing after the last.
    EXPECT_EQ(std::int64_t(std::filesystem::file_size(path)), headerBytes + 4 * (28 * std::int64_t(n) + 192));

    CFile64 file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    KesDbSim sim;
    // ReadHead comes before ReadStep and does more than the header: stepTime, and the monitor and
    // extra series checked below for the first step, are filled before any step has been read.
    sim.ReadHead(&file);
    EXPECT_STREQ(sim.title, "round trip");
    EXPECT_STREQ(sim.text46, "forty-six");
    EXPECT_STREQ(sim.text80, "eighty");
    EXPECT_EQ(sim.totalSteps, 40);
    EXPECT_EQ(sim.firstStep, 10);
    EXPECT_EQ(sim.lastStep, 40);
    EXPECT_EQ(sim.stepInterval, 10);
    EXPECT_EQ(sim.timeStep, 0.5f);
    EXPECT_EQ(sim.runInt2, 2);
    EXPECT_EQ(sim.runFloat, 300.0f);
    EXPECT_EQ(sim.atomCount, n);
    EXPECT_EQ(sim.storedSteps, 4);
    EXPECT_EQ(sim.headerSize, headerBytes);
    EXPECT_EQ(sim.stepSize, 28 * std::int64_t(n) + 192);
    EXPECT_EQ(sim.kindName, (std::vector<CString> {"Water", "Ar"}));
    EXPECT_EQ(sim.atomValue[0], water.atomValue);
    // Names come back padded with blanks to four characters, although the header was given the
    // bare "Ar".
    EXPECT_EQ(sim.atomName[1][0], "Ar  ");
    EXPECT_EQ(sim.atomMass[0], water.masses);
    EXPECT_EQ(sim.atomCharge[0], water.charges);
    EXPECT_EQ(sim.bondAtom1[0], water.bond1);
    EXPECT_EQ(sim.bondAtom2[0], water.bond2);
    EXPECT_EQ(sim.bondType[0][1], "1");
    EXPECT_EQ(sim.initX, h.initX);
    EXPECT_EQ(sim.initY, h.initY);
    EXPECT_EQ(sim.initZ, h.initZ);
    // The reader's matrix is indexed the other way round from the flat array: initCell[3], which
    // is 1, is i = 1 and j = 0 and lands in orgH[0][1].
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(sim.orgH[j][i], h.initCell[std::size_t(i * 3 + j)]);
    ASSERT_EQ(sim.stepTime.size(), 4u);
    // The last step is number 40, so its time is 40 * 0.5 * 0.001 = 0.02. The product may round
    // differently in the reader, hence the comparison with a tolerance.
    EXPECT_FLOAT_EQ(sim.stepTime[3], 40 * 0.5f * 0.001f);

    for (int s = 0; s < 4; ++s) {
        const TrajectoryStep& st = steps[std::size_t(s)];
        for (int i = 0; i < 21; ++i) {
            // The reader scales some series while loading: 1 and 15 to 20 by 9869.232, 3, 4 and 12
            // to 14 by 1e7, the others not at all. Series 1 of the first step is written as 1.5
            // and comes back as about 14803.85. The factors are floats here so that the products
            // match exactly.
            float expected = st.monitor[std::size_t(i)];
            if (i == 1 || i >= 15)
                expected *= 9869.232f;
            else if (i == 3 || i == 4 || (i >= 12 && i <= 14))
                expected *= 1e7f;
            EXPECT_EQ(sim.monitor[i][std::size_t(s)], expected) << "series " << i << " step " << s;
        }
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(sim.extra[i][std::size_t(s)], st.extra[std::size_t(i)]);

        // Steps are numbered from 1 for ReadStep but from 0 in the monitor and extra series.
        sim.ReadStep(&file, s + 1);
        const auto& d = data[std::size_t(s)];
        const std::vector<float>* arrays[7] = {&sim.x, &sim.y, &sim.z, &sim.vx, &sim.vy, &sim.vz, &sim.energy};
        // Array a starts at a * n in the written block: with 13 atoms, vx of atom 2 is element 3 *
        // 13 + 2 = 41. ASSERT stops at the first mismatch instead of reporting one for each atom.
        for (int a = 0; a < 7; ++a)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ((*arrays[a])[std::size_t(i)], d[std::size_t(a * n + i)]) << "array " << a << " atom " << i;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(sim.curH[j][i], st.cell[std::size_t(i * 3 + j)]);
    }
}

TEST(TrajectoryWriter, RefusesInconsistentHeadersAndStepsBeforeTheHeader)
{
    testing_support::TempEnvironment env;
    TrajectoryWriter w(env.Path("bad.sim"));
    TrajectoryStep st;
    // No header has been written yet, so the atom count that a step's arrays must match is
    // unknown.
    EXPECT_THROW(w.WriteStep(st), TrajectoryWriteError);
    TrajectoryHeader h = WaterAndArgonHeader();
    // Leaves 12 x values for 13 atoms.
    h.initX.pop_back();
    EXPECT_THROW(w.WriteHeader(h), TrajectoryWriteError);
    // Built afresh, so the short charge list is the only fault and the earlier one cannot cause
    // the throw.
    h = WaterAndArgonHeader();
    h.kinds[0].charges.pop_back();
    EXPECT_THROW(w.WriteHeader(h), TrajectoryWriteError);
    // The constructor itself reports a path whose folder does not exist; no write is needed to
    // find out.
    EXPECT_THROW(TrajectoryWriter(env.Path("missing/folder/x.sim")), TrajectoryWriteError);
}

// The header reader gives back what the writer wrote: encoded again, the
// bytes are the same, and it ends where the steps begin.
TEST(TrajectoryHeaderReader, ReadsBackTheWritersHeader)
{
    const TrajectoryHeader h = WaterAndArgonHeader();
    testing_support::TempEnvironment env;
    const std::string path = env.Path("run.sim");
    std::int64_t headerBytes = 0;
    {
        TrajectoryWriter writer(path);
        writer.WriteHeader(h);
        headerBytes = writer.HeaderBytes();
        // The step is there to put bytes behind the header: a reader that returned the file's size
        // instead of the header's end would fail. Its values do not matter.
        std::vector<float> d(std::size_t(7 * h.AtomCount()), 0.25f);
        TrajectoryStep st;
        const float* p = d.data();
        const int n = h.AtomCount();
        st.x = p, st.y = p + n, st.z = p + 2 * n, st.vx = p + 3 * n, st.vy = p + 4 * n, st.vz = p + 5 * n;
        st.energy = p + 6 * n;
        writer.WriteStep(st);
        writer.Close();
    }
    TrajectoryHeader back;
    EXPECT_EQ(velt::db::ReadTrajectoryHeader(path, back), headerBytes);
    // Comparing the encoded bytes covers the fields that go into the file without naming each one.
    EXPECT_EQ(TrajectoryWriter::EncodeHeader(back), TrajectoryWriter::EncodeHeader(h));
    EXPECT_EQ(back.kinds[1].name, "Ar");
    EXPECT_EQ(back.kinds[0].bondTypes, h.kinds[0].bondTypes);
    EXPECT_EQ(back.stepLayout, h.stepLayout);
}

TEST(TrajectoryHeaderReader, RefusesWhatIsNoTrajectoryContradictsItselfOrEndsEarly)
{
    testing_support::TempEnvironment env;
    const std::vector<unsigned char> good = TrajectoryWriter::EncodeHeader(WaterAndArgonHeader());
    // Mode "wb" empties the file first, so the shared name keeps no bytes from a longer earlier
    // case. Empty input skips fwrite, as data() may then be null.
    const auto write = [&env](const std::vector<unsigned char>& bytes) {
        const std::string path = env.Path("bad.sim");
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return path;
    };
    // Turns the outcome into a word: the two groups of header errors, a failure to read the record
    // structure, or success. Another exception type would escape and fail the test.
    const auto kindOf = [&write](const std::vector<unsigned char>& bytes) {
        TrajectoryHeader h;
        try {
            velt::db::ReadTrajectoryHeader(write(bytes), h);
        } catch (const velt::db::TrajectoryHeaderError& e) {
            return e.GetKind() == velt::db::TrajectoryHeaderError::kNotATrajectory ? "not a trajectory" : "counts";
        } catch (const velt::base::ByteReadError&) {
            return "framing";
        }
        return "read";
    };
    // Byte offsets in the writer's layout: the counts record's atom count,
    // and the molecules of the first kind in the kinds record.
    const std::size_t atomCountAt = 12 + 264 + 54 + 88 + 28 + 32 + 4;
    // The sums come to 482 for the atom count and 554 for the molecules. A change in the writer's
    // record layout moves both, and the cases would then damage other fields.
    const std::size_t firstMoleculesAt = atomCountAt + 24 + 8 + 32 + 8;
    struct Case {
        const char* what;
        std::size_t at;
        std::int32_t value;
        const char* outcome;
    } cases[] = {
        {"a first record of 8 bytes", 0, 8, "not a trajectory"},
        {"negative atom count", atomCountAt, -1, "counts"},
        {"atoms the kinds do not hold", atomCountAt, 9, "counts"},
        {"negative molecules", firstMoleculesAt, -3, "counts"},
        {"a title record of the wrong length", 12, 255, "framing"},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> b = good;
        // Stores the value with its highest byte first: 255 becomes 00 00 00 FF. The cast to
        // unsigned keeps the shifts well defined for negative values.
        for (int i = 0; i < 4; ++i)
            b[c.at + std::size_t(i)] = static_cast<unsigned char>(std::uint32_t(c.value) >> (24 - 8 * i));
        EXPECT_STREQ(kindOf(b), c.outcome) << c.what;
    }
    // Guards the cases above: the undamaged header is accepted, even with no steps behind it.
    EXPECT_STREQ(kindOf(good), "read");
    // Tries cuts 7 bytes apart, starting with an empty file. The kind of refusal may vary with the
    // place of the cut; only success is ruled out.
    for (std::size_t cut = 0; cut < good.size(); cut += 7)
        EXPECT_STRNE(kindOf(std::vector<unsigned char>(good.begin(), good.begin() + std::ptrdiff_t(cut))), "read")
            << "cut at " << cut;
}

// Merges two trajectories of about 1 GiB each (100,000 atoms, a run and its
// continuation) and compares the time with a plain block copy of the same
// step bytes into one file. Rounds alternate; min, median and max are shown.
//
//   MergeBench [folder]   (the files are written there and removed)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "VeltBS/CFile64.h"
#include "VeltDB/KesDbSim.h"
#include "VeltDB/TrajectoryWriter.h"
#include "VeltDocument/MrgSim.h"

using namespace velt::base;
using namespace velt::db;
using namespace velt::doc;

namespace {

// Times a trajectory merge against a raw copy of the same bytes. The first trajectory is written
// once, and the second is kept under a spare name, from which each round restores it so that both
// timings start from the same input. Within a round the copy runs before the merge, while the
// second file is still as restored. The times are gathered in two lists and compared by their
// medians.
constexpr int kAtoms = 100000;
constexpr int kSteps = 380; // about 1.06 GB of steps per file
constexpr int kRounds = 5;
// 50 × 1024 × 1024 bytes. A step's seven arrays take 7 × 100,000 × 4 bytes = 2.8 MB, so one full
// block spans about 18 steps.
constexpr std::size_t kBlock = 52428800;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void WriteTrajectory(const std::string& path, const char* title)
{
    TrajectoryHeader h;
    h.title = title;
    h.totalSteps = kSteps, h.firstStep = 1, h.lastStep = kSteps, h.interval = 1;
    h.timeStep = 1.0f;
    TrajectoryKind ar;
    ar.name = "AR";
    ar.molecules = kAtoms;
    ar.distinctNames = 1;
    ar.atomValue = {1};
    ar.atomNames = {"Ar"};
    ar.masses = {39.948f};
    ar.charges = {0.0f};
    h.kinds = {ar};
    h.initX.assign(kAtoms, 0.1f);
    h.initY.assign(kAtoms, 0.2f);
    h.initZ.assign(kAtoms, 0.3f);
    h.initCell = {100, 0, 0, 0, 100, 0, 0, 0, 100};
    TrajectoryWriter w(path);
    w.WriteHeader(h);
    std::vector<float> v(kAtoms);
    for (int s = 0; s < kSteps; ++s) {
        for (int i = 0; i < kAtoms; ++i)
            v[std::size_t(i)] = float(s) * 1e-3f + float(i) * 1e-6f;
        TrajectoryStep st;
        st.cell = h.initCell;
        // All seven arrays point at the one buffer, so v has to outlive the WriteStep call and is
        // refilled before the next. Its values run from 0 to about 0.479 (step 379, atom 99,999).
        st.x = st.y = st.z = st.vx = st.vy = st.vz = st.energy = v.data();
        w.WriteStep(st);
    }
    w.Close();
}

std::int64_t HeaderBytes(const std::string& path)
{
    CFile64 file;
    file.Open(path.c_str(), CFile::modeRead);
    KesDbSim sim;
    sim.ReadHead(&file);
    return sim.headerSize;
}

// The same step bytes into one new file, in blocks of the merge's size.
void PlainCopy(const std::string& a, const std::string& b, std::int64_t header, const std::string& out)
{
    // O_TRUNC empties the previous round's copy, so every round writes the file from its start.
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::unique_ptr<char[]> buffer(new char[kBlock]);
    for (const std::string* in : {&a, &b}) {
        const int fd = ::open(in->c_str(), O_RDONLY);
        ::lseek(fd, header, SEEK_SET);
        ssize_t n;
        // The last read of a file is usually shorter than a block, so n bytes are written, not
        // kBlock. A short write aborts the run, and no time is reported for an incomplete copy.
        while ((n = ::read(fd, buffer.get(), kBlock)) > 0)
            if (::write(o, buffer.get(), std::size_t(n)) != n)
                std::abort();
        ::close(fd);
    }
    ::close(o);
}

// Takes the times by value, so the sort leaves the caller's list in round order. The list must not
// be empty; with five rounds the median is t[2].
void Report(const char* what, std::vector<double> t)
{
    std::sort(t.begin(), t.end());
    std::printf("%-12s min %.3f s  median %.3f s  max %.3f s\n", what, t.front(), t[t.size() / 2], t.back());
}

} // namespace

int main(int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : ".";
    const std::string a = dir + "/bench_a.sim", bNew = dir + "/bench_b.sim", bKeep = dir + "/bench_b.keep";
    std::printf("writing two trajectories of %d atoms x %d steps ...\n", kAtoms, kSteps);
    WriteTrajectory(a, "first");
    WriteTrajectory(bKeep, "second");
    // The explicit length 15 (4 + 4 + 7 bytes) keeps the zero bytes, at which a plain C string
    // would end. The text names the first trajectory, which the Merge call itself does not pass.
    std::ofstream(dir + "/bench_b.zep", std::ios::binary)
        << std::string("\xcd\xb0\xb3\xba\0\0\0\0bench_a", 15) + std::string(249 + 64, '\0');
    const std::int64_t header = HeaderBytes(a);

    std::vector<double> merge, copy;
    for (int round = 0; round < kRounds; ++round) {
        std::remove(bNew.c_str());
        {
            // The inner scope closes both streams, so the restored file is flushed before the
            // clock starts.
            std::ifstream in(bKeep, std::ios::binary);
            std::ofstream out(bNew, std::ios::binary);
            out << in.rdbuf();
        }
        auto t0 = Clock::now();
        PlainCopy(a, bNew, header, dir + "/bench_copy.sim");
        copy.push_back(Seconds(t0));
        t0 = Clock::now();
        velt::doc::MrgSim m;
        const int r = m.Merge("bench_b", dir.c_str(), dir.c_str(), ".zep", ".sim", ".tmp");
        merge.push_back(Seconds(t0));
        if (r != 0) {
            std::printf("merge failed: %d %s\n", r, m.GetErrorText().GetString());
            return 1;
        }
    }
    Report("block copy", copy);
    Report("merge", merge);
    // Report sorted only its own copies, so the lists are sorted here before their middle elements
    // are taken.
    std::sort(copy.begin(), copy.end());
    std::sort(merge.begin(), merge.end());
    std::printf("merge / copy (medians): %.2f\n", merge[merge.size() / 2] / copy[copy.size() / 2]);
    for (const char* f : {"bench_a.sim", "bench_b.sim", "bench_b.keep", "bench_b.zep", "bench_copy.sim"})
        std::remove((dir + "/" + f).c_str());
    return 0;
}

// Loading a trajectory's monitored series into a slot against plain reads
// of its step-value records, on a trajectory of 100 atoms and 20,000 stored
// steps. Prints the load average at the start and min / median / max of
// each over alternating runs, and the ratio of the medians.
#include "../tests/MonitorSim.h"
#include "gauge/StateDoc.h"
#include "VeltBS/CFile64.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr int kAtoms = 100;
constexpr int kSteps = 20000;
constexpr int kRuns = 7;

double Ms(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

float BigEndianFloat(const unsigned char* p)
{
    const std::uint32_t u = std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// The first two records of every step (monitored and extra values), read
// one step at a time and decoded.
double PlainReads(const std::string& path, std::int64_t header, std::int64_t step, std::vector<float>& out)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return -1;
    constexpr int kMonitor = 21, kExtra = 6;
    unsigned char buf[8 + 4 * kMonitor + 8 + 4 * kExtra];
    out.assign(std::size_t(kSteps) * (kMonitor + kExtra), 0.0f);
    for (int s = 0; s < kSteps; ++s) {
        std::fseek(f, long(header + s * step), SEEK_SET);
        if (std::fread(buf, 1, sizeof buf, f) != sizeof buf)
            break;
        float* o = out.data() + std::size_t(s) * (kMonitor + kExtra);
        for (int i = 0; i < kMonitor; ++i)
            o[i] = BigEndianFloat(buf + 4 + 4 * i);
        for (int i = 0; i < kExtra; ++i)
            o[kMonitor + i] = BigEndianFloat(buf + 8 + 4 * kMonitor + 4 + 4 * i);
    }
    std::fclose(f);
    return 0;
}

void Report(const char* what, std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    std::printf("%-34s min %8.2f  median %8.2f  max %8.2f ms\n", what, v.front(), v[v.size() / 2], v.back());
}

} // namespace

int main()
{
    double load[3] = {};
    if (std::FILE* l = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(l, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3)
            load[0] = -1;
        std::fclose(l);
    }
    std::printf("load average at start: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    const auto dir = std::filesystem::temp_directory_path() / "gauge-load-bench";
    std::filesystem::create_directories(dir);
    const std::string path = gauge_test::WriteMonitorSim((dir / "bench.sim").string(), kSteps, kAtoms);
    std::printf("trajectory: %d atoms, %d steps, %.1f MB\n", kAtoms, kSteps,
                double(std::filesystem::file_size(path)) / 1e6);
    velt::gauge::CStateDoc doc;
    std::string error;
    if (!doc.Load(path, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::vector<double> loads, plains;
    std::vector<float> values;
    // The reader's own layout gives where the steps lie.
    velt::db::KesDbSim probe;
    {
        velt::base::CFile64 f;
        f.Open(path.c_str(), CFile::modeRead);
        probe.ReadHead(&f);
    }
    for (int r = 0; r < kRuns; ++r) {
        auto t = std::chrono::steady_clock::now();
        doc.SetCurrent(1);
        doc.Load(path, error);
        loads.push_back(Ms(t));
        t = std::chrono::steady_clock::now();
        PlainReads(path, probe.headerSize, probe.stepSize, values);
        plains.push_back(Ms(t));
    }
    Report("load into a slot (ReadHead)", loads);
    Report("plain reads of the step values", plains);
    std::sort(loads.begin(), loads.end());
    std::sort(plains.begin(), plains.end());
    std::printf("ratio of medians: %.2f\n", loads[kRuns / 2] / plains[kRuns / 2]);
    std::filesystem::remove_all(dir);
    return 0;
}

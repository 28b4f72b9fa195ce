// Reading a result file of 1,000,000 rows into a slot against a plain
// line-and-number parse of the same file. Prints the load average at the
// start, min / median / max of each over alternating runs, and the ratio
// of the medians.
#include "../tests/ResultFixture.h"
#include "curvist/ResultDoc.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

constexpr int kRows = 1000000;
constexpr int kRuns = 7;

double Ms(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

// Every line split off, every "x y" line converted with strtod.
double PlainParse(const std::string& path, std::vector<double>& xs, std::vector<double>& ys)
{
    std::ifstream in(path, std::ios::binary);
    std::string line;
    xs.clear();
    ys.clear();
    int n = 0;
    while (std::getline(in, line)) {
        if (++n <= 8)
            continue;
        char* end = nullptr;
        const double x = std::strtod(line.c_str(), &end);
        if (end == line.c_str())
            continue;
        xs.push_back(x);
        ys.push_back(std::strtod(end, nullptr));
    }
    return double(xs.size());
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
    const auto dir = std::filesystem::temp_directory_path() / "curvist-read-bench";
    std::filesystem::create_directories(dir);
    // One type pair and the total: two curves of a million rows.
    const std::string path = curvist_test::WritePar((dir / "bench.par").string(), 1, 0, kRows);
    std::printf("result file: 2 curves of %d rows, %.1f MB\n", kRows, double(std::filesystem::file_size(path)) / 1e6);
    velt::curvist::CSelfDriftDoc doc;
    std::vector<double> reads, plains, xs, ys;
    std::string error;
    for (int r = 0; r < kRuns; ++r) {
        auto t = std::chrono::steady_clock::now();
        if (!doc.Load(path, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        reads.push_back(Ms(t));
        t = std::chrono::steady_clock::now();
        PlainParse(path, xs, ys);
        plains.push_back(Ms(t));
    }
    Report("read into a slot", reads);
    Report("plain line-and-number parse", plains);
    std::sort(reads.begin(), reads.end());
    std::sort(plains.begin(), plains.end());
    std::printf("ratio of medians: %.2f\n", reads[kRuns / 2] / plains[kRuns / 2]);
    std::filesystem::remove_all(dir);
    return 0;
}

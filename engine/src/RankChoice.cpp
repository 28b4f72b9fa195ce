#include "RankChoice.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <string>
#include <thread>

namespace velt::engine {

namespace {

struct CpuTimes {
    unsigned long long idle = 0, total = 0;
};

// Per core: idle and total jiffies, by core number.
std::vector<CpuTimes> ReadCpuTimes()
{
    std::vector<CpuTimes> times;
    std::ifstream stat("/proc/stat");
    std::string line;
    while (std::getline(stat, line)) {
        if (line.rfind("cpu", 0) != 0 || line.size() < 4 || !std::isdigit(static_cast<unsigned char>(line[3])))
            continue;
        std::istringstream words(line.substr(3));
        std::size_t core = 0;
        words >> core;
        CpuTimes t;
        unsigned long long v = 0;
        for (int field = 0; words >> v; ++field) {
            // user nice system idle iowait irq softirq steal (guests are inside user).
            if (field < 8)
                t.total += v;
            if (field == 3 || field == 4)
                t.idle += v;
        }
        if (core < 4096) {
            if (times.size() <= core)
                times.resize(core + 1);
            times[core] = t;
        }
    }
    return times;
}

} // namespace

std::vector<int> AllowedCores()
{
    std::vector<int> cores;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set))
                cores.push_back(c);
    if (cores.empty())
        cores.push_back(0);
    return cores;
}

std::vector<double> BusyShares(const std::vector<int>& cores)
{
    const auto before = ReadCpuTimes();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto after = ReadCpuTimes();
    std::vector<double> busy;
    for (int c : cores) {
        const auto i = static_cast<std::size_t>(c);
        if (i >= before.size() || i >= after.size() || after[i].total <= before[i].total)
            return {};
        const double total = double(after[i].total - before[i].total);
        const double idle = double(after[i].idle - before[i].idle);
        busy.push_back(std::clamp(1.0 - idle / total, 0.0, 1.0));
    }
    return busy;
}

int IdleAllowedCores(int allowed, int total, double load, const std::vector<double>& busy)
{
    allowed = std::max(1, allowed);
    total = std::max(allowed, total);
    // What the load leaves over once the cores outside the set have taken their share.
    const double loadHere = std::max(0.0, load - double(total - allowed));
    int idle = allowed - static_cast<int>(std::ceil(loadHere - 0.25));
    if (static_cast<int>(busy.size()) == allowed) {
        double sum = 0.0;
        for (double b : busy)
            sum += b;
        idle = std::min(idle, allowed - static_cast<int>(std::ceil(sum - 0.25)));
    }
    return std::clamp(idle, 1, allowed);
}

} // namespace velt::engine

// Forwarding one live block of 100,000 atoms with a full 10,000-sample tail
// to a stub live viewer (socket, server start-up excluded, block check and
// answer included), against the same bytes over a plain socket pair with a
// thread that reads them and answers, in alternating pairs: min, median and
// max of the times and of each pair's ratio.
#include "VeltDB/LiveBlock.h"
#include "platform/GlobalMemory.h"
#include "platform/LocalServer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kAtoms = 100000;
constexpr int kRounds = 200;

std::vector<std::uint8_t> BigBlock()
{
    velt::db::LiveSnapshot s;
    s.stepCount = 20000;
    s.currentStep = velt::db::kTailLimit;
    s.timeStep = 2.0f;
    velt::db::LiveKind ar;
    ar.name = "Ar";
    ar.molecules = kAtoms;
    ar.atomNames = {"Ar"};
    ar.masses = {39.948f};
    s.kinds = {ar};
    s.cell = {100, 0, 0, 0, 100, 0, 0, 0, 100};
    s.x.resize(kAtoms);
    s.y.resize(kAtoms);
    s.z.resize(kAtoms);
    for (int i = 0; i < kAtoms; ++i)
        s.x[i] = s.y[i] = s.z[i] = float(i % 1000) / 1000.0f - 0.5f;
    for (auto& series : s.series)
        series.assign(velt::db::kTailLimit, 1.0f);
    s.cells.assign(9 * velt::db::kTailLimit, 100.0f);
    return velt::db::WriteLiveBlock(s);
}

bool ReadAll(int fd, void* p, std::size_t n)
{
    auto* c = static_cast<char*>(p);
    while (n) {
        const ssize_t r = ::recv(fd, c, n, 0);
        if (r <= 0)
            return false;
        c += r;
        n -= std::size_t(r);
    }
    return true;
}

bool WriteAll(int fd, const void* p, std::size_t n)
{
    auto* c = static_cast<const char*>(p);
    while (n) {
        const ssize_t r = ::send(fd, c, n, MSG_NOSIGNAL);
        if (r <= 0)
            return false;
        c += r;
        n -= std::size_t(r);
    }
    return true;
}

struct Spread {
    double min, median, max;
};

Spread SpreadOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

} // namespace

int main()
{
    double load[3] = {0.0, 0.0, 0.0};
    ::getloadavg(load, 3);
    std::printf("load average %.2f %.2f %.2f at the start; %u cores\n", load[0], load[1], load[2],
                std::thread::hardware_concurrency());
    const auto bytes = BigBlock();
    std::printf("block: %d atoms, %d tail samples, %zu bytes\n", kAtoms, velt::db::kTailLimit, bytes.size());

    // A private registry and socket folder; the stub viewer stands for Atomscope.
    char root[] = "/tmp/velt-bench-XXXXXX";
    if (!::mkdtemp(root))
        return 1;
    const std::string base = root;
    std::filesystem::create_directories(base + "/run");
    std::filesystem::permissions(base + "/run", std::filesystem::perms::owner_all);
    std::filesystem::create_directories(base + "/config");
    ::setenv("XDG_RUNTIME_DIR", (base + "/run").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
    ::unsetenv("VELT_REGISTRY_FILE");
    ::unsetenv("VELT_STUB_VIEWER_LOG");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::RegisterServerClass(
        {"Atomscope.DataObjImpl", "{C41E6CE4-F22F-11D4-A250-00D0B75253B4}", VELT_STUB_ATOMSCOPE});

    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);

    std::unique_ptr<platform::LocalObject> viewer;
    if (platform::LocalObject::Create("Atomscope.DataObjImpl", platform::ServerUse::Multiple, viewer) !=
        platform::S_OK) {
        std::fprintf(stderr, "cannot start the stub viewer\n");
        return 1;
    }
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
        return 1;
    std::thread reader([fd = pair[1], size = bytes.size()] {
        std::vector<std::uint8_t> in;
        for (;;) {
            std::uint64_t n = 0;
            if (!ReadAll(fd, &n, sizeof n))
                return;
            in.resize(n);
            if (!ReadAll(fd, in.data(), n))
                return;
            const std::int32_t answer = in.size() == size ? 0 : 1;
            WriteAll(fd, &answer, sizeof answer);
        }
    });

    // Alternating pairs: one block forwarded, then the same bytes over the
    // plain socket pair; two warm-up pairs are not counted.
    std::vector<double> forwarded, plain, ratio;
    for (int r = 0; r < kRounds + 2; ++r) {
        auto t0 = Clock::now();
        if (viewer->SetData(velt::db::kLiveBlockFormat, block) != platform::S_OK) {
            std::fprintf(stderr, "the viewer refused the block\n");
            return 1;
        }
        const double f = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        t0 = Clock::now();
        const std::uint64_t n = bytes.size();
        std::int32_t answer = -1;
        if (!WriteAll(pair[0], &n, sizeof n) || !WriteAll(pair[0], bytes.data(), bytes.size()) ||
            !ReadAll(pair[0], &answer, sizeof answer))
            return 1;
        const double p = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (r >= 2) {
            forwarded.push_back(f);
            plain.push_back(p);
            ratio.push_back(f / p);
        }
    }
    viewer.reset();
    GlobalFree(block);
    ::shutdown(pair[0], SHUT_RDWR);
    reader.join();
    ::close(pair[0]);
    ::close(pair[1]);
    std::filesystem::remove_all(base);

    const Spread f = SpreadOf(forwarded), p = SpreadOf(plain), q = SpreadOf(ratio);
    std::printf("%d alternating pairs\n", kRounds);
    std::printf("forwarded to the stub viewer: %.3f min  %.3f median  %.3f max  ms\n", f.min, f.median, f.max);
    std::printf("plain socket pair:            %.3f min  %.3f median  %.3f max  ms\n", p.min, p.median, p.max);
    std::printf("ratio of each pair:           %.2f min  %.2f median  %.2f max  (goal: at most 1.5)\n", q.min,
                q.median, q.max);
    return 0;
}

// Forwarding one live block of 100,000 atoms with a full 10,000-sample tail
// to a stub live viewer (socket, server start-up excluded, block check and
// answer included), against the same bytes over a plain socket pair with a
// thread that reads them and answers.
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

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main()
{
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
    std::vector<double> forwarded;
    for (int r = 0; r < kRounds + 2; ++r) {
        const auto t0 = Clock::now();
        if (viewer->SetData(velt::db::kLiveBlockFormat, block) != platform::S_OK) {
            std::fprintf(stderr, "the viewer refused the block\n");
            return 1;
        }
        if (r >= 2)
            forwarded.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    viewer.reset();
    GlobalFree(block);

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
    std::vector<double> plain;
    for (int r = 0; r < kRounds + 2; ++r) {
        const auto t0 = Clock::now();
        const std::uint64_t n = bytes.size();
        std::int32_t answer = -1;
        if (!WriteAll(pair[0], &n, sizeof n) || !WriteAll(pair[0], bytes.data(), bytes.size()) ||
            !ReadAll(pair[0], &answer, sizeof answer))
            return 1;
        if (r >= 2)
            plain.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    ::shutdown(pair[0], SHUT_RDWR);
    reader.join();
    ::close(pair[0]);
    ::close(pair[1]);
    std::filesystem::remove_all(base);

    // The fastest round shows the cost itself; the median what a busy machine adds.
    const double f = Median(forwarded), p = Median(plain);
    const double fMin = *std::min_element(forwarded.begin(), forwarded.end());
    const double pMin = *std::min_element(plain.begin(), plain.end());
    std::printf("forwarded to the stub viewer: %.3f ms fastest, %.3f ms median of %d\n", fMin, f, kRounds);
    std::printf("plain socket pair:            %.3f ms fastest, %.3f ms median of %d\n", pMin, p, kRounds);
    std::printf("ratio: %.2f fastest, %.2f median (goal: at most 1.5)\n", fMin / pMin, f / p);
    return 0;
}

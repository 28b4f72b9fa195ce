// Times Velt opening a 100,002-atom MD input document (a water box) from
// its command line to the first frame drawn, and the memory that opening
// takes: each run is a fresh process with a fresh home, as a new user
// starts the program, and runs with the document alternate with runs of the
// program without one, so that the pairs' differences give the document's
// own share: min / median / max of the times and of the resident bytes an
// atom. Run it under an X server (xvfb-run -a ZepOpenBench).
//
//   ZepOpenBench [pairs (7)]
#include "CZepApp.h"
#include "VeltDB/DbBondV.h"
#include "VeltDB/KesDbAtomV.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltDocument/CZepDoc.h"
#include "platform/ui/Application.h"
#include "platform/ui/GlHost.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace velt::base;
using namespace velt::db;

namespace {

constexpr int kWaters = 33334;

KesDbMolecule* Water(double x, double y, double z)
{
    auto* m = new KesDbMolecule("WAT");
    m->AppendAtom(new KesDbAtomV("O   ", Vertex3D(x, y, z), 15.999, -0.82, 0.7));
    m->AppendAtom(new KesDbAtomV("H   ", Vertex3D(x + 0.0012, y + 0.0009, z), 1.008, 0.41, 0.3));
    m->AppendAtom(new KesDbAtomV("H   ", Vertex3D(x - 0.0012, y + 0.0009, z), 1.008, 0.41, 0.3));
    m->AppendBond(new DbBondV("1 ", 1, 2));
    m->AppendBond(new DbBondV("1 ", 1, 3));
    m->UpdateAtomTypeList();
    m->UpdateBondTypeList();
    return m;
}

// 33,334 waters on a 33 × 33 × 31 grid in a 100 Å cube.
int WriteDocument(const char* path)
{
    velt::doc::CZepDoc doc;
    doc.OnNewDocument();
    KesDbZep& system = doc.GetSystem();
    system.a = system.b = system.c = 100.0;
    system.alpha = system.beta = system.gamma = 90.0;
    int n = 0;
    for (int i = 0; i < 33 && n < kWaters; ++i)
        for (int j = 0; j < 33 && n < kWaters; ++j)
            for (int k = 0; k < 31 && n < kWaters; ++k, ++n)
                system.AppendMol(Water((i + 0.5) / 33.0, (j + 0.5) / 33.0, (k + 0.5) / 31.0));
    system.UpdateMolTypeList();
    doc.RebuildMolTypes(TRUE);
    return doc.OnSaveDocument(path) ? 0 : 1;
}

std::size_t ResidentBytes()
{
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return std::size_t(resident) * std::size_t(::sysconf(_SC_PAGESIZE));
}

// The program as Velt's main runs it, with the path (if any) on its
// command line; prints the seconds from the start of the process to the
// first frame drawn and the resident bytes then, and ends there.
int OpenAndDraw(int argc, char** argv, const std::vector<std::string>& args)
{
    const auto start = std::chrono::steady_clock::now();
    platform::ui::Application app(argc, argv, "Velt");
    velt::mainwin::CZepApp zep;
    const velt::mainwin::StartResult started = zep.InitInstance(args);
    if (!started.run)
        return 2;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* host = dynamic_cast<platform::ui::GlHost*>(w))
            QObject::connect(host, &QOpenGLWidget::frameSwapped, [start] {
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                std::printf("%.4f %zu\n", seconds, ResidentBytes());
                std::fflush(stdout);
                std::_Exit(0);
            });
    app.Run();
    return 3;
}

// Runs this program with args in a fresh home; its one output line.
bool RunChild(const std::string& self, const std::vector<std::string>& args, const std::string& home, double& seconds,
              std::size_t& resident)
{
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    std::vector<std::string> env = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config"};
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("HOME=", 0) != 0 && v.rfind("XDG_CONFIG_HOME=", 0) != 0 && v.rfind("VELT_REGISTRY_FILE=", 0) != 0)
            env.push_back(v);
    }
    std::vector<char*> envp, argv = {const_cast<char*>(self.c_str())};
    for (auto& v : env)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> copy = args;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; spawned == 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    ::close(out[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    return std::sscanf(text.c_str(), "%lf %zu", &seconds, &resident) == 2;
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

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "write" && args.size() == 2) {
        platform::ui::Application app(argc, argv, "Velt");
        return WriteDocument(args[1].c_str());
    }
    if (!args.empty() && args[0] == "open")
        return OpenAndDraw(argc, argv, {args.begin() + 1, args.end()});

    const int pairs = std::max(1, args.empty() ? 7 : std::atoi(args[0].c_str()));
    double load[3] = {0.0, 0.0, 0.0};
    ::getloadavg(load, 3);
    std::printf("load average %.2f %.2f %.2f at the start; %u cores\n", load[0], load[1], load[2],
                std::thread::hardware_concurrency());
    std::string folder = (std::filesystem::temp_directory_path() / "velt-open-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        return 1;
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    const std::string document = folder + "/water.zep";
    {
        std::vector<char*> childArgv = {const_cast<char*>(self.c_str()), const_cast<char*>("write"),
                                        const_cast<char*>(document.c_str()), nullptr};
        pid_t pid = 0;
        int status = 0;
        if (::posix_spawn(&pid, self.c_str(), nullptr, nullptr, childArgv.data(), environ) != 0 ||
            ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "cannot write the document\n");
            return 1;
        }
    }
    const int atoms = 3 * kWaters;
    std::printf("document %s: %d atoms, %.1f MB; %d alternating pairs of a start without it and a start with it\n",
                document.c_str(), atoms, double(std::filesystem::file_size(document)) / 1e6, pairs);

    std::vector<double> empty, opened, extra, perAtom;
    for (int p = 0; p < pairs; ++p) {
        double s0 = 0.0, s1 = 0.0;
        std::size_t r0 = 0, r1 = 0;
        if (!RunChild(self, {"open"}, folder + "/home", s0, r0) ||
            !RunChild(self, {"open", document}, folder + "/home", s1, r1)) {
            std::fprintf(stderr, "a start did not draw a frame\n");
            std::filesystem::remove_all(folder);
            return 1;
        }
        empty.push_back(s0);
        opened.push_back(s1);
        extra.push_back(s1 - s0);
        perAtom.push_back((double(r1) - double(r0)) / atoms);
    }
    std::filesystem::remove_all(folder);
    const Spread e = SpreadOf(empty), o = SpreadOf(opened), x = SpreadOf(extra), b = SpreadOf(perAtom);
    std::printf("start to first frame, no document  %.3f min  %.3f median  %.3f max  s\n", e.min, e.median, e.max);
    std::printf("start to first frame, the document %.3f min  %.3f median  %.3f max  s  (goal: below 1 s)\n", o.min,
                o.median, o.max);
    std::printf("the document's share of each pair  %.3f min  %.3f median  %.3f max  s\n", x.min, x.median, x.max);
    std::printf("resident bytes an atom (pairs)     %.0f min  %.0f median  %.0f max  (goal: below 400)\n", b.min,
                b.median, b.max);
    return 0;
}

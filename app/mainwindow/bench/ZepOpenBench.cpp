// Times Velt opening a 100,002-atom MD input document (a water box) from
// its command line to the first frame drawn, and the memory that opening
// takes: each run is a fresh process with a fresh home, as a new user
// starts the program, and runs with the document alternate with runs of the
// program without one, so that the pairs' differences give the document's
// own share: min / median / max of the times (wall, and processor time of
// the process, which a busy machine inflates less) and of the resident
// bytes an atom. Run it under an X server (xvfb-run -a ZepOpenBench).
//
//   ZepOpenBench [pairs (7)]
#include "AppSettings.h"
#include "VeltDB/KesEnv.h"
#include "CZepApp.h"
#include "WaterBox.h"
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


namespace {

// The water box, saved as an MD input document.
int WriteDocument(const char* path)
{
    velt::doc::CZepDoc doc;
    doc.OnNewDocument();
    bench::FillWaterBox(doc.GetSystem());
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
    // A user past the first start: no folder question, no welcome dialog.
    velt::db::KesEnv::ReadSystem();
    velt::db::KesEnv::PreparePrivateEnv();
    velt::mainwin::AppProfile().WriteProfileInt(velt::mainwin::kSettings, velt::mainwin::kShowWelcome, 0);
    velt::mainwin::CZepApp zep;
    const velt::mainwin::StartResult started = zep.InitInstance(args);
    if (!started.run)
        return 2;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* host = dynamic_cast<platform::ui::GlHost*>(w))
            QObject::connect(host, &QOpenGLWidget::frameSwapped, [start] {
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                timespec cpu {};
                ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
                std::printf("%.4f %.4f %zu\n", seconds, double(cpu.tv_sec) + 1e-9 * double(cpu.tv_nsec),
                            ResidentBytes());
                std::fflush(stdout);
                std::_Exit(0);
            });
    app.Run();
    return 3;
}

// Runs this program with args in a fresh home; its one output line.
struct Start {
    double seconds = 0.0; // wall
    double processor = 0.0; // every thread of the process
    std::size_t resident = 0;
};

bool RunChild(const std::string& self, const std::vector<std::string>& args, const std::string& home, Start& start)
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
    return std::sscanf(text.c_str(), "%lf %lf %zu", &start.seconds, &start.processor, &start.resident) == 3;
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
    const int atoms = 3 * bench::kWaters;
    std::printf("document %s: %d atoms, %.1f MB; %d alternating pairs of a start without it and a start with it\n",
                document.c_str(), atoms, double(std::filesystem::file_size(document)) / 1e6, pairs);

    std::vector<double> empty, opened, extra, emptyCpu, openedCpu, extraCpu, perAtom;
    for (int p = 0; p < pairs; ++p) {
        Start without, with;
        if (!RunChild(self, {"open"}, folder + "/home", without) ||
            !RunChild(self, {"open", document}, folder + "/home", with)) {
            std::fprintf(stderr, "a start did not draw a frame\n");
            std::filesystem::remove_all(folder);
            return 1;
        }
        empty.push_back(without.seconds);
        opened.push_back(with.seconds);
        extra.push_back(with.seconds - without.seconds);
        emptyCpu.push_back(without.processor);
        openedCpu.push_back(with.processor);
        extraCpu.push_back(with.processor - without.processor);
        perAtom.push_back((double(with.resident) - double(without.resident)) / atoms);
    }
    std::filesystem::remove_all(folder);
    auto print = [](const char* what, const std::vector<double>& v, const char* unit) {
        const Spread s = SpreadOf(v);
        std::printf("%-44s %8.3f min  %8.3f median  %8.3f max  %s\n", what, s.min, s.median, s.max, unit);
    };
    print("start to first frame, no document, wall", empty, "s");
    print("start to first frame, the document, wall", opened, "s");
    print("the document's share of each pair, wall", extra, "s (goal: at most 0.5 s)");
    print("start to first frame, no document, processor", emptyCpu, "s");
    print("start to first frame, the document, processor", openedCpu, "s");
    print("the document's share of each pair, processor", extraCpu, "s");
    print("resident bytes an atom (pairs)", perAtom, "(goal: below 400)");
    return 0;
}

// One shown step of playback (read the step, rebuild the frame, draw it)
// against drawing the same frame alone, on a trajectory of 100,000 argon
// atoms in a 800 x 600 view. Run under a display (xvfb-run -a). Prints the
// load average at the start and min / median / max over alternating pairs.
#include "atomscope/CAtomscopeApp.h"
#include "VeltDB/TrajectoryWriter.h"
#include "VeltWD/VeltWD.h"
#include "platform/MessageBox.h"
#include "platform/ui/Application.h"
#include "platform/ui/GlHost.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Fits the grid below: 47 x 47 x 46 = 101,614 places for 100,000 atoms.
constexpr int kAtoms = 100000;
constexpr int kSteps = 6;
// Odd, so the middle entry of the sorted times is a true median.
constexpr int kPairs = 9;

double Ms(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

// Writes the header and kSteps steps, which the header numbers 10 to 60 in tens. The seven values
// per atom share one buffer that fill rewrites for each step, so a step has to be written before
// the next fill.
void WriteArgon(const std::string& path)
{
    using namespace velt::db;
    TrajectoryHeader h;
    h.title = "argon";
    h.totalSteps = 10 * kSteps;
    h.firstStep = 10;
    h.lastStep = 10 * kSteps;
    h.interval = 10;
    h.timeStep = 2.0f;
    TrajectoryKind ar;
    ar.name = "Ar";
    ar.molecules = kAtoms;
    ar.distinctNames = 1;
    ar.atomValue = {1};
    ar.atomNames = {"Ar"};
    ar.masses = {39.948f};
    ar.charges = {0.0f};
    h.kinds = {ar};
    // Seven blocks of kAtoms floats: x, y, z, the three velocities, then energy.
    std::vector<float> d(std::size_t(7) * kAtoms);
    // Atoms on a 47 x 47 x 46 grid, moving a little from step to step.
    auto fill = [&](int step) {
        // Coordinates are fractions from -0.5 up to below 0.5. Atom 50,000 lands on grid place
        // (39, 29, 22). Only x moves with the step: the jitter is at most 0.01, so the last
        // column, at 46 / 47 - 0.5 = 0.479, stays below 0.5.
        for (int i = 0; i < kAtoms; ++i) {
            const float jitter = 0.001f * float((i * 7 + step * 13) % 11);
            d[std::size_t(i)] = float(i % 47) / 47.0f - 0.5f + jitter;
            d[std::size_t(kAtoms + i)] = float((i / 47) % 47) / 47.0f - 0.5f;
            d[std::size_t(2 * kAtoms + i)] = float(i / (47 * 47)) / 46.0f - 0.5f;
            for (int a = 3; a < 7; ++a)
                d[std::size_t(a * kAtoms + i)] = 0.0001f * float((i + a) % 5);
        }
    };
    fill(0);
    h.initX.assign(d.begin(), d.begin() + kAtoms);
    h.initY.assign(d.begin() + kAtoms, d.begin() + 2 * kAtoms);
    h.initZ.assign(d.begin() + 2 * kAtoms, d.begin() + 3 * kAtoms);
    h.initCell = {180, 0, 0, 0, 180, 0, 0, 0, 180};
    TrajectoryWriter writer(path);
    writer.WriteHeader(h);
    for (int s = 1; s <= kSteps; ++s) {
        fill(s);
        TrajectoryStep st;
        st.monitor[2] = 180.0f * 180.0f * 180.0f;
        st.cell = h.initCell;
        const float* p = d.data();
        st.x = p, st.y = p + kAtoms, st.z = p + 2 * kAtoms;
        st.vx = p + 3 * kAtoms, st.vy = p + 4 * kAtoms, st.vz = p + 5 * kAtoms, st.energy = p + 6 * kAtoms;
        writer.WriteStep(st);
    }
    writer.Close();
}

// Takes the values by copy, since it sorts them, and needs at least one.
void Summary(const char* what, std::vector<double> v, const char* unit)
{
    std::sort(v.begin(), v.end());
    std::printf("%-26s min %8.2f  median %8.2f  max %8.2f %s\n", what, v.front(), v[v.size() / 2], v.back(), unit);
}

} // namespace

int main(int argc, char** argv)
{
    // A home of its own: the benchmark leaves the user's settings alone.
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "velt-atomscope-bench";
    std::filesystem::create_directories(home / "config");
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    {
        // Where /proc/loadavg cannot be read the three strings stay empty and the line prints
        // without numbers.
        std::ifstream load("/proc/loadavg");
        std::string one, five, fifteen;
        load >> one >> five >> fifteen;
        std::printf("load average at start: %s %s %s\n", one.c_str(), five.c_str(), fifteen.c_str());
    }
    const std::string sim = (home / "argon.sim").string();
    WriteArgon(sim);

    platform::ui::Application app(argc, argv, "AtomscopePlayBench");
    if (!velt::wd::VwdStartup())
        return 1;
    // A box would wait for an answer and halt an unattended run, so its text goes to stderr and OK
    // is answered.
    platform::SetMessageBoxHandler([](const platform::MessageBoxRequest& r) {
        std::fprintf(stderr, "message: %s\n", r.text.GetString());
        return IDOK;
    });
    velt::atomscope::CAtomscopeApp viewer;
    // InitInstance is given its own argument list, program name and trajectory, with the null that
    // ends an argv.
    std::string program = "Atomscope";
    char* args[] = {program.data(), const_cast<char*>(sim.c_str()), nullptr};
    if (!viewer.InitInstance(2, args).run)
        return 1;
    velt::atomscope::CMainFrame* frame = viewer.GetMainFrame();
    velt::atomscope::CAtomscopeView* view = frame->GetView();
    view->GetWidget()->resize(800, 600);
    platform::ui::GlHost* host = view->GetHost();
    // Drawn once before the timing, so first-time work does not land in the first pair.
    host->RenderImage();

    std::vector<double> stepMs, drawMs, ratio;
    for (int pair = 0; pair < kPairs; ++pair) {
        // Nine pairs over six steps give 1 to 6, then 1 to 3.
        const int step = 1 + pair % kSteps;
        auto t0 = std::chrono::steady_clock::now();
        frame->ShowStep(step);
        host->RenderImage();
        const double shown = Ms(t0);
        t0 = std::chrono::steady_clock::now();
        // The same frame again without ShowStep, timed right after the full step so both halves of
        // the pair meet a similar load.
        view->Draw();
        host->RenderImage();
        const double drawn = Ms(t0);
        stepMs.push_back(shown);
        drawMs.push_back(drawn);
        // Taken per pair, so a slow spell of the machine touches both terms and largely cancels.
        ratio.push_back(shown / drawn);
    }
    std::printf("%d atoms, %d pairs, view 800 x 600\n", kAtoms, kPairs);
    Summary("shown step (read+build+draw)", stepMs, "ms");
    Summary("frame drawn alone", drawMs, "ms");
    Summary("ratio", ratio, "x (target within 1.5)");
    std::filesystem::remove(sim);
    return 0;
}

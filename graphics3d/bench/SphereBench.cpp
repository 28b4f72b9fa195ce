// Draws a molecular crystal of 100,000 atoms in solid style through the
// drawables, 800 x 600, and picks one atom at the window centre; prints
// the load average at its start, frames per second, the processor time of
// a frame (drawing thread, and all threads with the driver's) and the time
// of one pick (minimum, median and maximum of the runs; each pick follows a
// drawn frame), for the sphere buffer and,
// with fewer frames, for the mesh spheres. Needs an X server:
// xvfb-run -a build/bin/VeltGCBench [atoms] [runs] [frames per run] [mesh: 0
// leaves the mesh spheres out].
#include "GlxTestContext.h"
#include "VeltDB/DbMolCrystal.h"
#include "VeltDB/TblAtom.h"
#include "VeltGC/GcMolCrystal.h"
#include "VeltGC/Renderer.h"

#include <GL/gl.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

using namespace velt::base;
using namespace velt::db;
using namespace velt::gc;
using namespace gc_test;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double CpuSeconds(clockid_t clock)
{
    timespec t {};
    ::clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Atoms on a simple cubic lattice of 2.5 Å, drawn with radius 0.8 Å.
std::unique_ptr<DbMolCrystal> Lattice(int count, double& extent)
{
    const int side = static_cast<int>(std::ceil(std::cbrt(count)));
    const double spacing = 2.5;
    extent = side * spacing;
    auto crystal = std::make_unique<DbMolCrystal>("bench", extent, extent, extent, 90, 90, 90);
    auto* argon = new DbMolecule("Ar");
    const double radius = 0.8 / TblAtom::GetRadiusScale();
    for (int i = 0; i < count; ++i) {
        const Vertex3D f((i % side + 0.5) / side, (i / side % side + 0.5) / side, (i / (side * side) + 0.5) / side);
        argon->AppendAtom(new DbAtomV("Ar", f, 39.95, 0, radius));
    }
    argon->UpdateAtomTypeList();
    crystal->AppendMol(argon);
    crystal->UpdateMolTypeList();
    return crystal;
}

struct Result {
    std::vector<double> fps;
    std::vector<double> pickMs;
    std::vector<double> threadMs, processMs; // processor time a frame
    int hit = 0;
};

Result Measure(Renderer& renderer, GcMolCrystal& scene, GlxTestContext& context, int runs, int frames)
{
    Result result;
    renderer.Draw(&scene); // warm-up: buffers and shader
    glFinish();
    for (int r = 0; r < runs; ++r) {
        const auto start = Clock::now();
        const double thread0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID), process0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        for (int f = 0; f < frames; ++f) {
            renderer.GetView(0, 0)->RotateV(2);
            renderer.Draw(&scene);
            glFinish();
            context.SwapBuffers();
        }
        result.fps.push_back(frames / Seconds(Clock::now() - start));
        result.threadMs.push_back(1000 * (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread0) / frames);
        result.processMs.push_back(1000 * (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0) / frames);
    }
    std::sort(result.fps.begin(), result.fps.end());
    std::sort(result.threadMs.begin(), result.threadMs.end());
    std::sort(result.processMs.begin(), result.processMs.end());
    // Each pick follows a drawn frame, as a user's click does.
    for (int r = 0; r < runs; ++r) {
        renderer.GetView(0, 0)->RotateV(2);
        renderer.Draw(&scene);
        glFinish();
        const auto pickStart = Clock::now();
        result.hit = scene.Pick(&renderer, renderer.GetView(0, 0), context.Width() / 2, context.Height() / 2, 1);
        result.pickMs.push_back(1000 * Seconds(Clock::now() - pickStart));
    }
    std::sort(result.pickMs.begin(), result.pickMs.end());
    return result;
}

void Print(const char* path, const Result& r)
{
    std::printf("%s: frames per second min %.2f median %.2f max %.2f (%zu runs); one pick at the centre min %.2f "
                "median %.2f max %.2f ms (%zu picks, hit %d)\n",
                path, r.fps.front(), r.fps[r.fps.size() / 2], r.fps.back(), r.fps.size(), r.pickMs.front(),
                r.pickMs[r.pickMs.size() / 2], r.pickMs.back(), r.pickMs.size(), r.hit);
    std::printf("%s: processor time a frame, drawing thread min %.1f median %.1f max %.1f ms, all threads min %.1f "
                "median %.1f max %.1f ms\n",
                path, r.threadMs.front(), r.threadMs[r.threadMs.size() / 2], r.threadMs.back(), r.processMs.front(),
                r.processMs[r.processMs.size() / 2], r.processMs.back());
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = std::max(argc > 2 ? std::atoi(argv[2]) : 5, 1);
    const int frames = std::max(argc > 3 ? std::atoi(argv[3]) : 10, 1);
    const int mesh = argc > 4 ? std::atoi(argv[4]) : 1;
    const int width = 800, height = 600;
    GlxTestContext context(width, height);
    if (!context.IsValid()) {
        std::fprintf(stderr, "no OpenGL context (%s); run under xvfb-run -a\n", context.Failure());
        return 1;
    }
    Renderer renderer;
    renderer.Init(12);
    renderer.GlLight::Init(Color4V(0.2f, 0.2f, 0.2f, 1.0f), Color4V(0.8f, 0.8f, 0.8f, 1.0f),
                           Color4V(1.0f, 1.0f, 1.0f, 1.0f), Vertex3D(1, 1, 1));
    renderer.Viewport(0, 0, width, height);
    double extent = 0;
    auto crystal = Lattice(count, extent);
    GcMolCrystal scene(crystal.get(), GcMolCrystal::GetConstCellColor(), 1.0f, GcComp::SHAPE_0, GcComp::STYLE_SOLID, 0,
                       0);
    const double c = extent / 2;
    renderer.ProjectionArea(extent * 1.8, extent * 1.8, Vertex3D(c, c, c));
    renderer.GetView(0, 0)->RotateH(20);
    renderer.GetView(0, 0)->RotateV(30);

    double load[3] = {0, 0, 0};
    ::getloadavg(load, 3);
    std::printf("load average at start %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::printf("%s | %s\n", glGetString(GL_RENDERER), glGetString(GL_VERSION));
    std::printf("atoms %d in a molecular crystal, solid style, window %d x %d, %d frames a run\n", count, width, height,
                frames);
    SphereImpostor::SetEnabled(1);
    const Result fast = Measure(renderer, scene, context, runs, frames);
    std::printf("sphere buffer %s; the last frame drew %d spheres as points and %d at the window's edge\n",
                renderer.GetSphereImpostor()->IsUsable() ? "in use" : "not available",
                renderer.GetSphereImpostor()->GetVisibleCount(), renderer.GetSphereImpostor()->GetEdgeCount());
    Print("sphere buffer, CPU pick", fast);

    if (!mesh)
        return 0;
    SphereImpostor::SetEnabled(0);
    GcMolCrystal::SetCpuPick(0);
    const Result plain = Measure(renderer, scene, context, std::min(runs, 3), 1);
    Print("mesh spheres, selection-buffer pick", plain);
    return 0;
}

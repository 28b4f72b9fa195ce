// Draws 100,000 atoms as lit solid spheres through the renderer and picks
// one of them; prints frames per second and the time of one pick. Needs an
// X server: xvfb-run -a build/bin/VeltGCBench [atoms] [frames].
#include "GlxTestContext.h"
#include "VeltGC/GcComp.h"
#include "VeltGC/Renderer.h"

#include <GL/gl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Atoms on a simple cubic lattice, one selection name each.
class AtomCloud : public GcComp {
public:
    explicit AtomCloud(int count) : GcComp(STYLE_SOLID)
    {
        const int side = static_cast<int>(std::ceil(std::cbrt(count)));
        for (int i = 0; i < count; ++i)
            atoms.emplace_back(i % side * spacing, i / side % side * spacing, i / (side * side) * spacing);
        extent = side * spacing;
        SetPickSize(GetPickRange());
        SetNamesPerHit(1);
    }

    void Draw(Renderer* renderer) override
    {
        renderer->EnableLights();
        renderer->Color(Color4V(0.3f, 0.6f, 0.9f, 1.0f));
        for (Vertex3D& atom : atoms)
            renderer->DrawSolidSphere(radius, atom);
        renderer->DisableLights();
    }

    std::vector<Vertex3D> atoms;
    double extent = 0;
    int picked = -1;

protected:
    void DrawForPick(Renderer* renderer) override
    {
        for (size_t i = 0; i < atoms.size(); ++i) {
            renderer->PushPickName(static_cast<int>(i));
            renderer->DrawSolidSphere(radius, atoms[i]);
            renderer->PopPickName();
        }
    }
    void SetSpot(int, int* names, int) override { picked = names[0]; }

private:
    static constexpr double spacing = 2.5;
    static constexpr double radius = 0.8;
};

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int frames = argc > 2 ? std::atoi(argv[2]) : 5;
    const int width = 800, height = 600;
    GlxTestContext context(width, height);
    if (!context.IsValid()) {
        std::fprintf(stderr, "no OpenGL context (%s); run under xvfb-run -a\n", context.Failure());
        return 1;
    }
    Renderer renderer;
    renderer.Init(12);
    renderer.GlLight::Init(Color4V(0.2f, 0.2f, 0.2f, 1.0f), Color4V(0.8f, 0.8f, 0.8f, 1.0f), Color4V(1.0f, 1.0f, 1.0f, 1.0f),
                  Vertex3D(1, 1, 1));
    renderer.Viewport(0, 0, width, height);
    AtomCloud cloud(count);
    const double c = cloud.extent / 2;
    renderer.ProjectionArea(cloud.extent * 1.8, cloud.extent * 1.8, Vertex3D(c, c, c));
    renderer.GetView(0, 0)->RotateH(20);
    renderer.GetView(0, 0)->RotateV(30);

    std::printf("%s | %s\n", glGetString(GL_RENDERER), glGetString(GL_VERSION));
    std::printf("atoms %d, sphere slices 12, window %d x %d\n", count, width, height);
    renderer.Draw(&cloud); // warm-up
    glFinish();
    const auto start = Clock::now();
    for (int f = 0; f < frames; ++f) {
        renderer.GetView(0, 0)->RotateV(2);
        renderer.Draw(&cloud);
        glFinish();
        context.SwapBuffers();
    }
    const double drawn = Seconds(Clock::now() - start);
    std::printf("frames %d in %.3f s: %.3f frames per second (%.1f ms a frame)\n", frames, drawn, frames / drawn,
                1000 * drawn / frames);

    const auto pickStart = Clock::now();
    const int hit = cloud.Pick(&renderer, renderer.GetView(0, 0), width / 2, height / 2, 1);
    const double pick = Seconds(Clock::now() - pickStart);
    std::printf("one pick at the window centre: %.1f ms (hit %d, atom %d)\n", 1000 * pick, hit, cloud.picked);
    return 0;
}

// Time per frame of a film of a view against a plain framebuffer grab of the
// same frames: 100 uncompressed frames of an 800 x 600 view of 4,000 atoms.
// Run under a display (xvfb-run -a). Prints min, median and max of 5 runs.
#include "VeltDB/KesDbAtomV.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltGC/GcMolCrystal.h"
#include "VeltGC/GlView.h"
#include "VeltGC/Renderer.h"
#include "VeltWD/McrView.h"
#include "VeltWD/VeltWD.h"
#include "platform/MessageBox.h"
#include "platform/ui/Application.h"
#include "platform/ui/GlHost.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

using namespace velt::base;
using namespace velt::db;
using namespace velt::gc;
using namespace velt::wd;

namespace {

constexpr int kFrames = 100;
constexpr int kRuns = 5;

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void Summary(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-28s min %7.2f  median %7.2f  max %7.2f ms/frame\n", what, ms.front(), ms[ms.size() / 2], ms.back());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (!VwdStartup())
        return 1;
    // The compressor question answers No: uncompressed frames.
    platform::SetMessageBoxHandler([](const platform::MessageBoxRequest&) { return IDNO; });

    KesDbMolCrystal crystal;
    const double h[3][3] = {{40, 0, 0}, {0, 40, 0}, {0, 0, 40}};
    crystal.SetHmatrix(h);
    auto* mol = new KesDbMolecule("Ar");
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            for (int k = 0; k < 16; ++k)
                mol->AppendAtom(new KesDbAtomV("Ar  ", Vertex3D(i / 16.0, j / 16.0, k / 16.0), 39.948, 0, 1.0));
    mol->UpdateAtomTypeList();
    crystal.AppendMol(mol);
    crystal.UpdateMolTypeList();
    GcMolCrystal gc(&crystal, Color4V(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, GcComp::SHAPE_0, GcComp::STYLE_SOLID, 0, 0);

    CMcrView view;
    view.Create(nullptr, 800, 600);
    view.GetWidget()->show();
    view.SetGcMcr(&gc);
    gc.SetStyle(GcComp::STYLE_SOLID);
    view.FitProjection();
    view.GetHost()->RenderImage();

    const std::string film = (std::filesystem::temp_directory_path() / "velt-film-bench.avi").string();
    std::vector<double> filmMs, grabMs;
    for (int run = 0; run < kRuns; ++run) {
        auto t = std::chrono::steady_clock::now();
        if (!view.BeginAvi(film.c_str(), kFrames, 30)) {
            std::fprintf(stderr, "the film could not be started\n");
            return 1;
        }
        for (int f = 0; f < kFrames; ++f) {
            view.Init();
            view.GetRenderer()->GetView(0, 0)->RotateV(3.6);
            view.WriteAvi();
        }
        view.EndAvi();
        filmMs.push_back(Seconds(t) * 1000 / kFrames);

        t = std::chrono::steady_clock::now();
        qint64 sum = 0;
        for (int f = 0; f < kFrames; ++f) {
            view.Init();
            view.GetRenderer()->GetView(0, 0)->RotateV(3.6);
            sum += view.GetHost()->RenderImage().sizeInBytes();
        }
        grabMs.push_back(Seconds(t) * 1000 / kFrames);
        if (sum == 0)
            return 1;
    }
    std::printf("%d frames of %dx%d, %d atoms, %d runs\n", kFrames, 800, 600, 16 * 16 * 16, kRuns);
    Summary("film (uncompressed AVI)", filmMs);
    Summary("plain framebuffer grab", grabMs);
    std::vector<double> a = filmMs, b = grabMs;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::printf("median ratio film/grab: %.2fx (target 1.5x)\n", a[a.size() / 2] / b[b.size() / 2]);
    std::filesystem::remove(film);
    VwdShutdown();
    return 0;
}

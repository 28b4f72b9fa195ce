// Times one edit's road back and forth on a 100,000-atom water box: the
// commit of the model into the document (CommitSystemChange) and the
// rebuild of the model from the document (RecreateModel, without drawing),
// against a deep copy of the system. Target: within 10x of the copy.
#include "CZepView.h"
#include "VeltDB/DbBondV.h"
#include "VeltDB/KesDbAtomV.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltDocument/CZepDoc.h"
#include "platform/ui/Application.h"

#include <chrono>
#include <cstdio>
#include <memory>

using namespace velt::base;
using namespace velt::db;
using namespace velt::doc;

namespace {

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

template <class F>
double Seconds(F f, int repeats)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i)
        f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / repeats;
}

} // namespace

int main()
{
    platform::ui::EnsureApplication("CommitBenchmark");
    CZepDoc doc;
    doc.OnNewDocument();
    KesDbZep& system = doc.GetSystem();
    // 33,334 waters on a 33 x 33 x 31 grid in a 100 Å cube: 100,002 atoms.
    system.a = system.b = system.c = 100.0;
    system.alpha = system.beta = system.gamma = 90.0;
    int n = 0;
    for (int i = 0; i < 33 && n < 33334; ++i)
        for (int j = 0; j < 33 && n < 33334; ++j)
            for (int k = 0; k < 31 && n < 33334; ++k, ++n)
                system.AppendMol(Water((i + 0.5) / 33.0, (j + 0.5) / 33.0, (k + 0.5) / 31.0));
    system.UpdateMolTypeList();
    doc.RebuildMolTypes(TRUE);

    velt::mainwin::CZepView view(&doc);
    view.SetPaneSink([](int, const char*) {});
    view.RecreateModel();

    const int repeats = 5;
    const double copy = Seconds(
        [&] {
            std::unique_ptr<DbComp> c(system.Copy());
            if (!c)
                std::abort();
        },
        repeats);
    const double commit = Seconds([&] { view.CommitSystemChange(FALSE); }, repeats);
    const double recreate = Seconds([&] { view.RecreateModel(); }, repeats);
    std::printf("atoms %d\n", system.GetAtomCount());
    std::printf("deep copy          %8.3f ms\n", copy * 1e3);
    std::printf("commit             %8.3f ms\n", commit * 1e3);
    std::printf("recreate           %8.3f ms\n", recreate * 1e3);
    std::printf("commit + recreate  %8.3f ms = %.2f x the copy (target 10)\n", (commit + recreate) * 1e3,
                (commit + recreate) / copy);
    return 0;
}

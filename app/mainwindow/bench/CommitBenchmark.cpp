// Times one edit's road back and forth on a 100,000-atom water box: the
// commit of the model into the document (CommitSystemChange) and the
// rebuild of the model from the document (RecreateModel, without drawing),
// against a deep copy of the system. Target: within 10x of the copy.
#include "CZepView.h"
#include "WaterBox.h"
#include "VeltDocument/CZepDoc.h"
#include "platform/ui/Application.h"

#include <chrono>
#include <cstdio>
#include <memory>

using namespace velt::base;
using namespace velt::db;
using namespace velt::doc;

namespace {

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
    bench::FillWaterBox(system);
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

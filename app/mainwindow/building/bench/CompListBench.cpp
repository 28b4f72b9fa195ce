// Refills the component list page for a system of 100,000 free atoms (a
// third of them picked) and times it against formatting the same 100,000
// lines alone. Rounds alternate; the medians and their ratio are printed.
// Runs without a display (offscreen windows).
//
//   CompListBench [rounds]
#include "VeltBuildingDialogs/CCompListPg.h"

#include "VeltDB/DbMolCrystal.h"
#include "VeltGC/GcAtomV.h"
#include "VeltGC/GcMolCrystal.h"
#include "VeltGC/GcMolecule.h"
#include "VeltGC/UndoGcList.h"
#include "VeltWD/GcSystemView.h"
#include "platform/ui/Application.h"
#include "platform/ui/LineListBox.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace velt::db;
using namespace velt::gc;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kAtoms = 100000;

// Takes the samples by value, so sorting leaves the caller's vector in round order. The element at
// size / 2 is the middle one for an odd count (11 samples give index 5) and the upper of the two
// middle ones for an even count (4 give index 2). The vector must not be empty.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The least of a view the page needs: the system drawable and its picks.
class BenchView : public velt::wd::GcSystemView, public velt::builddlg::CompListHost {
public:
    BenchView()
    {
        // One molecule holds all the atoms and gets no bonds, so the page lists a line per atom
        // instead of one line for the molecule.
        DbMolecule* argon = system.CreateDbMolecule("Ar");
        for (int i = 0; i < kAtoms; ++i)
            argon->AppendAtom(argon->CreateDbAtomV("Ar", velt::base::Vertex3D(i * 1e-5, 0.25, 0.5), 39.9, 0, 1.9));
        system.AppendMol(argon);
        system.UpdateMolTypeList();
        crystal = std::make_unique<GcMolCrystal>(&system, velt::base::Color4V(), 1.0f, GcComp::SHAPE_0,
                                                 GcComp::STYLE_SKELETON, 0, 0);
        const auto& atoms = crystal->GetMolList()[0]->GetAtomList();
        // Indices 0, 3, ... 99999 are picked, which makes 33,334 of the 100,000 atoms.
        for (size_t i = 0; i < atoms.size(); i += 3)
            atoms[i]->EnableSpot(1);
    }
    GcMolCrystal* GetGcMolCrystal() const override { return crystal.get(); }
    UndoGcList* GetUndoList() const override { return &undo; }
    void ViewRefresh() override { }
    void Redraw() override { }
    int InsertAtomMol() override { return 0; }
    int EditDelete() override { return 0; }
    int ViewProperty() override { return 0; }
    void PreviewMolecule(const KesDbMolecule&, const char*) override { }
    CString ImportMolecule(const char*, const char*, const char*) override { return CString(); }
    std::unique_ptr<velt::wd::CrystalPreview> CreatePreview(CWnd*, int, int, int) override { return nullptr; }

    velt::wd::GcSystemView* GetCompListView() override { return this; }
    BOOL IsCompListEditable() override { return TRUE; }
    void CommitCompListChange() override { }
    void PostViewCommand(UINT) override { }

    // Declared before the crystal, which is built on its address: members are destroyed in reverse
    // order, so the drawable goes first.
    DbMolCrystal system {"s", 10, 10, 10, 90, 90, 90};
    std::unique_ptr<GcMolCrystal> crystal;
    mutable UndoGcList undo;
};

} // namespace

int main(int argc, char** argv)
{
    // Text that is not a number gives 0 from atoi and is raised to 1, so the medians have at least
    // one sample.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    // Must precede the creation of the application, when Qt chooses its platform. The final 0
    // keeps a value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::ui::EnsureApplication("CompListBench");
    // Outlives the page, which is given its address as host.
    BenchView view;
    velt::builddlg::CCompListPg page(nullptr, &view);
    if (!page.Create()) {
        std::fprintf(stderr, "the page could not be made\n");
        return 1;
    }
    page.ShowWindow(SW_SHOW);

    std::vector<double> refill, format;
    std::size_t sink = 0;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = Clock::now();
        page.UpdateList(TRUE);
        auto t1 = Clock::now();
        // Starts at t1, where the refill ended. The texts live until the end of the round, so
        // freeing them falls outside both timings.
        const std::vector<std::string> texts = page.GetLines().Texts();
        auto t2 = Clock::now();
        // Uses the results after the last clock reading, so counting the selection is not timed.
        sink += texts.size() + static_cast<std::size_t>(page.GetList()->GetSelCount());
        refill.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        format.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    const double r = Median(refill), f = Median(format);
    std::printf("lines %d, selected %d, rounds %d\n", page.GetList()->GetCount(), page.GetList()->GetSelCount(),
                rounds);
    std::printf("refill of the list (median)    %8.2f ms\n", r);
    std::printf("formatting the lines (median)  %8.2f ms\n", f);
    std::printf("ratio refill / formatting      %8.2f (goal: within 3)\n", r / f);
    // The exit code tells only whether lines or selections were counted; a ratio above the goal
    // does not change it.
    return sink == 0 ? 1 : 0;
}

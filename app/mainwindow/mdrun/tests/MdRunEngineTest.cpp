// The road end to end: the run-progress program runs the engine on an argon
// box and its continuation, and the continuation's trajectory is merged; the
// check run shows what the engine found at the start.
#include "MdRunFixture.h"
#include "VeltMdRun/MdRunRoad.h"

#include "VeltBS/CFile64.h"
#include "VeltDB/ExpFile.h"
#include "VeltDB/KesDbSim.h"
#include "VeltDB/RestartFile.h"
#include "VeltMdRun/CMdStatusDlg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace velt::base;
using namespace velt::db;
using namespace velt::doc;

namespace {

using namespace velt::mainwin;

TEST(MdRunEngine, AnArgonBoxAndItsContinuationRunAsAChain)
{
    mdrun_test::RunFolder f;
    f.UseServer(VELT_RUNWATCH);
    f.Input("argon");
    f.Input("argon_rst001", "argon");
    CZepDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(f.File("argon_rst001.zep").c_str()));
    ASSERT_EQ(doc.m_fileSwitch3, 1) << "item 7201: append to the previous trajectory";
    MdRunContext ctx;
    ctx.doc = &doc;
    MdRunRoad road(ctx);
    mdrun_test::ModalScript modal;
    testing_support::ScriptedMessageBoxes boxes;
    ASSERT_TRUE(road.ExecuteMd(TRUE)) << testing_support::TempEnvironment::ReadFile(f.File("argon.err"));
    EXPECT_TRUE(boxes.ShownIds().empty());
    EXPECT_TRUE(CZepDoc::RunEndedNormally(f.dir.c_str(), "argon"));
    EXPECT_TRUE(CZepDoc::RunEndedNormally(f.dir.c_str(), "argon_rst001"));

    const auto frames = [](const std::string& path, KesDbSim& sim) {
        CFile64 file;
        EXPECT_TRUE(file.Open(path.c_str(), CFile::modeRead)) << path;
        sim.ReadHead(&file);
        return sim.storedSteps;
    };
    KesDbSim first, merged;
    EXPECT_EQ(frames(f.File("argon.sim"), first), 5);
    EXPECT_EQ(frames(f.File("argon_rst001.sim"), merged), 10) << "every frame of both runs";
    EXPECT_EQ(merged.totalSteps, 200);
    EXPECT_EQ(merged.lastStep, 200);
    EXPECT_EQ(merged.atomCount, 108);
    // The previous run's frames come first, as that run wrote them.
    EXPECT_FLOAT_EQ(merged.monitor[0][4], first.monitor[0][4]);
    EXPECT_FALSE(f.Exists("argon_rst001.tmp"));
}

TEST(MdRunEngine, ARunWhoseFilesCannotBeWrittenShowsItsCause)
{
    mdrun_test::RunFolder f;
    f.UseServer(VELT_RUNWATCH);
    f.Input("argon");
    CZepDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(f.File("argon.zep").c_str()));
    // A folder where the trajectory goes: nobody, root or not, can write it.
    f.env.WriteFile("runs/argon.sim/keep", "");
    MdRunContext ctx;
    ctx.doc = &doc;
    MdRunRoad road(ctx);
    mdrun_test::ModalScript modal;
    testing_support::ScriptedMessageBoxes boxes;
    boxes.Answer(IDNO); // keep what lies there
    EXPECT_FALSE(road.RunOneInput(f.dir.c_str(), "argon"));
    ASSERT_EQ(boxes.ShownIds(), std::vector<UINT> {281});
    const std::string text = boxes.Shown()[0].text.GetString();
    EXPECT_NE(text.find("argon"), std::string::npos) << text;
    EXPECT_NE(text.find("Cannot create argon.sim"), std::string::npos) << text;
    EXPECT_FALSE(f.Exists("argon.lck")) << "the run's lock went with it";
}

// Five SPC/E waters in a 5.3 A cube (1.0 g/cm3) placed as a grid that is too
// full squeezes them: a hydrogen of the first 0.637 A from one of the second.
void FillFiveSqueezedWaters(KesDbMolCrystal& sys)
{
    const double edge = 5.3;
    sys.a = sys.b = sys.c = edge;
    sys.alpha = sys.beta = sys.gamma = 90.0;
    const double oxygens[5][3] = {
        {1.00, 1.00, 1.00}, {3.27, 1.00, 1.00}, {1.00, 3.60, 1.00}, {3.27, 3.60, 3.60}, {2.10, 2.20, 3.30}};
    for (const auto& o : oxygens) {
        auto* m = new KesDbMolecule("WAT");
        m->AppendAtom(new KesDbAtomV("O   ", Vertex3D(o[0] / edge, o[1] / edge, o[2] / edge), 15.9994, -0.8476, 0.5));
        for (double side : {1.0, -1.0})
            m->AppendAtom(new KesDbAtomV(
                "H   ", Vertex3D((o[0] + side * 0.8165) / edge, (o[1] + 0.5774) / edge, o[2] / edge), 1.008, 0.4238,
                0.5));
        m->AppendBond(new DbBondV("1 ", 1, 2));
        m->AppendBond(new DbBondV("1 ", 1, 3));
        m->UpdateAtomTypeList();
        m->UpdateBondTypeList();
        sys.AppendMol(m);
    }
    sys.UpdateMolTypeList();
}

// The check command on the road, with the engine: the squeezed waters are
// warned of with their closest pair, a sound box of 216 waters, wide enough
// to hold the reach of water's pair potentials, is not.
TEST(MdRunEngine, CheckRunNamesTheClosestPairOfASqueezedCellAndPassesASoundOne)
{
    mdrun_test::RunFolder f;
    f.UseServer(VELT_RUNWATCH);
    const struct {
        const char* name;
        bool squeezed;
        double cutoff;
        int warnings;
        const char* line;
    } cases[] = {
        {"squeezed", true, 2.6, 2,
         "the closest are atom 2 (H of molecule 1 of kind 'WAT') and atom 6 (H of molecule 2 of kind 'WAT'), 0.637 A "
         "apart"},
        {"sound", false, 8.5, 0, nullptr},
    };
    for (const auto& c : cases) {
        KesDbMolCrystal sys;
        if (c.squeezed)
            FillFiveSqueezedWaters(sys);
        else
            doc_test::FillSpceWaterBox(sys, 6, 18.63);
        const std::string path = f.File(std::string(c.name) + ".zep");
        {
            CZepDoc made;
            ASSERT_NE(0, made.SetSystemFromCrystal(sys));
            velt::ff::AssignAllPotentials(made);
            velt::ff::ApplyPriorityRules(made, {0}, TRUE);
            velt::ff::ApplyPriorityRules(made, {0}, FALSE);
            made.SetInterCutoff(c.cutoff);
            ASSERT_TRUE(made.OnSaveDocument(path.c_str()));
        }
        CZepDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));

        std::vector<CString> lines;
        mdrun_test::ModalScript modal([&](CWnd& w) {
            if (auto* check = dynamic_cast<CMdCheckDlg*>(&w))
                lines = check->Entries();
        });
        testing_support::ScriptedMessageBoxes boxes;
        MdRunContext ctx;
        ctx.doc = &doc;
        MdRunRoad road(ctx);
        road.OnCheckMd();
        std::string all;
        for (const auto& l : lines)
            all += std::string(l.GetString()) + "\n";
        for (const auto& b : boxes.Shown())
            all += "box: " + std::string(b.text.GetString()) + "\n";
        EXPECT_NE(all.find("Check finished with " + std::to_string(c.warnings) +
                           (c.warnings == 1 ? " warning." : " warnings.")),
                  std::string::npos)
            << c.name << "\n"
            << all;
        if (c.line) {
            EXPECT_NE(all.find(c.line), std::string::npos) << c.name << "\n" << all;
        }
    }
}

// The check command after the condition check's notices: the shipped
// deposition example with no atom thermostatted, so that its NVT becomes
// NVE before the check; the check's result shows all the same.
TEST(MdRunEngine, CheckShowsItsResultAfterTheConditionCheckChangedTheEnsemble)
{
    mdrun_test::RunFolder f;
    f.UseServer(VELT_RUNWATCH);
    const std::string path = f.File("deposit.zep");
    std::filesystem::copy_file(std::string(VELT_SHIPPED_EXAMPLES) + "/Deposition/Deposition.zep", path);
    CZepDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
    for (MolTypeRec* r = doc.m_molTypes.head; r; r = r->next)
        for (AtomPlacement* p = r->placementList.head; p; p = p->next)
            p->flag = 0;
    doc.SetEnsemble(1); // NVT
    ASSERT_GT(doc.m_spSupplyCount, 0);

    std::vector<CString> lines;
    mdrun_test::ModalScript modal([&](CWnd& w) {
        if (auto* check = dynamic_cast<CMdCheckDlg*>(&w))
            lines = check->Entries();
    });
    testing_support::ScriptedMessageBoxes boxes;
    MdRunContext ctx;
    ctx.doc = &doc;
    MdRunRoad road(ctx);
    road.OnCheckMd();
    std::string all;
    for (const auto& l : lines)
        all += std::string(l.GetString()) + "\n";
    for (const auto& b : boxes.Shown())
        all += "box " + std::to_string(b.stringId) + ": " + std::string(b.text.GetString()) + "\n";
    EXPECT_EQ(boxes.ShownIds(), (std::vector<UINT> {1026})) << all;
    EXPECT_EQ(doc.GetEnsemble(), 0) << "NVE";
    EXPECT_NE(all.find("Check finished with "), std::string::npos) << all;
}

// The run's engine worker: a DynacoreRun process that descends from this one.
int FindWorker()
{
    const int self = ::getpid();
    auto parentOf = [](int pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string p, comm, state;
        int parent = 0;
        stat >> p >> comm >> state >> parent;
        return std::make_pair(comm, parent);
    };
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const int pid = std::stoi(name);
        auto [comm, parent] = parentOf(pid);
        if (comm != "(DynacoreRun)")
            continue;
        for (int up = 0; up < 4 && parent > 1; ++up) {
            if (parent == self)
                return pid;
            parent = parentOf(parent).second;
        }
    }
    return -1;
}

int StoredSteps(const std::string& sim)
{
    CFile64 file;
    if (!file.Open(sim.c_str(), CFile::modeRead))
        return 0;
    KesDbSim s;
    try {
        s.ReadHead(&file);
    } catch (...) {
        return 0;
    }
    return s.storedSteps;
}

// Kills the worker of the next run once its trajectory holds `steps` stored
// steps (it is stopped while that is looked at, so the kill is not late).
class WorkerKiller {
public:
    WorkerKiller(std::string sim, int steps)
        : m_thread([this, sim = std::move(sim), steps] {
              const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
              while (std::chrono::steady_clock::now() < end) {
                  const int pid = FindWorker();
                  if (pid < 0) {
                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
                      continue;
                  }
                  ::kill(pid, SIGSTOP);
                  if (StoredSteps(sim) >= steps) {
                      killed = ::kill(pid, SIGKILL) == 0;
                      return;
                  }
                  ::kill(pid, SIGCONT);
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          })
    {
    }
    ~WorkerKiller() { m_thread.join(); }
    std::atomic<bool> killed {false};

private:
    std::thread m_thread;
};

struct Frames {
    int totalSteps = 0, firstStep = 0, lastStep = 0;
    std::vector<float> stepTime; // ps
    std::vector<std::vector<float>> x; // per stored step: x, y, z of every atom
};

Frames ReadFrames(const std::string& path)
{
    Frames f;
    CFile64 file;
    EXPECT_TRUE(file.Open(path.c_str(), CFile::modeRead)) << path;
    KesDbSim sim;
    sim.ReadHead(&file);
    f.totalSteps = sim.totalSteps, f.firstStep = sim.firstStep, f.lastStep = sim.lastStep;
    f.stepTime = sim.stepTime;
    for (int step = 1; step <= sim.storedSteps; ++step) {
        sim.ReadStep(&file, step);
        std::vector<float> xyz;
        for (int i = 0; i < sim.atomCount; ++i)
            xyz.insert(xyz.end(), {sim.x[std::size_t(i)], sim.y[std::size_t(i)], sim.z[std::size_t(i)]});
        f.x.push_back(std::move(xyz));
    }
    return f;
}

// The largest difference of a cell fraction between the stored steps of
// two trajectories of one system, stored step by stored step.
double LargestDifference(const Frames& a, const Frames& b)
{
    double worst = 0;
    for (std::size_t s = 0; s < std::min(a.x.size(), b.x.size()); ++s)
        for (std::size_t i = 0; i < a.x[s].size(); ++i) {
            double d = std::fabs(double(a.x[s][i]) - double(b.x[s][i]));
            worst = std::max(worst, std::min(d, 1.0 - d)); // across the cell's edge
        }
    return worst;
}

// A run of 4000 steps of 5 fs, stored every 20, that a scientist continues
// after each crash the way the main program offers it.
class Chain {
public:
    explicit Chain(const std::function<void(CZepDoc&)>& conditions = nullptr) : m_conditions(conditions)
    {
        f.UseServer(VELT_RUNWATCH);
        ::setenv("VELT_ENGINE_CHECKPOINT_SECONDS", "0", 1); // a restart file at every stored step
        CZepDoc::Ui().restartDialog = [](CString&, BOOL& takeOver) {
            takeOver = FALSE;
            return true; // the proposed name
        };
    }
    ~Chain()
    {
        CZepDoc::Ui().restartDialog = nullptr;
        ::unsetenv("VELT_ENGINE_CHECKPOINT_SECONDS");
    }
    void Input(const std::string& name)
    {
        f.Input(name, "", [this](CZepDoc& doc) {
            doc.SetTotalSteps(4000);
            doc.SetLastOutputStep(4000);
            if (m_conditions)
                m_conditions(doc);
        });
    }
    // Runs the document's input (and the runs it needs before it); with
    // killAt > 0 its worker is killed once it stored that many steps.
    bool Run(CZepDoc& doc, int killAt = 0)
    {
        MdRunContext ctx;
        ctx.doc = &doc;
        MdRunRoad road(ctx);
        mdrun_test::ModalScript modal;
        testing_support::ScriptedMessageBoxes boxes;
        if (killAt <= 0)
            return road.ExecuteMd(TRUE);
        WorkerKiller killer(f.File(doc.GetZeputName().GetString() + std::string(".sim")), killAt);
        const bool ended = road.ExecuteMd(TRUE);
        EXPECT_FALSE(ended);
        return ended;
    }
    // Prepares the continuation of the document's run, answering Yes to the
    // question about a stopped run.
    void Continue(CZepDoc& doc)
    {
        testing_support::ScriptedMessageBoxes boxes;
        boxes.Answer(IDYES);
        ASSERT_EQ(doc.PrepareRestart(doc.GetPathName(), doc.GetZeputName()), 1);
    }
    int RestartStep(const std::string& name) const
    {
        return RestartFile::ReadStepsDone(f.File(name + ".rst"));
    }

    mdrun_test::RunFolder f;

private:
    std::function<void(CZepDoc&)> m_conditions;
};

TEST(MdRunEngine, AKilledRunIsCompletedAsPlannedWithItsTemperatureSchedule)
{
    // The temperature rises from 90 K to 150 K over the 4000 steps; the
    // worker is killed at step 1680.
    Chain chain([](CZepDoc& doc) {
        doc.SetTempControlOn();
        doc.SetTempTwoStage(0, 90.0, 4000, 150.0, 4000);
    });
    chain.Input("ramp");
    CZepDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(chain.f.File("ramp.zep").c_str()));
    chain.Run(doc, 84);
    const int restart = chain.RestartStep("ramp");
    ASSERT_GT(restart, 0);
    ASSERT_LT(restart, 4000);
    chain.Continue(doc);
    ASSERT_EQ(doc.GetZeputName(), "ramp_rst001");
    ASSERT_TRUE(chain.Run(doc));

    const EngineInput planned = ExpFile::ReadFile(chain.f.File("ramp.exp"));
    const EngineInput rest = ExpFile::ReadFile(chain.f.File("ramp_rst001.exp"));
    EXPECT_EQ(rest.totalSteps, 4000 - restart) << "the steps that remain";
    double worst = 0;
    for (int s = 0; s <= rest.totalSteps; ++s)
        worst = std::max(worst, std::fabs(rest.schedule1.ValueAt(s) - planned.schedule1.ValueAt(restart + s)));
    EXPECT_LT(worst, 1e-9) << "K between the schedules";
    std::printf("killed at stored step 84 (step 1680), restart file at step %d; the continuation runs %d steps; "
                "its temperature at step %d is %.4f K (the planned run's %.4f K), at most %.3g K from the planned "
                "schedule over its %d steps\n",
                restart, rest.totalSteps, restart, rest.schedule1.ValueAt(0), planned.schedule1.ValueAt(restart),
                worst, rest.totalSteps);

    KesDbSim merged;
    CFile64 file;
    ASSERT_TRUE(file.Open(chain.f.File("ramp_rst001.sim").c_str(), CFile::modeRead));
    merged.ReadHead(&file);
    EXPECT_EQ(merged.totalSteps, 4000);
    EXPECT_EQ(merged.lastStep, 4000);
    EXPECT_EQ(merged.storedSteps, 200);
    std::printf("merged trajectory: %d stored steps, steps %d to %d of %d\n", merged.storedSteps, merged.firstStep,
                merged.lastStep, merged.totalSteps);
}

TEST(MdRunEngine, AChainKilledTwiceHoldsEveryStoredStepOnceAsAnUninterruptedRun)
{
    // At a constant temperature the continuation goes on where the killed
    // run was: the merged positions are those of a run never killed. Each
    // restart may change the order in which forces are summed, and the
    // liquid's chaos grows that rounding over the following thousands of
    // steps: a chain of two restarts is held to a looser bound, still far
    // below how far the atoms move from one stored step to the next.
    struct Case {
        const char* what;
        std::vector<int> kills; // stored steps of each run of the chain at its kill
        double bound; // cell widths
    };
    const Case cases[] = {
        {"killed at step 1680", {84}, 1e-5},
        {"killed at step 600 and its continuation at its own step 800", {30, 40}, 1e-3},
    };
    Chain chain;
    chain.Input("whole");
    CZepDoc whole;
    ASSERT_TRUE(whole.OnOpenDocument(chain.f.File("whole.zep").c_str()));
    ASSERT_TRUE(chain.Run(whole));
    const Frames expected = ReadFrames(chain.f.File("whole.sim"));
    ASSERT_EQ(expected.x.size(), 200u);
    double leastMove = 1.0;
    for (std::size_t k = 0; k + 1 < expected.x.size(); ++k) {
        Frames a, b;
        a.x = {expected.x[k]};
        b.x = {expected.x[k + 1]};
        leastMove = std::min(leastMove, LargestDifference(a, b));
    }
    ASSERT_GT(leastMove, 10 * cases[1].bound) << "a repeated or missing stored step would pass";
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "steady" + std::to_string(++n);
        chain.Input(name);
        CZepDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(chain.f.File(name + ".zep").c_str()));
        for (int kill : c.kills) {
            chain.Run(doc, kill);
            ASSERT_GT(chain.RestartStep(doc.GetZeputName().GetString()), 0);
            chain.Continue(doc);
        }
        ASSERT_TRUE(chain.Run(doc));
        const Frames merged = ReadFrames(chain.f.File(doc.GetZeputName().GetString() + std::string(".sim")));
        EXPECT_EQ(merged.totalSteps, 4000);
        EXPECT_EQ(merged.lastStep, 4000);
        ASSERT_EQ(merged.x.size(), 200u) << "every stored step from 20 to 4000 once";
        for (int i = 0; i < 200; ++i)
            ASSERT_NEAR(merged.stepTime[std::size_t(i)], 0.1 * (i + 1), 1e-4) << "stored step " << i;
        const double worst = LargestDifference(merged, expected);
        EXPECT_LT(worst, c.bound) << "cell fractions from the run never killed";
        std::printf("%s: %s holds %d stored steps, steps %d to %d; positions at most %.3g cell widths from the "
                    "uninterrupted run's (atoms move at least %.3g between stored steps)\n",
                    c.what, doc.GetZeputName().GetString(), int(merged.x.size()), merged.firstStep, merged.lastStep,
                    worst, leastMove);
    }
}

} // namespace

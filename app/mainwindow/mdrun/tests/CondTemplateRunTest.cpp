// The shipped condition templates: every one lists in the template dialog
// with the items it holds, and the argon ones, applied to a liquid argon
// box, run on the engine and keep what they promise.
#include "MdRunFixture.h"
#include "VeltMdRun/MdRunRoad.h"

#include "VeltBS/CFile64.h"
#include "VeltConditions/CCondTemplateDlg.h"
#include "VeltDB/KesDbSim.h"
#include "VeltDB/KesEnv.h"
#include "VeltForcefield/PotAssignPages.h"
#include "VeltForcefield/ZepDocPotentials.h"
#include "platform/ui/Controls.h"

#include <gtest/gtest.h>

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

using namespace velt::base;
using namespace velt::db;
using namespace velt::doc;

namespace {

using namespace velt::mainwin;
using namespace velt::cond;

struct ShippedTemplate {
    const char* folder;
    const char* file;
    int ensemble; // item 7100: 0 NVE, 1 NVT, 3 NPT
    double temperature, pressure; // K, atm (pressure 0: not held)
    double timeStep; // fs
};

const ShippedTemplate kShippedTemplates[] = {
    {"Argon", "NVE", 0, 90.0, 0.0, 5.0},
    {"Argon", "NVT 90 K", 1, 90.0, 0.0, 5.0},
    {"Argon", "NPT 90 K 1 atm", 3, 90.0, 1.0, 5.0},
    {"Water SPC-E", "NVE", 0, 298.15, 0.0, 1.0},
    {"Water SPC-E", "NVT 298 K", 1, 298.15, 0.0, 1.0},
    {"Water SPC-E", "NPT 298 K 1 atm", 3, 298.15, 1.0, 1.0},
};

// Picks the row of that text in a list of the dialog, as a click does.
bool PickRow(CWnd& dlg, UINT id, const char* text)
{
    auto* list = dlg.GetDlgItemAs<CListCtrl>(id);
    int found = -1;
    for (int i = 0; list && i < list->GetItemCount(); ++i)
        if (list->GetItemText(i, 0) == text)
            found = i;
    if (found < 0)
        return false;
    for (int i = 0; i < list->GetItemCount(); ++i)
        list->SetItemState(i, i == found ? UINT(LVIS_SELECTED) : 0u, LVIS_SELECTED);
    dlg.OnCommand(id, NM_CLICK);
    return true;
}

// Opens the template dialog on the shipped folder, picks the template and
// presses OK; the dialog with its ticks, or nothing when it could not.
std::unique_ptr<CCondTemplateDlg> LoadTemplate(const ShippedTemplate& t, std::vector<std::string>& folders)
{
    auto dlg = std::make_unique<CCondTemplateDlg>();
    bool picked = false;
    mdrun_test::ModalScript modal([&](CWnd& w) {
        auto* list = w.GetDlgItemAs<CListCtrl>(CCondTemplateDlg::IDC_FOLDERS);
        for (int i = 0; list && i < list->GetItemCount(); ++i)
            folders.push_back(list->GetItemText(i, 0).GetString());
        picked = PickRow(w, CCondTemplateDlg::IDC_FOLDERS, t.folder) && PickRow(w, CCondTemplateDlg::IDC_FILES, t.file);
        // A picture for whoever looks at the dialog (VELT_SCREENSHOT_DIR).
        if (const char* dir = std::getenv("VELT_SCREENSHOT_DIR"); dir && picked)
            w.GetWidget()->window()->grab().save(
                QString::fromStdString(std::string(dir) + "/template-" + t.folder + "-" + t.file + ".png"));
        if (picked)
            w.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    if (dlg->DoModal() != IDOK || !picked)
        return nullptr;
    return dlg;
}

double MeanOfSecondHalf(const std::vector<float>& series)
{
    const std::size_t half = series.size() / 2;
    return std::accumulate(series.begin() + static_cast<std::ptrdiff_t>(half), series.end(), 0.0) /
        static_cast<double>(series.size() - half);
}

} // namespace

TEST(ShippedCondTemplates, EachListsItsConditionsInTheTemplateDialog)
{
    mdrun_test::RunFolder f;
    KesEnv::SetDir(KesEnv::DIR_CONDTMPL, VELT_SHIPPED_CONDTMPL);
    for (const auto& t : kShippedTemplates) {
        const std::string name = std::string(t.folder) + "/" + t.file;
        std::vector<std::string> folders;
        auto dlg = LoadTemplate(t, folders);
        ASSERT_TRUE(dlg) << name;
        EXPECT_EQ(folders.size(), 3u) << "two shipped folders and the user's";
        for (int id : {7100, 7101, 7102, 7103, 7104, 7106})
            EXPECT_TRUE(dlg->IsTicked(id)) << name << " item " << id;
        EXPECT_EQ(dlg->FindItem(7100)->GetInt(), t.ensemble) << name;
        EXPECT_DOUBLE_EQ(dlg->FindItem(7106)->GetDouble(), t.temperature) << name;
        EXPECT_DOUBLE_EQ(dlg->FindItem(7102)->GetDouble(), t.timeStep) << name;
        EXPECT_EQ(dlg->IsTicked(7112), t.pressure > 0) << name;
        if (t.pressure > 0) {
            EXPECT_DOUBLE_EQ(dlg->FindItem(7112)->GetDouble(), t.pressure) << name;
            // A liquid under pressure control keeps a cubic cell (1 "Cubic").
            EXPECT_TRUE(dlg->IsTicked(7118)) << name;
            EXPECT_EQ(dlg->FindItem(7118)->GetInt(), 1) << name;
        }
        // The output fits the run: a first step and an interval that divide it.
        const int steps = dlg->FindItem(7101)->GetInt(), first = dlg->FindItem(7103)->GetInt(),
                  every = dlg->FindItem(7104)->GetInt();
        EXPECT_TRUE(first > 0 && every > 0 && first <= steps && (steps - first) % every == 0) << name;
    }
    KesEnv::ResetToDefaults();
}

namespace {

// A saved input of the template's system with the template applied as a
// user applies it (the option sheet's way: each ticked item set on the
// document): liquid argon, 108 atoms, run whole (50 ps), or 64 SPC/E waters
// at 1 g/cm3 given their potentials by the rules buttons of the potential
// wizard and nothing else (the library makes them rigid), run for 1 ps.
std::string TemplateInput(const mdrun_test::RunFolder& f, const ShippedTemplate& t, const std::string& run)
{
    std::string path;
    if (std::string(t.folder) == "Argon") {
        path = f.Input(run);
    } else {
        KesDbMolCrystal sys;
        doc_test::FillSpceWaterBox(sys, 4, 12.42);
        CZepDoc water;
        water.SetSystemFromCrystal(sys);
        velt::ff::AssignAllPotentials(water);
        for (bool intra : {true, false}) {
            velt::ff::PotEntryPageModel page(water, intra, true);
            page.Fill();
            std::vector<int> rows(static_cast<std::size_t>(page.GetCount()));
            std::iota(rows.begin(), rows.end(), 0);
            if (!page.ApplyRules(rows))
                return std::string();
        }
        path = f.File(run + ".zep");
        water.OnSaveDocument(path.c_str());
    }
    std::vector<std::string> folders;
    auto dlg = LoadTemplate(t, folders);
    CZepDoc doc;
    if (!dlg || !doc.OnOpenDocument(path.c_str()))
        return std::string();
    for (int id : CCondTemplateDlg::ItemIds())
        if (dlg->IsTicked(id))
            doc.SetItem(*dlg->FindItem(id));
    if (std::string(t.folder) != "Argon") {
        doc.SetTotalSteps(1000);
        doc.SetLastOutputStep(1000);
    }
    return doc.OnSaveDocument(path.c_str()) ? path : std::string();
}

// Runs a saved input through the run road as the Run command does.
testing::AssertionResult RunOnTheRoad(const mdrun_test::RunFolder& f, const std::string& path, const std::string& run)
{
    CZepDoc doc;
    if (!doc.OnOpenDocument(path.c_str()))
        return testing::AssertionFailure() << "cannot open " << path;
    MdRunContext ctx;
    ctx.doc = &doc;
    MdRunRoad road(ctx);
    mdrun_test::ModalScript modal;
    testing_support::ScriptedMessageBoxes boxes;
    if (!road.ExecuteMd(TRUE) || !CZepDoc::RunEndedNormally(f.dir.c_str(), run.c_str()))
        return testing::AssertionFailure() << run << " did not end normally: "
                                           << testing_support::TempEnvironment::ReadFile(f.File(run + ".err"));
    return testing::AssertionSuccess();
}

} // namespace

// Each template, applied and run through the run-progress program and the
// engine, keeps what it promises: the energy, the temperature, the pressure.
TEST(ShippedCondTemplates, TemplatesRunAndHoldTheirConditions)
{
    mdrun_test::RunFolder f;
    f.UseServer(VELT_RUNWATCH);
    KesEnv::SetDir(KesEnv::DIR_CONDTMPL, VELT_SHIPPED_CONDTMPL);
    for (const auto& t : kShippedTemplates) {
        const std::string name = std::string(t.folder) + "/" + t.file;
        const std::string run = std::string(t.folder[0] == 'A' ? "argon" : "water") + std::to_string(t.ensemble);
        const std::string path = TemplateInput(f, t, run);
        ASSERT_FALSE(path.empty()) << name;
        ASSERT_TRUE(RunOnTheRoad(f, path, run)) << name;

        CFile64 file;
        ASSERT_TRUE(file.Open(f.File(run + ".sim").c_str(), CFile::modeRead));
        KesDbSim sim;
        sim.ReadHead(&file);
        ASSERT_GE(sim.storedSteps, 4) << name;
        const auto& temperature = sim.monitor[0];
        const auto& pressure = sim.monitor[1];
        const auto& volume = sim.monitor[2];
        const auto& energy = sim.monitor[3];
        const double meanT = MeanOfSecondHalf(temperature), meanP = MeanOfSecondHalf(pressure);
        std::printf("%s: T %.1f K, P %.0f atm, V %.0f .. %.0f A^3, U %.4g .. %.4g\n", name.c_str(), meanT, meanP,
                    volume.front(), volume.back(), energy.front(), energy.back());
        if (t.ensemble == 0) {
            // Constant energy: the total drifts by far less than the kinetic part holds.
            const double kinetic = MeanOfSecondHalf(sim.monitor[12]);
            EXPECT_LT(std::fabs(energy.back() - energy.front()), 0.05 * std::fabs(kinetic)) << name;
        } else {
            EXPECT_NEAR(meanT, t.temperature, 0.1 * t.temperature) << name;
        }
        if (t.ensemble != 3) {
            EXPECT_EQ(volume.front(), volume.back()) << name;
        } else {
            // A few hundred atoms: the pressure swings by hundreds of atm
            // from frame to frame (water by thousands); its mean over the
            // second half of the run is near the target, and the box has changed its size
            // to get there.
            EXPECT_NEAR(meanP, t.pressure, t.folder[0] == 'A' ? 200.0 : 1500.0) << name;
            EXPECT_NE(volume.front(), volume.back()) << name;
            // The cell stays a cube at every stored step: a cell free in
            // shape shears the liquid (angles drift by degrees in tens of ps).
            for (std::size_t i = 0; i < volume.size(); ++i) {
                for (int angle : {9, 10, 11})
                    EXPECT_NEAR(sim.monitor[angle][i], 90.0, 1e-4) << name << " frame " << i;
                EXPECT_NEAR(sim.monitor[7][i], sim.monitor[6][i], 1e-4 * sim.monitor[6][i]) << name << " frame " << i;
                EXPECT_NEAR(sim.monitor[8][i], sim.monitor[6][i], 1e-4 * sim.monitor[6][i]) << name << " frame " << i;
            }
        }
    }
    KesEnv::ResetToDefaults();
}

// The road a user takes with the shipped water: potentials by the rules
// buttons of the potential wizard, the shipped NVT template, a run. The
// model is rigid, so every stored step holds it at its own lengths: O-H
// 1 A and H-H 1.633 A.
TEST(ShippedCondTemplates, WaterGivenItsPotentialsByTheRulesRunsRigid)
{
    mdrun_test::RunFolder f;
    f.UseServer(VELT_RUNWATCH);
    KesEnv::SetDir(KesEnv::DIR_CONDTMPL, VELT_SHIPPED_CONDTMPL);
    const std::string path = TemplateInput(f, {"Water SPC-E", "NVT 298 K", 1, 298.15, 0.0, 1.0}, "rules");
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(RunOnTheRoad(f, path, "rules"));

    CFile64 file;
    ASSERT_TRUE(file.Open(f.File("rules.sim").c_str(), CFile::modeRead));
    KesDbSim sim;
    sim.ReadHead(&file);
    ASSERT_EQ(sim.storedSteps, 10);
    ASSERT_EQ(sim.atomCount, 192);
    for (int step = 1; step <= sim.storedSteps; ++step) {
        sim.ReadStep(&file, step);
        auto dist = [&](int i, int j) {
            const double d[3] = {double(sim.x[i]) - sim.x[j], double(sim.y[i]) - sim.y[j],
                                 double(sim.z[i]) - sim.z[j]};
            double s = 0;
            for (int r = 0; r < 3; ++r) {
                const double c = sim.curH[r][0] * d[0] + sim.curH[r][1] * d[1] + sim.curH[r][2] * d[2];
                s += c * c;
            }
            return std::sqrt(s);
        };
        double oh[2] = {1e9, 0}, hh[2] = {1e9, 0}; // shortest, longest
        for (int m = 0; m < 64; ++m) {
            for (int h : {1, 2}) {
                oh[0] = std::min(oh[0], dist(3 * m, 3 * m + h));
                oh[1] = std::max(oh[1], dist(3 * m, 3 * m + h));
            }
            hh[0] = std::min(hh[0], dist(3 * m + 1, 3 * m + 2));
            hh[1] = std::max(hh[1], dist(3 * m + 1, 3 * m + 2));
        }
        EXPECT_NEAR(oh[0], 1.0, 1e-3) << "step " << step;
        EXPECT_NEAR(oh[1], 1.0, 1e-3) << "step " << step;
        EXPECT_NEAR(hh[0], 1.633, 1e-3) << "step " << step;
        EXPECT_NEAR(hh[1], 1.633, 1e-3) << "step " << step;
    }
    KesEnv::ResetToDefaults();
}

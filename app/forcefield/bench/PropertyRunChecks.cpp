// Physical properties of real runs on the engine, as a scientist checks
// them: inputs made as a user makes them (shipped molecules, crystal and
// potential libraries by the shipped rules), run through MDMAIN, and
// evaluated by the properties' own entry point with chosen From and To
// steps. Each case prints the evaluation's notes and writes the stored
// steps' temperature, volume and shear stresses to {case}-stress.txt for an
// outside Green-Kubo integral (scripts/green-kubo-check.py).
//
//   water: 216 rigid SPC/E waters, NVT at 298.15 K, 1 fs, stored every
//          6 fs, 120 ps; evaluated over the last 100 ps and the last 20 ps.
//   argon: 256 argon atoms, NVT (melted at 250 K, then 90 K), 100,000
//          steps of 5 fs stored every 2 steps, cancelled at 60 % as the
//          progress window's Cancel does, continued from its restart file
//          and merged; the cancelled file and the joined run evaluated.
//   salt:  the NaCl crystal 4 x 4 x 4 by the rules, NPT at 1 atm, melted
//          at 1800 K and held at 1200 K; evaluated over the hold.
//   crystal: the same crystal held at 300 K and 1 atm for 120 ps with a
//          free cell, for the analysis program's elastic constants.
//   water200a, water200b: 216 rigid SPC/E waters, NVT, 1 fs, stored every 10 fs,
//          20 ps to settle and 200 ps to evaluate; run a starts at
//          298.15 K, run b at 350 K, cooled to 298.15 K by 15 ps: two
//          independent runs of the same liquid. Writes the molecules'
//          centres for an outside mean square displacement
//          (scripts/msd-check.py).
//   pieces: each water200 run in the folder cut into pieces of 10, 20, 50
//          and 100 ps: the self-diffusion of each piece against its run's
//          200-ps value, and how many trusted pieces lie within two of
//          their shown errors of it.
//   pe:    the shipped polyethylene template (4 chains of 50 carbons),
//          NVT at 450 K from the template's cell; evaluated over 40 ps
//          after 5 ps.
//   tutorial: the tutorial's argon from a random cell, NPT at 90 K.
//   methanol: 125 methanols on a grid at 0.55 g/cm3, NPT at 298 K and
//          1 atm for 50 ps: the volume shrinks through the whole run.
//   water-pieces: two independent runs of 216 rigid SPC/E waters, NVT at
//          298.15 K, 2 fs, stored every 4 fs, 200 ps after settling; each
//          cut into pieces of 10, 20, 50 and 100 ps, whose viscosities and
//          dielectric constants are set beside their run's 200-ps values.
//   argon-runs: five independent runs of 256 argon atoms, NVT at 90 K,
//          stored every 10 fs, each evaluated over 50 ps.
//   methanol-stresses: 216 flexible OPLS-AA methanols from a random cell,
//          NVT at 298 K, 1 fs, stored every 4 fs; the last 40 ps of 60
//          evaluated.
//   water-npt: 216 rigid SPC/E waters, NPT at 298.15 K and 1 atm, 1 fs,
//          cut-off 8.5 A, the cell held cubic as the water template holds
//          it, stored every 10 fs, 10 ps to settle and PS ps (100) to evaluate;
//          beside it the same run by LAMMPS directly on the engine's input,
//          its constraints held by `fix shake` ahead of `fix npt` as LAMMPS
//          has them. Prints each run's density and compressibility with the
//          errors the evaluation shows and with those of 10-ps blocks, and
//          those of the engine run's 10- and 80-ps pieces against its whole.
//   kernel: no run: the viscosity kernel on the model stresses of known
//          integral (base/tests/KnownStress.h), 80 runs of each model at
//          each length, against the exact integral.
//
// Arguments: CASE [FOLDER (a fresh folder under the temporary folder)] [PS].
#include "Dynacore/Dynacore.h"
#include "InputLimits.h"
#include "LammpsData.h"
#include "SystemModel.h"
#include "VeltBS/Calc.h"
#include "VeltBS/GreenKubo.h"
#include "VeltBS/SeriesStatistics.h"
#include "VeltBuilding/CellTemplate.h"
#include "VeltBuilding/ComponentFiles.h"
#include "VeltBuilding/RandomCell.h"
#include "VeltDB/ExpFile.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltDB/KesEnv.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltDocument/CnvExp.h"
#include "VeltDocument/MrgSim.h"
#include "VeltForcefield/PropertyEvaluation.h"
#include "VeltForcefield/TrajectoryReader.h"
#include "VeltForcefield/ZepDocPotentials.h"
#include "DocFixtures.h"
#include "KnownStress.h"
#include "ShippedMolecules.h"
#include "ShippedSalt.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/NumericLocale.h"

#include <lammps/library.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace velt::db;
using velt::doc::CZepDoc;

namespace {

int g_cancelAt = 0; // cancel once the run reports this step (0: never)
int g_step = 0;

} // namespace

// The run's host callbacks, found by the engine by name.
extern "C" {
__attribute__((visibility("default"))) int setmaxstep(int)
{
    return 0;
}
__attribute__((visibility("default"))) int setcurrstep(int step)
{
    g_step = step;
    return 0;
}
__attribute__((visibility("default"))) int iscanceled()
{
    return g_cancelAt > 0 && g_step >= g_cancelAt ? 1 : 0;
}
}

namespace {

std::filesystem::path g_folder;

bool SaveAndConvert(CZepDoc& doc, const std::string& name)
{
    if (!doc.OnSaveDocument((g_folder / (name + ".zep")).c_str()))
        return false;
    velt::doc::CnvExp cnv;
    if (cnv.Convert(name.c_str(), g_folder.c_str(), g_folder.c_str(), VELT_SHIPPED_POTLIB, ".zep", ".exp", ".rst",
                    "functype.dat") != 0) {
        std::printf("%s not converted: %s\n", name.c_str(), cnv.GetErrorText().GetString());
        return false;
    }
    return true;
}

int Run(const std::string& name, int cancelAt = 0)
{
    // Evaluating again the runs a first call left.
    if (std::getenv("VELT_CHECKS_EVALUATE_ONLY") && cancelAt == 0)
        return 0;
    g_cancelAt = cancelAt;
    g_step = 0;
    const int rc = MDMAIN(name.c_str(), static_cast<int>(name.size()));
    std::printf("%s: the engine returned %d at step %d\n", name.c_str(), rc, g_step);
    return rc;
}

// The stored steps' T (K), V (Å³), off-diagonal stresses (GPa) and cell
// matrix (Å, rows; the cell vectors are its columns), one line each.
int WriteStresses(const std::string& simPath, const std::string& out)
{
    velt::ff::TrajectoryReader r(simPath);
    if (!r.Open())
        return 0;
    r.ReadHeader();
    std::ofstream o(out);
    o << "# stored step interval " << r.stepInfo[4] << ", time step " << r.timeStep << " fs\n";
    int n = 0;
    for (;;) {
        try {
            r.ReadNextFrame();
        } catch (const std::exception&) {
            break;
        }
        char line[200];
        std::snprintf(line, sizeof line, "%.9g %.9g %.9g %.9g %.9g", r.thermo[0], r.thermo[2], r.thermo[18],
                      r.thermo[19], r.thermo[20]);
        o << line;
        for (const auto& row : r.cell)
            for (float v : row)
                o << ' ' << v;
        o << '\n';
        ++n;
    }
    return n;
}

// Every `every`-th stored step's Cartesian positions (Å), one line of x y z
// triples each, for an outside mean square displacement.
void WritePositions(const std::string& simPath, const std::string& out, int every)
{
    velt::ff::TrajectoryReader r(simPath);
    if (!r.Open())
        return;
    r.ReadHeader();
    std::ofstream o(out);
    for (int k = 0;; ++k) {
        try {
            r.ReadNextFrame();
        } catch (const std::exception&) {
            break;
        }
        if (k % every != 0)
            continue;
        for (std::size_t i = 0; i < r.x.size(); ++i)
            for (int d = 0; d < 3; ++d)
                o << r.cell[d][0] * r.x[i] + r.cell[d][1] * r.y[i] + r.cell[d][2] * r.z[i] << ' ';
        o << '\n';
    }
}

// Every stored step's centres of mass of every molecule (Å, unwrapped as
// stored), float64 x y z per molecule, steps one after another, for an
// outside mean square displacement; the number of steps written.
int WriteCentres(const std::string& simPath, const std::string& out)
{
    velt::ff::TrajectoryReader r(simPath);
    if (!r.Open())
        return 0;
    r.ReadHeader();
    std::ofstream o(out, std::ios::binary);
    std::vector<double> centres;
    int n = 0;
    for (;; ++n) {
        try {
            r.ReadNextFrame();
        } catch (const std::exception&) {
            break;
        }
        centres.clear();
        std::size_t atom = 0, value = 0;
        for (int k = 0; k < r.nKinds; ++k) {
            const auto per = static_cast<std::size_t>(r.molAtoms[k]);
            for (int m = 0; m < r.molCount[k]; ++m) {
                double c[3] = {0.0, 0.0, 0.0}, mass = 0.0;
                for (std::size_t j = 0; j < per; ++j, ++atom) {
                    const double w = r.atomMass[value + j];
                    for (int d = 0; d < 3; ++d)
                        c[d] += w * (r.cell[d][0] * r.x[atom] + r.cell[d][1] * r.y[atom] + r.cell[d][2] * r.z[atom]);
                    mass += w;
                }
                for (double v : c)
                    centres.push_back(v / mass);
            }
            value += per;
        }
        o.write(reinterpret_cast<const char*>(centres.data()), static_cast<std::streamsize>(centres.size() * 8));
    }
    return n;
}

void Evaluate(const char* what, const velt::ff::EvaluationInputs& base, std::int64_t from, std::int64_t to,
              bool stopped = false)
{
    velt::ff::EvaluationInputs in = base;
    in.fromStep = from;
    in.toStep = to;
    in.readStoppedRun = stopped;
    velt::ff::PropertyRequest request;
    request.on = velt::ff::PropertySwitches::All();
    request.allKinds = true;
    try {
        const velt::ff::ComputedProperties c = velt::ff::EvaluateProperties(in, request);
        std::printf("--- %s: steps %lld to %lld, %lld stored steps (the file holds %lld, %s)\n%s\n", what,
                    static_cast<long long>(c.firstStep), static_cast<long long>(c.lastStep),
                    static_cast<long long>(c.steps), static_cast<long long>(c.stored.count),
                    c.stored.stopped ? "stopped" : "whole", velt::ff::PropertyNotes(c).c_str());
        std::printf("viscosity %.6g +/- %.3g cP, plateau %g to %g fs; dielectric %.6g +/- %.3g\n", c.viscosity.value,
                    c.viscosity.error, c.viscosityWindow[0], c.viscosityWindow[1], c.dielectric.value,
                    c.dielectric.error);
        for (std::size_t k = 0; k < c.selfDiffusion.size(); ++k)
            std::printf("D(%s) %.6g +/- %.3g 1e-5 cm2/s\n", c.kindNames.at(k).c_str(), c.selfDiffusion[k].value,
                        c.selfDiffusion[k].error);
    } catch (const std::exception& e) {
        std::printf("--- %s: not evaluated: %s\n", what, e.what());
    }
}

// ensemble: the conditions' choice (1 NVT, 3 NPT); the run of `total` steps
// of dt fs stored every `interval` steps, its temperature by stages.
void Conditions(CZepDoc& doc, int ensemble, double dt, int total, int interval, const std::vector<int>& steps,
                const std::vector<double>& kelvin)
{
    doc.SetEnsemble(ensemble);
    doc.SetTimeStep(dt);
    doc.SetTotalSteps(total);
    doc.SetFirstOutputStep(interval);
    doc.SetOutputInterval(interval);
    doc.SetLastOutputStep(total);
    doc.SetTempControlOn();
    doc.SetTempStages(static_cast<int>(steps.size()), steps.data(), kelvin.data());
}

// One line of the pieces' table: the value, its error and whether it is
// given, and given as trusted; whether it lies within two errors of `whole`.
struct PieceTally {
    int pieces = 0, given = 0, trusted = 0, trustedWithin = 0;
};

void Tally(PieceTally& t, const velt::ff::Estimate& e, double whole, std::string& line)
{
    ++t.pieces;
    char text[160];
    const bool given = e.Given();
    const bool trusted = given && velt::ff::StandingOf(e.reason) == velt::ff::Standing::shown;
    const bool within = given && std::fabs(e.value - whole) <= 2.0 * e.error;
    t.given += given;
    t.trusted += trusted;
    t.trustedWithin += trusted && within;
    if (given)
        std::snprintf(text, sizeof text, " %8.4g +/- %-8.3g %-10s %s", e.value, e.error,
                      trusted ? "trusted" : "not-trusted", within ? "within" : "OUTSIDE");
    else
        std::snprintf(text, sizeof text, " %8s    %-8s %-10s %s", "-", "", "none", "");
    line += text;
}

// The viscosity and the dielectric constant of each piece of `length` steps
// of the steps (from, to], against those of the whole.
void Pieces(const char* what, const velt::ff::EvaluationInputs& base, std::int64_t from, std::int64_t to,
            std::int64_t length, PieceTally& viscosity, PieceTally& dielectric)
{
    velt::ff::PropertyRequest request;
    request.on.viscosity = request.on.dielectric = true;
    velt::ff::EvaluationInputs in = base;
    in.fromStep = from + base.interval;
    in.toStep = to;
    const velt::ff::ComputedProperties whole = velt::ff::EvaluateProperties(in, request);
    std::printf("--- %s, pieces of %lld steps; the whole: viscosity %.4g +/- %.2g cP, dielectric %.4g +/- %.2g\n", what,
                static_cast<long long>(length), whole.viscosity.value, whole.viscosity.error, whole.dielectric.value,
                whole.dielectric.error);
    for (auto which : {velt::ff::Property::viscosity, velt::ff::Property::dielectric})
        if (const std::string why = velt::ff::ReasonSentence(whole, which); !why.empty())
            std::printf("    the whole: %s\n", why.c_str());
    for (std::int64_t start = from; start + length <= to; start += length) {
        in.fromStep = start + base.interval;
        in.toStep = start + length;
        const velt::ff::ComputedProperties c = velt::ff::EvaluateProperties(in, request);
        std::string line = "steps " + std::to_string(in.fromStep) + "-" + std::to_string(in.toStep) + ":";
        Tally(viscosity, c.viscosity, whole.viscosity.value, line);
        line += "  eps";
        Tally(dielectric, c.dielectric, whole.dielectric.value, line);
        std::printf("%s\n", line.c_str());
        for (auto [which, e] :
             {std::pair {velt::ff::Property::viscosity, &c.viscosity}, {velt::ff::Property::dielectric, &c.dielectric}})
            if (const std::string why = velt::ff::ReasonSentence(c, which); !why.empty())
                std::printf("    %s\n", why.c_str());
    }
}

// 216 rigid SPC/E waters in a cube of 18.63 Å, given their potentials by
// the shipped rules.
void SpceWater(CZepDoc& doc)
{
    KesDbMolCrystal sys;
    doc_test::FillSpceWaterBox(sys, 6, 18.63);
    doc.SetSystemFromCrystal(sys);
    velt::ff::AssignAllPotentials(doc);
    velt::ff::ApplyPriorityRules(doc, {0}, TRUE);
    velt::ff::ApplyPriorityRules(doc, {0}, FALSE);
    velt::ff::SetIntraSettings(doc, 0, 2, 100.0, 100.0, 1); // rigid, as the library states
}

// Every row of both pages given its potentials by the shipped rules.
void ByTheRules(CZepDoc& doc)
{
    velt::ff::AssignAllPotentials(doc);
    std::vector<int> intra(static_cast<std::size_t>(doc.m_intraCount));
    for (std::size_t i = 0; i < intra.size(); ++i)
        intra[i] = static_cast<int>(i);
    velt::ff::ApplyPriorityRules(doc, intra, TRUE);
    velt::ff::ApplyPriorityRules(doc, bench::AllInterRows(doc), FALSE);
}

// 256 argon atoms on a face-centred lattice at 1.38 g/cm3, by the rules.
void FillArgon(CZepDoc& doc)
{
    KesDbMolCrystal sys;
    doc_test::FillArgonCrystal(sys, 4, 5.77);
    doc.SetSystemFromCrystal(sys);
    velt::ff::ApplyPriorityRules(doc, bench::AllInterRows(doc), FALSE);
    velt::ff::AssignAllPotentials(doc);
}

int Water()
{
    CZepDoc doc;
    SpceWater(doc);
    // The shipped condition template "NVT 298 K", run 120 ps stored every 6 fs.
    doc.SetEnsemble(1);
    doc.SetTemperature(298.15);
    doc.SetTimeStep(1.0);
    doc.SetTotalSteps(120000);
    doc.SetFirstOutputStep(6);
    doc.SetOutputInterval(6);
    doc.SetLastOutputStep(120000);
    if (!SaveAndConvert(doc, "water") || Run("water") != 0)
        return 1;
    const auto in = velt::ff::EvaluationInputsOf(doc);
    std::printf("%d stored steps written\n", WriteStresses(in.simPath, (g_folder / "water-stress.txt").string()));
    Evaluate("water, the last 100 ps", in, 20000, 120000);
    Evaluate("water, the last 20 ps", in, 100000, 120000);
    return 0;
}

int Argon()
{
    CZepDoc doc;
    FillArgon(doc);
    // NVT: melted, then held at 90 K.
    Conditions(doc, 1, 5.0, 100000, 2, {0, 4000, 6000, 100000}, {250.0, 250.0, 90.0, 90.0});
    int on = 1;
    double unused = 0.0;
    doc.ExchangeItem(7200, &on, &unused, nullptr, FALSE); // write the restart file at a cancel too
    if (std::getenv("VELT_CHECKS_EVALUATE_ONLY")) {
        CZepDoc first, next;
        if (!first.OnOpenDocument((g_folder / "argon.zep").c_str()) ||
            !next.OnOpenDocument((g_folder / "argon_rst001.zep").c_str()))
            return 1;
        Evaluate("argon, cancelled, its own steps", velt::ff::EvaluationInputsOf(first), -1, -1, true);
        Evaluate("argon, the whole joined run after melting", velt::ff::EvaluationInputsOf(next), 10000, 100000);
        WritePositions(velt::ff::EvaluationInputsOf(next).simPath, (g_folder / "argon-positions.txt").string(), 10);
        return 0;
    }
    if (!SaveAndConvert(doc, "argon"))
        return 1;
    Run("argon", 60000);
    const auto cancelled = velt::ff::EvaluationInputsOf(doc);
    std::printf("the cancelled run: %d whole stored steps read\n",
                WriteStresses(cancelled.simPath, (g_folder / "argon-cancelled-stress.txt").string()));
    Evaluate("argon, cancelled, its own steps", cancelled, -1, -1, true);

    platform::SetMessageBoxHandler([](const platform::MessageBoxRequest& r) {
        std::printf("[box] %s\n", r.text.GetString());
        return IDYES;
    });
    // The proposed name, once: a second question means the first was refused.
    CZepDoc::Ui().restartDialog = [asked = 0](CString&, BOOL& takeOver) mutable {
        takeOver = FALSE;
        return ++asked == 1;
    };
    if (doc.PrepareRestart(doc.GetPathName(), doc.GetZeputName()) != 1)
        return 1;
    const std::string next = doc.GetZeputName().GetString();
    velt::doc::CnvExp cnv;
    if (cnv.Convert(next.c_str(), g_folder.c_str(), g_folder.c_str(), VELT_SHIPPED_POTLIB, ".zep", ".exp", ".rst",
                    "functype.dat") != 0 ||
        Run(next) != 0)
        return 1;
    velt::doc::MrgSim merge;
    if (merge.Merge(next.c_str(), g_folder.c_str(), g_folder.c_str(), ".zep", ".sim", ".tmp") != 0) {
        std::printf("not merged: %s\n", merge.GetErrorText().GetString());
        return 1;
    }
    const auto joined = velt::ff::EvaluationInputsOf(doc);
    std::printf("the joined run: %d stored steps\n",
                WriteStresses(joined.simPath, (g_folder / "argon-joined-stress.txt").string()));
    Evaluate("argon, the whole joined run after melting", joined, 10000, 100000);
    Evaluate("argon, the continuation's own steps", joined, -1, -1);
    return 0;
}

// Saves, converts and runs the document as `name`; with
// VELT_CHECKS_EVALUATE_ONLY, opens the input that an earlier call saved.
bool SavedAndRun(CZepDoc& doc, const std::string& name)
{
    if (std::getenv("VELT_CHECKS_EVALUATE_ONLY"))
        return doc.OnOpenDocument((g_folder / (name + ".zep")).c_str());
    return SaveAndConvert(doc, name) && Run(name) == 0;
}

// Two independent runs of 216 rigid SPC/E waters: 20 ps to settle, then
// 200 ps to evaluate, stored every 10 fs.
constexpr int kWaterSettle = 20000, kWaterSteps = 220000, kWaterInterval = 10;

int Water200(char which)
{
    const std::string name = std::string("water200") + which;
    CZepDoc doc;
    SpceWater(doc);
    if (which == 'a')
        Conditions(doc, 1, 1.0, kWaterSteps, kWaterInterval, {0, kWaterSteps}, {298.15, 298.15});
    else
        Conditions(doc, 1, 1.0, kWaterSteps, kWaterInterval, {0, 10000, 15000, kWaterSteps},
                   {350.0, 350.0, 298.15, 298.15});
    if (!SavedAndRun(doc, name))
        return 1;
    const auto in = velt::ff::EvaluationInputsOf(doc);
    std::printf("%d stored steps' centres written\n",
                WriteCentres(in.simPath, (g_folder / (name + "-centres.f64")).string()));
    Evaluate((name + ", its 200 ps").c_str(), in, kWaterSettle, kWaterSteps);
    return 0;
}

// The self-diffusion of water over pieces of each water200 run against the
// run's own 200-ps value: of the pieces given a trusted value, how many lie
// within two of their shown errors of it.
int WaterPieces()
{
    velt::ff::PropertyRequest request;
    request.on.selfDiffusion = true;
    request.allKinds = true;
    struct Tally {
        int pieces = 0, trusted = 0, within = 0;
    };
    std::vector<std::pair<int, Tally>> tallies = {{10, {}}, {20, {}}, {50, {}}, {100, {}}};
    for (char which : {'a', 'b'}) {
        CZepDoc doc;
        const std::string name = std::string("water200") + which;
        if (!doc.OnOpenDocument((g_folder / (name + ".zep")).c_str()))
            continue;
        velt::ff::EvaluationInputs in = velt::ff::EvaluationInputsOf(doc);
        in.fromStep = kWaterSettle;
        in.toStep = kWaterSteps;
        const velt::ff::ComputedProperties whole = velt::ff::EvaluateProperties(in, request);
        const velt::ff::Estimate& d = whole.selfDiffusion.at(0);
        std::printf("%s, 200 ps: D %.4f +/- %.4f, fitted %g to %g ps; %s\n", name.c_str(), d.value, d.error,
                    whole.diffusionFits[0].fromLag / 1000.0, whole.diffusionFits[0].toLag / 1000.0,
                    velt::ff::ReasonSentence(whole, velt::ff::Property::selfDiffusion, 0).c_str());
        for (auto& [ps, tally] : tallies) {
            for (int from = kWaterSettle; from + ps * 1000 <= kWaterSteps; from += ps * 1000) {
                in.fromStep = from + kWaterInterval;
                in.toStep = from + ps * 1000;
                const velt::ff::ComputedProperties c = velt::ff::EvaluateProperties(in, request);
                const velt::ff::Estimate& e = c.selfDiffusion.at(0);
                const bool trusted = velt::ff::StandingOf(e.reason) == velt::ff::Standing::shown;
                const double distance = std::fabs(e.value - d.value) / e.error;
                ++tally.pieces;
                tally.trusted += trusted;
                tally.within += trusted && distance <= 2.0;
                std::printf("%s %3d ps from %6d: D %.4f +/- %.4f (%.2f errors off) %s\n", name.c_str(), ps, from,
                            e.value, e.error, distance,
                            trusted ? "" : velt::ff::ReasonSentence(c, velt::ff::Property::selfDiffusion, 0).c_str());
            }
        }
    }
    std::printf("piece   pieces  trusted  within 2 errors\n");
    Tally all;
    for (const auto& [ps, t] : tallies) {
        std::printf("%3d ps  %6d  %7d  %6d (%.0f %%)\n", ps, t.pieces, t.trusted, t.within,
                    t.trusted ? 100.0 * t.within / t.trusted : 0.0);
        all.pieces += t.pieces;
        all.trusted += t.trusted;
        all.within += t.within;
    }
    std::printf("all     %6d  %7d  %6d (%.0f %%)\n", all.pieces, all.trusted, all.within,
                all.trusted ? 100.0 * all.within / all.trusted : 0.0);
    return 0;
}

// The shipped polyethylene template as the template wizard takes it,
// melted: NVT at 450 K, 5 ps to settle and 40 ps to evaluate, stored every
// 20 fs.
int PolyethyleneMelt()
{
    velt::building::CellTemplate cell;
    CZepDoc doc;
    if (!cell.Open((std::string(VELT_SHIPPED_POTLIB) + "/../Template/Polymers/Polyethylene.bdl").c_str()) ||
        !cell.Execute(doc, {}, 1, 1, 1))
        return 1;
    ByTheRules(doc);
    Conditions(doc, 1, 1.0, 45000, 20, {0, 45000}, {450.0, 450.0});
    if (!SavedAndRun(doc, "pe"))
        return 1;
    const auto in = velt::ff::EvaluationInputsOf(doc);
    WriteCentres(in.simPath, (g_folder / "pe-centres.f64").string());
    Evaluate("polyethylene melt, 40 ps after 5 ps", in, 5000, 45000);
    return 0;
}

// Methanol from a grid at 0.55 g/cm3 under 1 atm at 298 K: its volume
// shrinks toward the liquid's over the whole run.
int Methanol()
{
    KesDbMolCrystal sys;
    if (!bench::FillMoleculeBox(sys, "Methanol", 5, 0.55))
        return 1;
    CZepDoc doc;
    doc.SetSystemFromCrystal(sys);
    ByTheRules(doc);
    doc.SetPressure(1.0);
    Conditions(doc, 3, 1.0, 50000, 10, {0, 50000}, {298.0, 298.0});
    if (!SavedAndRun(doc, "methanol"))
        return 1;
    const auto in = velt::ff::EvaluationInputsOf(doc);
    WriteStresses(in.simPath, (g_folder / "methanol-stress.txt").string());
    Evaluate("methanol, the whole run", in, -1, -1);
    return 0;
}

// The tutorial's argon: 256 atoms in a random cell at 1.3 g/cm3 under the
// shipped NPT 90 K 1 atm conditions (10,000 steps of 5 fs, stored every
// 100, the cell kept cubic), evaluated over the whole run and from step
// 2000, as the tutorial says.
int Tutorial()
{
    CZepDoc doc;
    velt::db::KesDbAtomV ar("Ar  ", velt::base::Vertex3D(0, 0, 0), 39.948, 0.0, 1.88);
    velt::base::Calc::SeedRandom(17);
    if (!velt::building::ExecuteRandomCell(doc, {{256, &ar, nullptr}}, 0, 1.3))
        return 1;
    velt::ff::ApplyPriorityRules(doc, {0}, FALSE);
    velt::ff::AssignAllPotentials(doc);
    doc.SetPressure(1.0);
    Conditions(doc, 3, 5.0, 10000, 100, {0, 10000}, {90.0, 90.0});
    int cubic = 1;
    double unused = 0.0;
    doc.ExchangeItem(7118, &cubic, &unused, nullptr, FALSE);
    if (!SavedAndRun(doc, "tutorial"))
        return 1;
    const auto in = velt::ff::EvaluationInputsOf(doc);
    Evaluate("the tutorial's argon, the whole run", in, -1, -1);
    Evaluate("the tutorial's argon from step 2000", in, 2000, 10000);
    return 0;
}

// The shipped rock salt at 1 atm with a free cell, its temperature by
// stages over `total` steps of 2 fs stored every 10; evaluated from step `from`.
int HeldSalt(const std::string& name, int total, const std::vector<int>& steps, const std::vector<double>& kelvin,
             int from, const char* what)
{
    CZepDoc doc;
    if (!bench::MakeShippedSalt(doc, 4))
        return 1;
    doc.SetPressure(1.0);
    Conditions(doc, 3, 2.0, total, 10, steps, kelvin);
    if (!SaveAndConvert(doc, name) || Run(name) != 0)
        return 1;
    const auto in = velt::ff::EvaluationInputsOf(doc);
    WriteStresses(in.simPath, (g_folder / (name + "-stress.txt")).string());
    Evaluate(what, in, from, total);
    return 0;
}

// Two independent water runs: one held at 298.15 K from the start, one
// started at 360 K and cooled; 240 ps of 2 fs stored every 2 steps, the last
// 200 ps evaluated whole and in pieces.
int ViscosityPieces()
{
    const int total = 120000, settled = 20000, interval = 2;
    std::map<std::int64_t, std::pair<PieceTally, PieceTally>> tallies; // piece length: viscosity, dielectric
    for (const char* name : {"waterA", "waterB"}) {
        CZepDoc doc;
        SpceWater(doc);
        if (name[5] == 'A')
            Conditions(doc, 1, 2.0, total, interval, {0, total}, {298.15, 298.15});
        else
            Conditions(doc, 1, 2.0, total, interval, {0, 6000, 10000, total}, {360.0, 360.0, 298.15, 298.15});
        if (!SaveAndConvert(doc, name) || Run(name) != 0)
            return 1;
        const auto in = velt::ff::EvaluationInputsOf(doc);
        if (!std::getenv("VELT_CHECKS_EVALUATE_ONLY")) {
            WriteStresses(in.simPath, (g_folder / (std::string(name) + "-stress.txt")).string());
            WritePositions(in.simPath, (g_folder / (std::string(name) + "-positions.txt")).string(), 10);
        }
        for (std::int64_t ps : {10, 20, 50, 100}) {
            auto& [viscosity, dielectric] = tallies[ps];
            Pieces(name, in, settled, total, ps * 500, viscosity, dielectric);
        }
    }
    std::printf("\npiece   pieces | viscosity: given trusted within | dielectric: given trusted within\n");
    for (const auto& [ps, t] : tallies)
        std::printf("%4lld ps %6d | %16d %7d %6d | %17d %7d %6d\n", static_cast<long long>(ps), t.first.pieces,
                    t.first.given, t.first.trusted, t.first.trustedWithin, t.second.given, t.second.trusted,
                    t.second.trustedWithin);
    return 0;
}

// Five independent argon runs: melted at 250 K for a different time each,
// cooled to 90 K, settled for 20 ps and evaluated over the next 50 ps.
int ArgonRuns()
{
    const int settled = 14000, total = settled + 10000; // 5 fs steps
    for (int run = 0; run < 5; ++run) {
        CZepDoc doc;
        FillArgon(doc);
        const int melt = 2000 + 500 * run;
        Conditions(doc, 1, 5.0, total, 2, {0, melt, melt + 2000, total}, {250.0, 250.0, 90.0, 90.0});
        const std::string name = "argon" + std::to_string(run + 1);
        if (!SaveAndConvert(doc, name) || Run(name) != 0)
            return 1;
        const auto in = velt::ff::EvaluationInputsOf(doc);
        if (!std::getenv("VELT_CHECKS_EVALUATE_ONLY"))
            WriteStresses(in.simPath, (g_folder / (name + "-stress.txt")).string());
        Evaluate(name.c_str(), in, settled + 2, total);
    }
    return 0;
}

// Liquid methanol from the shipped molecule, its bonds flexible as its
// library has them: the stresses carry the O-H stretch, whose period is
// little more than two stored steps.
int MethanolStresses()
{
    KesDbMolecule molecule("");
    if (!velt::building::LoadComponentMolecule(std::string(VELT_SHIPPED_POTLIB) + "/../MolDB/Methanol.mol", "Methanol",
                                               molecule))
        return 1;
    CZepDoc doc;
    velt::building::CellComponent row;
    row.count = 216;
    row.molecule = &molecule;
    if (!velt::building::ExecuteRandomCell(doc, {row}, 0, 0.79))
        return 1;
    velt::ff::ApplyPriorityRules(doc, {0}, TRUE);
    velt::ff::ApplyPriorityRules(doc, bench::AllInterRows(doc), FALSE);
    Conditions(doc, 1, 1.0, 60000, 4, {0, 60000}, {298.0, 298.0});
    if (!SaveAndConvert(doc, "methanol-stresses") || Run("methanol-stresses") != 0)
        return 1;
    const auto in = velt::ff::EvaluationInputsOf(doc);
    if (!std::getenv("VELT_CHECKS_EVALUATE_ONLY"))
        WriteStresses(in.simPath, (g_folder / "methanol-stresses-stress.txt").string());
    Evaluate("methanol, the last 40 ps", in, 20004, 60000);
    return 0;
}

// The kernel's coverage: of the values given, how many lie within two
// shown errors of the exact integral, at each run length.
int Kernel()
{
    using namespace base_test;
    struct Model {
        const char* name;
        KnownStress stress;
    };
    const Model models[] = {
        {"water-like", WaterLikeStress()}, {"slow tail", SlowTailStress()}, {"single fast", SingleFastRelaxation()}};
    std::printf("model        ps  given within  share trusted within  mean value/exact  mean error/exact\n");
    for (const Model& m : models)
        for (double ps : {10.0, 24.0, 48.0, 50.0, 96.0, 192.0}) {
            const auto n = static_cast<std::size_t>(ps * 1000.0 / kKnownStressSpacing);
            const double exact = KnownStressUnit() * m.stress.Integral();
            const std::vector<double> t(n, kKnownStressTemperature), v(n, kKnownStressVolume);
            int given = 0, within = 0, trusted = 0, trustedWithin = 0;
            double value = 0.0, error = 0.0;
            for (std::uint64_t seed = 1; seed <= 80; ++seed) {
                const auto r = velt::base::GreenKuboShearViscosity(m.stress.Series(n, seed), t, v, kKnownStressSpacing);
                if (r.verdict != velt::base::ShearViscosity::Verdict::ok)
                    continue;
                ++given;
                const bool in = std::fabs(r.viscosity - exact) <= 2.0 * r.error;
                const bool trust = r.error <= velt::base::kTrustedErrorShare * r.viscosity && !r.shortForWindow;
                within += in;
                trusted += trust;
                trustedWithin += trust && in;
                value += r.viscosity / exact;
                error += r.error / exact;
            }
            std::printf("%-11s %4.0f %6d %6d %5.0f%% %7d %6d %17.3f %17.3f\n", m.name, ps, given, within,
                        given ? 100.0 * within / given : 0.0, trusted, trustedWithin, given ? value / given : 0.0,
                        given ? error / given : 0.0);
        }
    return 0;
}

void RunDirectly(const EngineInput& in, const velt::engine::SystemModel& m, const std::string& folder, int interval);

// The volumes (Å³) LAMMPS gives every `interval` steps when it runs the
// engine's input directly: the same atoms, topology, pairs and long-range
// Coulomb, the constraints held by `fix shake` ahead of `fix npt`.
std::vector<double> DirectLammpsVolumes(const EngineInput& in, const std::string& folder, int interval)
{
    const velt::engine::SystemModel m = velt::engine::BuildModelWithinLimits(in);
    const std::string d = bench::LammpsDataOf(m, "the engine's input");
    platform::WriteFileAtomically(folder + "/direct.data", d);
    if (!std::getenv("VELT_CHECKS_EVALUATE_ONLY"))
        RunDirectly(in, m, folder, interval);
    std::vector<double> volumes;
    std::string text;
    platform::ReadWholeFile(folder + "/direct-volumes.txt", text);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream item(line);
        long long step = 0;
        double volume = 0.0;
        if (!line.empty() && line[0] != '#' && item >> step >> volume)
            volumes.push_back(volume);
    }
    return volumes;
}

void RunDirectly(const EngineInput& in, const velt::engine::SystemModel& m, const std::string& folder, int interval)
{
    const std::string log = folder + "/direct.log";
    const char* args[] = {"direct", "-log", log.c_str(), "-screen", "none", "-nocite"};
    void* lmp = lammps_open_no_mpi(6, const_cast<char**>(args), nullptr);
    auto command = [&](const std::string& c) { lammps_command(lmp, c.c_str()); };
    command("units real");
    command("atom_style full");
    command("read_data " + folder + "/direct.data");
    command(platform::FormatC("pair_style lj/cut/coul/long %.17g", m.cutoff));
    // The shift the engine makes moves no force; LAMMPS takes no tail beside it.
    command("pair_modify tail yes");
    command("kspace_style pppm 1e-5");
    command("pair_coeff * * 0.0 1.0");
    for (const auto& t : m.pairTerms)
        if (t.form == 5)
            command("pair_coeff " + std::to_string(t.typeI) + " " + std::to_string(t.typeJ) + " " + t.coeffs);
    command("bond_style harmonic");
    for (std::size_t t = 0; t < m.bondCoeffs.size(); ++t)
        command("bond_coeff " + std::to_string(t + 1) + " " + m.bondCoeffs[t]);
    command("angle_style harmonic");
    for (std::size_t t = 0; t < m.angleCoeffs.size(); ++t)
        command("angle_coeff " + std::to_string(t + 1) + " " + m.angleCoeffs[t]);
    command(platform::FormatC("special_bonds lj 0.0 0.0 %g coul 0.0 0.0 %g", m.special14Lj, m.special14Coul));
    command("neighbor 2.0 bin");
    command("neigh_modify every 1 delay 0 check yes");
    command(platform::FormatC("timestep %g", in.timeStep));
    std::string shake = "fix constraints all shake 1e-6 100 0";
    if (!m.shakeBondTypes.empty()) {
        shake += " b";
        for (int t : m.shakeBondTypes)
            shake += platform::FormatC(" %d", t);
    }
    if (!m.shakeAngleTypes.empty()) {
        shake += " a";
        for (int t : m.shakeAngleTypes)
            shake += platform::FormatC(" %d", t);
    }
    command(shake);
    const double kelvin = in.schedule1.values.front(), atm = in.schedule2.values.front() * 1e9 / 101325.0;
    command(platform::FormatC("velocity all create %g 1234567 mom yes rot no dist gaussian", kelvin));
    // The cell changes as the engine's does.
    const char* couple = m.cellShape == velt::engine::CellShape::Cubic ? "iso"
        : m.cellShape == velt::engine::CellShape::Rectangular          ? "aniso"
                                                                       : "tri";
    if (m.cellShape == velt::engine::CellShape::Any)
        command("change_box all triclinic");
    command(platform::FormatC("fix md all npt temp %g %g %g %s %g %g %g", kelvin, kelvin, 100 * in.timeStep, couple,
                              atm, atm, 1000 * in.timeStep));
    command("variable volume equal vol");
    command(platform::FormatC("fix volumes all ave/time %d 1 %d v_volume file %s/direct-volumes.txt", interval,
                              interval, folder.c_str()));
    command("run " + std::to_string(in.totalSteps));
    lammps_close(lmp);
}

// The density (216 waters) and compressibility of volumes at 298.15 K, each
// with the standard error of the means of blocks of `block` values (the
// compressibility of each block about its own mean).
void BlockReference(const char* what, const std::vector<double>& v, std::size_t block)
{
    constexpr double kMass = 216 * 18.0153 / 6.02214076e23, kKelvin = 298.15;
    auto kappa = [&](std::size_t from, std::size_t to) {
        double mean = 0.0, square = 0.0;
        for (std::size_t i = from; i < to; ++i)
            mean += v[i] / static_cast<double>(to - from);
        for (std::size_t i = from; i < to; ++i)
            square += (v[i] - mean) * (v[i] - mean) / static_cast<double>(to - from);
        return square * 1e-30 / (1.380649e-23 * kKelvin * mean) * 1e9;
    };
    auto density = [&](std::size_t from, std::size_t to) {
        double mean = 0.0;
        for (std::size_t i = from; i < to; ++i)
            mean += v[i] / static_cast<double>(to - from);
        return kMass / (mean * 1e-24);
    };
    const std::size_t blocks = v.size() / block;
    std::vector<double> k(blocks), rho(blocks);
    for (std::size_t b = 0; b < blocks; ++b) {
        k[b] = kappa(b * block, (b + 1) * block);
        rho[b] = density(b * block, (b + 1) * block);
    }
    auto standardError = [&](const std::vector<double>& x) {
        double mean = 0.0, square = 0.0;
        for (double y : x)
            mean += y / static_cast<double>(x.size());
        for (double y : x)
            square += (y - mean) * (y - mean);
        return std::sqrt(square / static_cast<double>(x.size() - 1) / static_cast<double>(x.size()));
    };
    if (blocks < 2) {
        std::printf("%s: %zu volumes, too few for blocks of %zu\n", what, v.size(), block);
        return;
    }
    std::printf("%s: %zu volumes; density %.5f g/cm3, compressibility %.4f GPa-1 over the whole; %zu blocks of %zu: "
                "density error %.5f, compressibility error %.4f\n",
                what, v.size(), density(0, v.size()), kappa(0, v.size()), blocks, block, standardError(rho),
                standardError(k));
}

// The density and compressibility of consecutive pieces of `piece` steps
// after the settling, each as Physical Properties shows it, against the
// whole run's: how many lie within two of their shown errors of it, and
// the pieces' scatter beside their mean shown error and beside the mean
// error of ten block averages of each piece's volumes.
void NptPieces(const velt::ff::EvaluationInputs& base, std::int64_t from, std::int64_t to, std::int64_t piece,
               const std::vector<double>& volumes, int interval)
{
    velt::ff::PropertyRequest request;
    request.on.density = true;
    request.on.compressibility = true;
    request.allKinds = true;
    auto evaluated = [&](std::int64_t a, std::int64_t b) {
        velt::ff::EvaluationInputs in = base;
        in.fromStep = a;
        in.toStep = b;
        return velt::ff::EvaluateProperties(in, request);
    };
    const velt::ff::ComputedProperties whole = evaluated(from, to);
    struct Tally {
        std::vector<double> values;
        double shown = 0.0;
        int within = 0;
    } density, kappa;
    auto count = [](Tally& t, const velt::ff::Estimate& e, const velt::ff::Estimate& all) {
        t.values.push_back(e.value);
        t.shown += e.error;
        t.within += std::fabs(e.value - all.value) <= 2.0 * e.error;
    };
    double blockError = 0.0;
    for (std::int64_t a = from; a + piece <= to; a += piece) {
        const velt::ff::ComputedProperties c = evaluated(a, a + piece);
        count(density, c.density, whole.density);
        count(kappa, c.compressibility, whole.compressibility);
        // The piece's volumes are the stored steps after a, up to a + piece.
        const std::size_t first = static_cast<std::size_t>((a - from) / interval);
        const std::size_t n = static_cast<std::size_t>(piece / interval);
        if (first + n <= volumes.size()) {
            const velt::base::BlockMean b = velt::base::BlockAverage(volumes.data() + first, n);
            blockError += c.density.value * b.error / b.mean;
        }
    }
    auto report = [&](const char* what, const Tally& t, const velt::ff::Estimate& all) {
        const double pieces = static_cast<double>(t.values.size());
        double mean = 0.0, square = 0.0;
        for (double v : t.values)
            mean += v / pieces;
        for (double v : t.values)
            square += (v - mean) * (v - mean) / (pieces - 1.0);
        std::printf("%s over the whole %.5g +/- %.2g; %zu pieces of %lld steps: mean %.5g, scatter %.3g, mean shown "
                    "error %.3g, %d within two shown errors of the whole\n",
                    what, all.value, all.error, t.values.size(), static_cast<long long>(piece), mean,
                    std::sqrt(square), t.shown / pieces, t.within);
    };
    if (density.values.size() < 2)
        return;
    report("density", density, whole.density);
    std::printf("  (density's mean error from ten block averages of each piece: %.3g)\n",
                blockError / static_cast<double>(density.values.size()));
    report("compressibility", kappa, whole.compressibility);
}

int WaterNpt(int picoseconds)
{
    constexpr int kSettle = 10000, kInterval = 10;
    const int total = kSettle + 1000 * picoseconds;
    CZepDoc doc;
    SpceWater(doc);
    Conditions(doc, 3, 1.0, total, kInterval, {0, total}, {298.15, 298.15});
    doc.SetPressure(1.0);
    // The water template's cubic cell; a cut-off within half its width as
    // it breathes.
    doc.m_outputValue2 = 1;
    doc.m_interCutoff = 8.5;
    doc.m_optionTable1[velt::doc::kCutoffOriginWord] = velt::doc::kCutoffTyped;
    // LAMMPS runs the engine's input directly in a child process beside
    // the engine's own run, each on its own cores.
    pid_t direct = -1;
    if (!std::getenv("VELT_CHECKS_EVALUATE_ONLY")) {
        if (!SaveAndConvert(doc, "water-npt"))
            return 1;
        direct = fork();
        if (direct == 0) {
            DirectLammpsVolumes(ExpFile::ReadFile((g_folder / "water-npt.exp").string()), g_folder.string(),
                                kInterval);
            _exit(0);
        }
        if (Run("water-npt") != 0)
            return 1;
    } else if (!SavedAndRun(doc, "water-npt")) {
        return 1;
    }
    const auto in = velt::ff::EvaluationInputsOf(doc);
    Evaluate("water-npt, the engine", in, kSettle, total);
    WriteStresses(in.simPath, (g_folder / "water-npt-stress.txt").string());
    std::vector<double> engine;
    {
        // The stored steps are steps 10, 20, …: those after the settling.
        std::ifstream lines(g_folder / "water-npt-stress.txt");
        int index = 0;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream item(line);
            double t = 0.0, v = 0.0;
            if (line.empty() || line[0] == '#' || !(item >> t >> v))
                continue;
            if (++index * kInterval > kSettle)
                engine.push_back(v);
        }
    }
    const std::size_t block = 10000 / kInterval; // 10 ps
    BlockReference("the engine", engine, block);
    for (std::int64_t piece : {10000, 80000})
        NptPieces(in, kSettle, total, piece, engine, kInterval);
    if (direct > 0)
        waitpid(direct, nullptr, 0);
    setenv("VELT_CHECKS_EVALUATE_ONLY", "1", 1); // the child ran it
    std::vector<double> volumes =
        DirectLammpsVolumes(ExpFile::ReadFile((g_folder / "water-npt.exp").string()), g_folder.string(), kInterval);
    volumes.erase(volumes.begin(), volumes.begin() + std::min<std::size_t>(volumes.size(), kSettle / kInterval));
    BlockReference("LAMMPS directly", volumes, block);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "";
    g_folder = argc > 2 ? std::filesystem::path(argv[2])
                        : std::filesystem::temp_directory_path() / ("velt-property-runs-" + what);
    std::filesystem::create_directories(g_folder);
    g_folder = std::filesystem::canonical(g_folder);
    std::filesystem::current_path(g_folder);
    KesEnv::SetDir(KesEnv::DIR_POTLIB, VELT_SHIPPED_POTLIB);
    doc_test::LoadZepStrings();
    if (what == "water")
        return Water();
    if (what == "argon")
        return Argon();
    // Melted at 1800 K, then held at 1200 K.
    if (what == "salt")
        return HeldSalt("salt", 30000, {0, 8000, 10000, 30000}, {1800.0, 1800.0, 1200.0, 1200.0}, 12000,
                        "molten salt at 1200 K");
    // The crystal at 300 K, for the analysis program's elastic constants.
    if (what == "crystal")
        return HeldSalt("crystal", 60000, {0, 60000}, {300.0, 300.0}, 10000, "rock salt at 300 K");
    if (what == "water200a" || what == "water200b")
        return Water200(what.back());
    if (what == "pieces")
        return WaterPieces();
    if (what == "pe")
        return PolyethyleneMelt();
    if (what == "methanol")
        return Methanol();
    if (what == "tutorial")
        return Tutorial();
    if (what == "water-pieces")
        return ViscosityPieces();
    if (what == "argon-runs")
        return ArgonRuns();
    if (what == "methanol-stresses")
        return MethanolStresses();
    if (what == "kernel")
        return Kernel();
    if (what == "water-npt")
        return WaterNpt(argc > 3 ? std::atoi(argv[3]) : 100);
    std::printf("usage: PropertyRunChecks water|argon|salt|crystal|water200a|water200b|pieces|pe|methanol|tutorial|\n"
                "                         water-pieces|argon-runs|methanol-stresses|kernel|\n"
                "                         water-npt [FOLDER] [PS]\n");
    return 2;
}

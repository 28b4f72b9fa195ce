// Methanol with water as a user makes them: an equimolar random cell of the
// shipped molecules, its potentials given by the shipped priority rules
// (the pair of the two takes their OPLS-AA and SPC/E models combined by
// geometric means), saved and converted to the engine's input; then NPT at
// 298 K and 1 atm through MDMAIN, and the same run by LAMMPS directly on the
// engine's input with only the pairs within each model given and the pairs
// between the two left to LAMMPS's own `pair_modify mix geometric`. Prints
// the pair terms of methanol's oxygen with water's atoms as the engine
// receives them, the mean density over the second half of each run with
// the standard error of five block means and the change from the first
// block to the last (a drift says the run is too short), and, from the
// engine's trajectory, the first peak of g(r) of methanol's O with water's
// H and of methanol's HO with water's O (the hydrogen bonds each way).
// "chosen" runs the engine once more with the methanol library chosen by
// hand for the pair, which gives water's atoms methanol's parameters.
// Arguments: [steps of 1 fs (150000)] [engine] [lammps] [chosen]
// (engine and lammps when none is named).
#include "Dynacore/Dynacore.h"
#include "InputLimits.h"
#include "LammpsData.h"
#include "ShippedSalt.h"
#include "SystemModel.h"
#include "VeltBuilding/ComponentFiles.h"
#include "VeltBuilding/RandomCell.h"
#include "VeltDB/ExpFile.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltDB/KesEnv.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltDocument/CnvExp.h"
#include "VeltForcefield/PotAssignPages.h"
#include "VeltForcefield/ZepDocPotentials.h"
#include "analysis/PairCorrelation.h"
#include "analysis/SimFrameReader.h"
#include "platform/File.h"
#include "platform/NumericLocale.h"

#include <lammps/library.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace velt::db;

namespace {

constexpr int kMolecules = 150; // of each kind
constexpr double kStartDensity = 0.80; // g/cm3: the random cell's, below the mixture's
constexpr double kTemperature = 298.0; // K
constexpr int kInterval = 100; // steps between stored volumes and frames
constexpr double kAtmInGPa = 101325.0 / 1e9;

std::string Trimmed(const std::string& name)
{
    const std::size_t end = name.find_last_not_of(" \0", std::string::npos, 2);
    return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

// The same run by LAMMPS directly: the engine input's atoms, topology and
// the pair terms within each molecule kind; the pairs between kinds mixed
// by LAMMPS from the like pairs. Its volumes every interval steps.
std::vector<double> LammpsVolumes(const EngineInput& in, const std::string& folder)
{
    const velt::engine::SystemModel m = velt::engine::BuildModelWithinLimits(in);
    // The molecule kind of each atom type: types met in one molecule belong
    // to one kind.
    std::vector<int> kindOfType(static_cast<std::size_t>(m.TypeCount()) + 1, -1);
    {
        std::map<int, int> kindOfMolecule;
        int kinds = 0;
        for (const auto& a : m.atoms) {
            auto [it, fresh] = kindOfMolecule.emplace(a.molecule, -1);
            if (fresh) {
                it->second = kindOfType[static_cast<std::size_t>(a.type)];
                if (it->second < 0)
                    it->second = kinds++;
            }
            kindOfType[static_cast<std::size_t>(a.type)] = it->second;
        }
    }
    const std::string d = bench::LammpsDataOf(m, "methanol and water");
    platform::WriteFileAtomically(folder + "/mixture.data", d);

    const std::string log = folder + "/lammps.log";
    const char* args[] = {"mixture", "-log", log.c_str(), "-screen", "none", "-nocite"};
    void* lmp = lammps_open_no_mpi(6, const_cast<char**>(args), nullptr);
    auto command = [&](const std::string& c) { lammps_command(lmp, c.c_str()); };
    command("units real");
    command("atom_style full");
    command("read_data " + folder + "/mixture.data");
    command(platform::FormatC("pair_style lj/cut/coul/long %.17g", m.cutoff));
    // The unlike pairs of two kinds are left to this. LAMMPS takes no tail
    // beside shifted energies; the shift, which the engine makes, moves no
    // force.
    command("pair_modify mix geometric tail yes");
    command("kspace_style pppm 1e-5");
    auto coefficients = [&](const char* kind, const char* style, const std::vector<std::string>& coeffs) {
        if (coeffs.empty())
            return;
        command(std::string(kind) + "_style " + style);
        for (std::size_t t = 0; t < coeffs.size(); ++t)
            command(std::string(kind) + "_coeff " + std::to_string(t + 1) + " " + coeffs[t]);
    };
    coefficients("bond", "harmonic", m.bondCoeffs);
    coefficients("angle", "harmonic", m.angleCoeffs);
    coefficients("dihedral", "multi/harmonic", m.dihedralCoeffs);
    command(platform::FormatC("special_bonds lj 0.0 0.0 %g coul 0.0 0.0 %g", m.special14Lj, m.special14Coul));
    int given = 0;
    for (const auto& t : m.pairTerms)
        if (t.form == 5 && kindOfType[static_cast<std::size_t>(t.typeI)] == kindOfType[static_cast<std::size_t>(t.typeJ)]) {
            command("pair_coeff " + std::to_string(t.typeI) + " " + std::to_string(t.typeJ) + " " + t.coeffs);
            ++given;
        }
    std::printf("LAMMPS directly: %d pair terms within the models given, the rest mixed\n", given);
    // The mixed pairs as LAMMPS computed them, beside the engine's terms.
    command("write_coeff mixed.coeff"); // beside the data: it writes into the current folder
    {
        std::string text;
        platform::ReadWholeFile(folder + "/mixed.coeff", text);
        std::istringstream lines(text);
        bool pairs = false;
        double largest = 0.0;
        int compared = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.find("pair_coeff") == 0)
                pairs = true;
            std::istringstream item(line.substr(line.find(' ') == std::string::npos ? 0 : line.find(' ')));
            int i = 0, j = 0;
            double eps = 0.0, sigma = 0.0;
            if (!pairs || line.find("pair_coeff") != 0 || !(item >> i >> j >> eps >> sigma) ||
                kindOfType[static_cast<std::size_t>(i)] == kindOfType[static_cast<std::size_t>(j)])
                continue;
            for (const auto& t : m.pairTerms)
                if (t.form == 5 && std::minmax(t.typeI, t.typeJ) == std::minmax(i, j)) {
                    largest = std::max({largest, std::fabs(t.params[0] - eps), std::fabs(t.params[1] - sigma)});
                    ++compared;
                }
        }
        std::printf("LAMMPS's mixed pairs of the two models against the engine's: %d compared, largest difference "
                    "%.3g\n",
                    compared, largest);
    }
    command("neighbor 2.0 bin");
    command("neigh_modify every 1 delay 0 check yes");
    command(platform::FormatC("timestep %g", in.timeStep));
    command(platform::FormatC("velocity all create %g 4928459 mom yes rot no dist gaussian", kTemperature));
    const double p = in.schedule2.values.front() / kAtmInGPa;
    command(platform::FormatC("fix md all npt temp %g %g %g iso %g %g %g", kTemperature, kTemperature,
                              100 * in.timeStep, p, p, 1000 * in.timeStep));
    std::string rattle = "fix constraints all rattle 1e-6 100 0";
    if (!m.shakeBondTypes.empty()) {
        rattle += " b";
        for (int t : m.shakeBondTypes)
            rattle += platform::FormatC(" %d", t);
    }
    if (!m.shakeAngleTypes.empty()) {
        rattle += " a";
        for (int t : m.shakeAngleTypes)
            rattle += platform::FormatC(" %d", t);
    }
    if (!m.shakeBondTypes.empty() || !m.shakeAngleTypes.empty())
        command(rattle);
    // One run, its volume written every interval: a run command that sets
    // PPPM up again for a cell of other size redraws its mesh, which this
    // LAMMPS's FFT plans do not survive for long.
    command("variable volume equal vol");
    command(platform::FormatC("fix volumes all ave/time %d 1 %d v_volume file volumes.txt", in.outputInterval,
                              in.outputInterval));
    command("run " + std::to_string(in.totalSteps));
    lammps_close(lmp);
    std::vector<double> volumes;
    std::string text;
    platform::ReadWholeFile(folder + "/volumes.txt", text);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream item(line);
        long long step = 0;
        double volume = 0.0;
        if (line.empty() || line[0] == '#' || !(item >> step >> volume))
            continue;
        volumes.push_back(volume);
    }
    return volumes;
}

struct Peak {
    double r = 0.0, g = 0.0;
};

// The first peak below 2.6 A of g(r) between the atoms named a of kind
// kindA and those named b of kind kindB, over the frames of the second half
// of the trajectory.
Peak FirstPeak(const std::string& sim, const char* kindA, const char* a, const char* kindB, const char* b)
{
    velt::analysis::SimFrameReader reader(sim);
    if (reader.ReadHeader() != 0)
        return {};
    // Each frame: kinds in order, their molecules, each molecule's atoms.
    std::vector<int> inA, inB;
    int index = 0;
    for (std::size_t k = 0; k < reader.kindNames.size(); ++k) {
        const std::string kind = Trimmed(reader.kindNames[k]);
        for (int mol = 0; mol < reader.moleculesPerKind[k]; ++mol)
            for (int at = 0; at < reader.atomsPerMolecule[k]; ++at, ++index) {
                const std::string name = Trimmed(reader.atomNames[k][static_cast<std::size_t>(at)]);
                if (kind == kindA && name == a)
                    inA.push_back(index);
                if (kind == kindB && name == b)
                    inB.push_back(index);
            }
    }
    constexpr double dr = 0.05;
    constexpr int bins = 80;
    std::vector<double> sum(bins, 0.0), g(bins), n1(bins), n2(bins);
    const int frames = reader.FramesAvailable();
    reader.SkipFrames(frames / 2);
    int used = 0;
    while (reader.ReadFrame() == 0) {
        std::vector<double> xa, xb;
        for (int i : inA)
            xa.insert(xa.end(), {reader.fx[static_cast<std::size_t>(i)], reader.fy[static_cast<std::size_t>(i)],
                                 reader.fz[static_cast<std::size_t>(i)]});
        for (int i : inB)
            xb.insert(xb.end(), {reader.fx[static_cast<std::size_t>(i)], reader.fy[static_cast<std::size_t>(i)],
                                 reader.fz[static_cast<std::size_t>(i)]});
        double h[9];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                h[3 * r + c] = reader.h[r][c];
        const double volume = h[0] * (h[4] * h[8] - h[5] * h[7]) - h[1] * (h[3] * h[8] - h[5] * h[6]) +
            h[2] * (h[3] * h[7] - h[4] * h[6]);
        std::int64_t pairs = 0;
        velt::analysis::PairHistogram(dr, bins, std::fabs(volume), static_cast<int>(inA.size()),
                                      static_cast<int>(inB.size()), xa.data(), xb.data(), h, 3, g.data(), n1.data(),
                                      n2.data(), pairs, 1);
        for (int i = 0; i < bins; ++i)
            sum[static_cast<std::size_t>(i)] += g[static_cast<std::size_t>(i)];
        ++used;
    }
    Peak peak;
    for (int i = 0; i < bins && (i + 1) * dr <= 2.6; ++i)
        if (used > 0 && sum[static_cast<std::size_t>(i)] / used > peak.g)
            peak = {(i + 0.5) * dr, sum[static_cast<std::size_t>(i)] / used};
    return peak;
}

void PrintDensity(const char* who, const std::vector<double>& volumes, double mass)
{
    if (volumes.size() < 10) {
        std::printf("  %s: the run failed\n", who);
        return;
    }
    const bench::DensityEstimate rho = bench::Densities(volumes, volumes.size() / 2, mass);
    std::printf("  %s: %.4f +- %.4f g/cm3 over the second half, first to last block %+.4f\n", who, rho.mean,
                rho.error, rho.drift);
}

void PrintPeaks(const char* who, const std::string& sim)
{
    const Peak oh = FirstPeak(sim, "Methanol", "O", "Water", "H");
    const Peak ho = FirstPeak(sim, "Methanol", "HO", "Water", "O");
    std::printf("  %s: g(r) O(methanol)-H(water) first peak %.2f at %.3f A; HO(methanol)-O(water) %.2f at %.3f A\n",
                who, oh.g, oh.r, ho.g, ho.r);
}

} // namespace

int main(int argc, char** argv)
{
    const int steps = argc > 1 ? std::atoi(argv[1]) : 150000;
    std::set<std::string> runs;
    for (int i = 2; i < argc; ++i)
        runs.insert(argv[i]);
    if (runs.empty())
        runs = {"engine", "lammps"};
    if (steps < 10 * kInterval) {
        std::printf("a run of at least %d steps gives each block of the average samples\n", 10 * kInterval);
        return 2;
    }
    // A folder of each set of runs: two may run side by side.
    std::string runNames;
    for (const std::string& r : runs)
        runNames += "-" + r;
    const auto folder = std::filesystem::temp_directory_path() / ("velt-mixture-bench" + runNames);
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    KesEnv::SetDir(5, VELT_SHIPPED_POTLIB);

    const std::string molDb = std::string(VELT_SHIPPED_POTLIB) + "/../MolDB/";
    KesDbMolecule methanol(""), water("");
    if (!velt::building::LoadComponentMolecule(molDb + "Methanol.mol", "Methanol", methanol) ||
        !velt::building::LoadComponentMolecule(molDb + "Water.mol", "Water", water)) {
        std::printf("cannot read the shipped molecules\n");
        return 1;
    }
    velt::doc::CZepDoc doc;
    if (!velt::building::ExecuteRandomCell(doc, {{kMolecules, nullptr, &methanol}, {kMolecules, nullptr, &water}}, 0,
                                           kStartDensity)) {
        std::printf("the random cell could not be built\n");
        return 1;
    }
    velt::ff::AssignAllPotentials(doc);
    std::vector<int> intra(static_cast<std::size_t>(doc.m_intraCount));
    for (std::size_t i = 0; i < intra.size(); ++i)
        intra[i] = static_cast<int>(i);
    velt::ff::ApplyPriorityRules(doc, intra, TRUE);
    velt::ff::ApplyPriorityRules(doc, bench::AllInterRows(doc), FALSE);
    velt::ff::PotEntryPageModel page(doc, false, true);
    page.Fill();
    for (int r = 0; r < page.GetCount(); ++r)
        std::printf("row %s: %s, %s\n", page.GetRow(r).label.GetString(), page.GetRow(r).library.GetString(),
                    page.GetRow(r).coverage.GetString());

    auto convert = [&](velt::doc::CZepDoc& d, const std::string& name) -> EngineInput {
        const std::string base = (folder / name).string();
        if (!d.OnSaveDocument((base + ".zep").c_str()))
            return {};
        velt::doc::CnvExp cnv;
        if (cnv.Convert(name.c_str(), folder.c_str(), folder.c_str(), VELT_SHIPPED_POTLIB, ".zep", ".exp", ".rst",
                        "functype.dat") != 0) {
            std::printf("not converted: %s\n", cnv.GetErrorText().GetString());
            return {};
        }
        EngineInput in = bench::NptHold(ExpFile::ReadFile(base + ".exp"), {0, steps}, {kTemperature, kTemperature},
                                        kInterval);
        in.timeStep = 1.0; // methanol's C-H and O-H bonds stretch
        return in;
    };
    const EngineInput in = convert(doc, "mixture");
    if (in.kinds.empty())
        return 1;
    // Global kinds: Methanol's C 1, O 2, HO 3, H 4; Water's O 5, H 6.
    for (const EngineFunction& f : in.interFunctions)
        if (f.kind == 5)
            for (const EngineGroup& g : f.groups)
                for (const EngineTerm& t : g.terms)
                    if (t.atoms[0] == 2 && t.atoms[1] >= 5)
                        std::printf("engine input: methanol O with water's kind %d: epsilon %.9g kcal/mol, sigma "
                                    "%.9g A\n",
                                    t.atoms[1], t.params[0], t.params[1]);
    const double mass = bench::CellMass(in);
    std::printf("%d molecules of each, %g ps at %g K and 1 atm, 1 fs a step, cut-off %g A\n", kMolecules,
                steps / 1000.0, kTemperature, in.interCutoff);

    if (runs.count("engine")) {
        PrintDensity("engine", bench::EngineVolumes(in, "engine"), mass);
        PrintPeaks("engine", (folder / "engine.sim").string());
    }
    if (runs.count("lammps"))
        PrintDensity("LAMMPS directly, pair_modify mix geometric", LammpsVolumes(in, folder.string()), mass);
    if (runs.count("chosen")) {
        if (!velt::ff::SetInterLibrary(doc, 2, "Methanol", (std::string(VELT_SHIPPED_POTLIB) + "/Samples").c_str()))
            return 1;
        const EngineInput chosen = convert(doc, "chosen");
        PrintDensity("engine, the methanol library chosen for the pair", bench::EngineVolumes(chosen, "chosen"),
                     mass);
        PrintPeaks("engine, the methanol library chosen for the pair", (folder / "chosen.sim").string());
    }
    return 0;
}

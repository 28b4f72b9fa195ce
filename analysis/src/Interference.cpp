#include "analysis/Interference.h"

#include "analysis/AnalysisCondition.h"
#include "analysis/ItmpFile.h"
#include "analysis/PairCorrelation.h"
#include "analysis/Progress.h"
#include "analysis/ResultFile.h"
#include "analysis/SimFrameReader.h"
#include "analysis/SimReader.h"

#include "analysis/TextLines.h"

#include "platform/File.h"
#include "platform/NumericLocale.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <new>
#include <numbers>

namespace velt::analysis {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr long long kMaxResultRows = 10000000;

// Values of the ".itmp" header as its "%lf" lines hold them.
double AsWritten(double v)
{
    return std::round(v * 1e6) / 1e6;
}

} // namespace

std::string ScatteringTablePath(const std::string& dataDir, const char* name)
{
    return dataDir + "/" + name;
}

std::string CheckScatteringTables(const std::string& dataDir)
{
    for (const char* name : {"asf.dat", "nsl.dat"}) {
        const std::string path = ScatteringTablePath(dataDir, name);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec))
            return path + " not found.";
    }
    return {};
}

// --- first pass ---

int CalcInterferencePartials(SimReader* reader, AnalysisCondition* condition, Progress& progress, ResultFile* itmpFile)
{
    auto* c = static_cast<IntCondition*>(condition->Get());
    auto* itmp = itmpFile->As<ItmpWriter>();
    const int total = c->lastFrame - c->firstFrame + 1;
    progress.Start(total);
    const int bins = c->binCount;
    const auto ub = static_cast<std::size_t>(bins);
    const bool periodic = c->periodic == 3;
    const int A = reader->typeCount;

    std::vector<std::vector<double>> typeCoords(static_cast<std::size_t>(A));
    std::vector<double> g, n1, n2;
    std::vector<std::int64_t> pairCounts(static_cast<std::size_t>(reader->pairCount), 0);
    try {
        for (int t = 0; t < A; ++t)
            typeCoords[std::size_t(t)].reserve(static_cast<std::size_t>(reader->atomsPerType[std::size_t(t)]) * 3);
        g.assign(ub, 0.0);
        n1.assign(ub, 0.0);
        n2.assign(ub, 0.0);
    } catch (const std::bad_alloc&) {
        return 4;
    }

    // Frames F, F + I, … up to L on the pair-correlation kernel.
    int used = 0;
    const int walked = ForEachUsedFrame(reader, c->firstFrame, total, c->frameInterval, progress, [&]() -> int {
        SortIntoTypes(*reader, periodic, typeCoords);
        double h[9];
        const double volume = FrameCell(*reader, periodic, c->rMax, h);
        const auto add = [&](int, int, std::size_t p, std::int64_t pairs) {
            pairCounts[p] = pairs;
            for (std::size_t k = 0; k < ub; ++k)
                itmp->pairs[p][k] += g[k];
        };
        if (ForEachSetPair(typeCoords, c->deltaR, bins, volume, h, c->periodic, g.data(), n1.data(), n2.data(), add))
            return 4;
        ++used;
        return 0;
    });
    if (walked != 0)
        return walked;

    // Averages over the frames used; the total weighted by the pair counts.
    AverageOverFrames(itmp->pairs, pairCounts, used > 0 ? used : 1, itmp->total);
    reader->Close();
    return 0;
}

// --- species and weights ---

std::vector<InterferenceSpecies> InterferenceSpeciesOf(const SimReader& reader)
{
    std::vector<InterferenceSpecies> species;
    for (int t = 0; t < reader.typeCount; ++t) {
        const auto ut = static_cast<std::size_t>(t);
        InterferenceSpecies s;
        s.symbol = reader.typeNames[ut].substr(0, 2);
        s.kindPart = ItmpTypeLabel(reader, t).substr(2);
        s.count = reader.atomsPerType[ut];
        species.push_back(s);
    }
    return species;
}

bool InterferenceWeights::Load(const std::vector<InterferenceSpecies>& species, int radiation,
                               const std::string& dataDir, std::string& error)
{
    m_radiation = radiation;
    m_counts.clear();
    m_lengths.clear();
    m_factors.clear();
    XrayFactorTable xray(ScatteringTablePath(dataDir, "asf.dat"));
    NeutronLengthTable neutron(ScatteringTablePath(dataDir, "nsl.dat"));
    ScatteringTable& table = radiation == 1 ? static_cast<ScatteringTable&>(xray) : neutron;
    if (!table.Load()) {
        error = table.Error();
        return false;
    }
    for (const InterferenceSpecies& s : species) {
        const bool found = radiation == 1 ? xray.Lookup(s.symbol, m_factors.emplace_back())
                                          : neutron.Lookup(s.symbol, m_lengths.emplace_back());
        if (!found) {
            error = table.Path() + " has no entry for the symbol \"" + TrimRight(s.symbol) + "\".";
            return false;
        }
        m_counts.push_back(s.count);
    }
    return true;
}

void InterferenceWeights::At(double q, std::vector<double>& weights) const
{
    const std::size_t n = m_counts.size();
    std::vector<double> x(n);
    const double s = q / (4.0 * kPi);
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = m_counts[i] * (m_radiation == 1 ? m_factors[i].Value(s) : m_lengths[i]);
        sum += x[i];
    }
    weights.clear();
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i; j < n; ++j)
            weights.push_back(sum == 0.0 ? 0.0 : (i == j ? 1.0 : 2.0) * x[i] * x[j] / (sum * sum));
}

// --- the transform ---

InterferenceGrid InterferenceGridOf(const IntCondition& c)
{
    InterferenceGrid grid;
    if (c.xAxisMode == 0) {
        grid.dq = c.gridValue;
        grid.points = static_cast<int>(c.rangeValue / c.gridValue);
    } else {
        grid.points = std::max(2, static_cast<int>(c.gridValue));
        grid.dq = 4.0 * kPi / (c.rangeValue * (grid.points - 1));
    }
    return grid;
}

double InterferenceTransform(const std::vector<double>& g, double dr, double q, int form)
{
    // r_k by adding dr from 0, as the rows were binned.
    double sum = 0.0, r = 0.0;
    double previous = 0.0;
    for (std::size_t k = 0; k < g.size(); ++k) {
        const double u = q == 0.0 ? (form == 0 ? r * r * (g[k] - 1.0) : 0.0) : r * (g[k] - 1.0) * std::sin(q * r);
        if (k > 0)
            sum += 0.5 * (previous + u);
        previous = u;
        r += dr;
    }
    switch (form) {
    case 0: return (q == 0.0 ? sum : sum / q) * dr;
    case 1: return sum * dr;
    default: return sum * dr * q;
    }
}

// --- second pass ---

namespace {

// The mean cell volume (step value 3) over the frames the first pass used.
int MeanVolume(const IntCondition& c, const std::string& path, double& volume, std::string& error)
{
    SimFrameReader frames(path);
    int rc = frames.ReadHeader();
    if (rc == 0)
        rc = frames.SkipFrames(c.firstFrame - 1);
    const int step = c.frameInterval < 1 ? 1 : c.frameInterval;
    double sum = 0.0;
    int taken = 0;
    for (int f = c.firstFrame; rc == 0 && f <= c.lastFrame; f += step) {
        if (f != c.firstFrame)
            rc = frames.SkipFrames(step - 1);
        if (rc == 0)
            rc = frames.ReadFrame();
        if (rc == 0) {
            sum += frames.stepValues[2];
            ++taken;
        }
    }
    if (rc != 0) {
        error = frames.Error();
        return rc;
    }
    volume = taken > 0 ? sum / taken : 0.0;
    if (!(std::isfinite(volume) && volume > 0.0)) {
        error = path + ": the frames hold no cell volume (step value 3).";
        return ANALYSIS_FAILED;
    }
    return 0;
}

// The ".itmp" read back and checked against this run: its header against
// the condition, its sections against the species pairs.
bool ReadPartials(const std::string& path, const IntCondition& c, const std::vector<std::string>& labels, ItmpData& d,
                  std::string& error)
{
    std::string text;
    if (CFileException e; !platform::ReadWholeFile(path, text, platform::kAnyFileLimit, &e)) {
        error = e.Describe().str() + ".";
        return false;
    }
    std::string fault;
    if (!ParseItmp(text, d, fault)) {
        error = path + ": " + fault;
        return false;
    }
    const bool header = d.firstFrame == c.firstFrame && d.lastFrame == c.lastFrame &&
        d.frameInterval == c.frameInterval && d.rMax == AsWritten(c.rMax) && d.deltaR == AsWritten(c.deltaR) &&
        d.periodic == c.periodic && d.binCount == c.binCount;
    if (!header || d.sections.size() != labels.size() + 1) {
        error = path + ": the file does not belong to " + c.path + " and its trajectory.";
        return false;
    }
    for (std::size_t p = 0; p < labels.size(); ++p)
        if (d.sections[p].label != labels[p]) {
            error = path + ": section " + std::to_string(p + 1) + " is \"" + d.sections[p].label + "\", not \"" +
                labels[p] + "\".";
            return false;
        }
    return true;
}

} // namespace

std::string CheckInterferenceInput(const SimReader& reader, const ConditionRecord& condition,
                                   const std::string& dataDir)
{
    const auto& c = static_cast<const IntCondition&>(condition);
    // The result is built in memory: one row per q point and section.
    const long long rows = static_cast<long long>(InterferenceGridOf(c).points) * (reader.pairCount + 1LL);
    if (rows > kMaxResultRows)
        return c.path + ": the result would hold " + std::to_string(rows) +
            " rows (q points × sections); at most 10,000,000 are written.";
    InterferenceWeights weights;
    std::string error;
    if (!weights.Load(InterferenceSpeciesOf(reader), c.radiation, dataDir, error))
        return error;
    return {};
}

int CalcInterference(SimReader* reader, AnalysisCondition* condition, Progress& progress, ResultFile* itmpFile,
                     const std::string& dataDir)
{
    const auto& c = *static_cast<const IntCondition*>(condition->Get());
    progress.Restart(100);
    auto fail = [&progress](std::string message) {
        progress.Fail(std::move(message));
        return ANALYSIS_FAILED;
    };

    const InterferenceGrid grid = InterferenceGridOf(c);
    const std::vector<InterferenceSpecies> species = InterferenceSpeciesOf(*reader);
    std::vector<std::string> labels, titles;
    for (int i = 0; i < reader->typeCount; ++i)
        for (int j = i; j < reader->typeCount; ++j) {
            labels.push_back(ItmpTypeLabel(*reader, i) + " - " + ItmpTypeLabel(*reader, j));
            const auto &a = species[std::size_t(i)], &b = species[std::size_t(j)];
            titles.push_back(TrimRight(a.symbol) + a.kindPart + " - " + TrimRight(b.symbol) + b.kindPart);
        }

    std::string error;
    InterferenceWeights weights;
    if (!weights.Load(species, c.radiation, dataDir, error))
        return fail(error);
    ItmpData partials;
    if (!ReadPartials(itmpFile->Path(), c, labels, partials, error))
        return fail(error);
    double volume = 0.0;
    if (MeanVolume(c, c.trajectoryPath, volume, error) != 0)
        return fail(error);

    const std::size_t pairs = labels.size();
    progress.Restart(grid.points * static_cast<int>(pairs + 1));
    const double density = 4.0 * kPi * reader->atomCount / volume;
    const bool angles = c.xAxisMode != 0;
    std::vector<double> q(static_cast<std::size_t>(grid.points)), x(q.size()), sum(q.size(), 0.0);
    std::vector<std::vector<double>> w(q.size());
    double qi = 0.0;
    for (std::size_t i = 0; i < q.size(); ++i, qi += grid.dq) {
        q[i] = qi;
        x[i] = angles ? std::asin(std::min(1.0, qi * c.rangeValue / (4.0 * kPi))) * 360.0 / kPi : qi;
        weights.At(qi, w[i]);
    }

    std::string out = platform::FormatC("%d\n%d\n%d\n%g\n%g\n%d\n%d\n%d\n", partials.firstFrame, partials.lastFrame,
                                        partials.frameInterval, grid.points * grid.dq, grid.dq, partials.periodic,
                                        static_cast<int>(partials.sections.size()), grid.points);
    for (std::size_t p = 0; p < pairs; ++p) {
        out += titles[p] + "\n";
        for (std::size_t i = 0; i < q.size(); ++i) {
            if (progress.Poll())
                return 5;
            const double value =
                w[i][p] * density * InterferenceTransform(partials.sections[p].g, partials.deltaR, q[i], c.formula);
            sum[i] += value;
            out += platform::FormatC("%g     %g\n", x[i], value);
            progress.Step();
        }
    }
    out += "total\n";
    for (std::size_t i = 0; i < q.size(); ++i) {
        out += platform::FormatC("%g     %g\n", x[i], sum[i]);
        progress.Step();
    }
    if (progress.Poll())
        return 5;
    const std::string& path = c.radiation == 1 ? c.xrayPath : c.neutronPath;
    std::string why;
    if (!platform::WriteFileAtomically(path, out, &why))
        return fail(why.empty() ? "Cannot write " + path + "." : why);
    return 0;
}

} // namespace velt::analysis

/*
 * Turns a simulation trajectory into physical properties with errors and verdicts, and those into
 * sentences for a reader or into one merit number for a fit. The header tells which steps the file
 * holds, a window is chosen among them, and the frames of that window go to one accumulator per
 * quantity asked for. The volume accumulator is finished first, because the other values and the
 * reasons attached to them depend on it. The sentence functions read only the resulting
 * ComputedProperties; the merit function runs the whole chain, writes a log and throws when a
 * wanted value is unusable.
 */
#include "VeltForcefield/PropertyEvaluation.h"

#include "PropertyAccumulators.h"
#include "VeltBS/GreenKubo.h"
#include "VeltBS/SeriesStatistics.h"
#include "VeltDB/KesDbSim.h"
#include "VeltDB/KesEnv.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltDocument/ZepText.h"
#include "VeltForcefield/FitError.h"
#include "VeltForcefield/TrajectoryReader.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iomanip>
#include <limits>
#include <locale>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>

#include "platform/NumericLocale.h"
#include "platform/Resources.h"

namespace velt::ff {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr int kTrajectoryTailKind = 7;
constexpr int kItemEnsemble = 7100, kItemTotalSteps = 7101, kItemTimeStep = 7102, kItemFirstOutput = 7103,
              kItemInterval = 7104, kItemDielectric = 7117;

// Texts of the sentences, in the main program's language resources.
enum : unsigned {
    kStrStepsRead = 2684,
    kStrJoinedStepsRead = 2685,
    kStrWholeJoinedRead = 3000,
    kStrStoppedRun = 3001,
    kStrDensity = 3002,
    kStrCompressibility = 3003,
    kStrDielectric = 3004,
    kStrViscosity = 3005,
    kStrSelfDiffusion = 3006,
    kStrSelfDiffusionOfAtoms = 3851,
    kStrCellLengths = 3007,
    kStrCellAngles = 3008,
    kStrHalves = 3009,
    kStrConstantVolume = 2695,
    kStrAdiabatic = 2693,
    kStrViscosityTooFewSteps = 2696,
    kStrNoShearStress = 2697,
    kStrStressUnresolved = 2698,
    kStrNoPlateau = 2699,
    kStrVolumeDrifts = 2702,
    kStrCellDrifts = 2705,
    kStrMeanDipole = 2707,
    kStrTooFewSteps = 3010,
    kStrConductor = 3011,
    kStrConductorKinds = 3850,
    kStrNoDiffusion = 3012,
    kStrNoMolecules = 3013,
    kStrVolumeTooShort = 3014,
    kStrCellTooShort = 3015,
    kStrLargeError = 3016,
    kStrNotDiffusive = 3017,
    kStrFewMolecules = 3018,
    kStrHalfNotGrowing = 3019,
    kStrNameDensity = 3020,
    kStrNameCompressibility = 3021,
    kStrNameDielectric = 3022,
    kStrNameViscosity = 3023,
    kStrNameSelfDiffusion = 3024,
    kStrNameCell = 3025,
    kStrTemperatureDrifts = 4100,
    kStrTemperatureDriftsUnsettled = 4101,
    kStrTemperatureTooShort = 4102,
    kStrVolumeDriftsUnsettled = 8200,
    kStrCellDriftsUnsettled = 8201,
    kStrVolumeFewSteps = 8202,
    kStrTemperatureFewSteps = 8203,
    kStrDipoleNotSampled = 8100,
    kStrPlateauLate = 8102,
};

std::string WithoutTrailingPadding(std::string s)
{
    // The set is built with an explicit length of 2 because a plain literal would end at its NUL
    // and strip blanks only. A name that is all padding finds no last character and becomes empty.
    // Padding inside the name stays.
    const std::size_t end = s.find_last_not_of(std::string(" \0", 2));
    s.erase(end == std::string::npos ? 0 : end + 1);
    return s;
}

std::string StepText(std::int64_t step)
{
    return std::to_string(step);
}

// The stored steps F, F + I, … from the first at or after step 1.
std::int64_t FirstStoredStep(std::int64_t first, std::int64_t interval)
{
    // The division rounds the number of intervals up, so the result is the smallest stored step
    // that is at least 1. A first step of 0 with interval 10 gives 0 + (1 + 9) / 10 * 10 = 10; a
    // first step of -5 gives -5 + (6 + 9) / 10 * 10 = 5. The interval must be positive, as it is
    // the divisor.
    return first < 1 ? first + ((1 - first) + interval - 1) / interval * interval : first;
}

// The stored steps a trajectory holds: those its header names, or, for a
// run that stopped, those up to its last whole stored step.
StoredSteps StepsHeld(const EvaluationInputs& in, const TrajectoryReader& r)
{
    const std::int64_t total = r.stepInfo[1], interval = r.stepInfo[4];
    // The stored step numbers below are built from this interval and WindowOf divides by it, so
    // zero or a negative interval has to end here.
    if (interval <= 0)
        throw PropertyEvaluationError(in.simPath + ": the trajectory's storage interval " + std::to_string(interval) +
                                      " is not positive.");
    const int named = db::KesDbSim::CountStoredSteps(r.stepInfo[1], r.stepInfo[2], r.stepInfo[3], r.stepInfo[4]);
    if (named < 1)
        throw PropertyEvaluationError(in.simPath + ": the trajectory's header names no stored step (run of " +
                                      std::to_string(total) + " steps, steps " + std::to_string(r.stepInfo[2]) +
                                      " to " + std::to_string(r.stepInfo[3]) + ").");
    StoredSteps s;
    s.interval = interval;
    s.first = FirstStoredStep(r.stepInfo[2], interval);
    // With first step 10, interval 10 and 100 named steps this is 10 + 99 * 10 = 1000. It stays
    // the planned end even when the run stopped early, because the offset of a joined run is
    // measured from it and not from s.last.
    s.plannedLast = s.first + (named - 1) * interval;
    // Nothing is sized by the named count before the file can hold it.
    const std::int64_t held = std::min<std::int64_t>(named, r.FramesLeftAtMost());
    // A file shorter than its header is refused unless the caller accepts a stopped run and at
    // least one step fits. With 100 steps named and room for 60, an accepted run gets count 60 and
    // ends at first + 59 * interval. The 60 is an upper bound; the reading loop in
    // EvaluateProperties copes with a last step that is cut short.
    if (held < named && !(in.readStoppedRun && held > 0))
        throw PropertyEvaluationError(in.simPath + ": the trajectory holds at most " + std::to_string(held) +
                                      " stored steps; its header names " + std::to_string(named) + " up to step " +
                                      StepText(s.plannedLast) + ".");
    s.stopped = held < named;
    s.count = held;
    s.last = s.first + (held - 1) * interval;

    // This input's own run: a trajectory joined to the runs its run
    // continues holds their steps first, its run's last.
    std::int64_t ask = in.firstStep;
    // The step asked for is moved to a positive one by the same rule as the file's first step, so
    // that WindowOf can compare the two.
    if (in.interval > 0)
        ask = FirstStoredStep(ask, in.interval);
    // If any of these conditions fails, the file and the run share their step numbers: ownFirst is
    // then the step asked for and ownStart the file's first stored step.
    s.joined = r.stepInfo[0] == 1 && in.runSteps > 0 && total > in.runSteps;
    s.ownFirst = ask;
    s.ownStart = s.first;
    if (s.joined) {
        // Past this check the run has at least one planned output step, which the next lines line
        // up with the planned end of the file.
        if (ask > in.runSteps)
            throw PropertyRequestError(in.simPath + ": the MD conditions ask for the steps from " + StepText(ask) +
                                       " of a run of " + std::to_string(in.runSteps) + " steps.");
        // The run's last planned stored step is the file's: its step 0 lies
        // `offset` steps into the joined trajectory.
        const std::int64_t offset = s.plannedLast - (ask + (in.runSteps - ask) / in.interval * in.interval);
        // A run of 1000 steps with output from step 10 every 10 plans its last output at 10 + 990
        // / 10 * 10 = 1000. In a joined file planned up to step 3000 the offset is therefore 2000,
        // and the run's first output lies at step 2010 of the file. ownStart comes to 10 + 1990 /
        // 10 * 10 + 10 = 2010; the added interval keeps it strictly after the offset, since the
        // step at the offset itself ends the earlier runs.
        s.ownFirst = offset + ask;
        // Its own steps are those after its step 0: the first stored one of them.
        s.ownStart = offset < s.first ? s.first : s.first + (offset - s.first) / interval * interval + interval;
    }
    return s;
}

// The stored steps an evaluation reads: `count` of them from `first`,
// after skipping `skip` stored steps of the file.
struct StepWindow {
    // first and last are step numbers of the file, while count and skip are numbers of stored
    // frames.
    std::int64_t first = 0, last = 0, count = 0, skip = 0;
};

// With both fromStep and toStep negative the MD conditions decide and have to match the file; with
// either one set, the range is fitted to what the file holds. Both ways either throw or return a
// window of at least one step.
StepWindow WindowOf(const EvaluationInputs& in, const StoredSteps& s, int joinedEnsemble)
{
    const std::string held = "the trajectory holds the steps " + StepText(s.first) + " to " + StepText(s.last) +
                             ", every " + std::to_string(s.interval) + ".";
    StepWindow w;
    if (in.fromStep < 0 && in.toStep < 0) {
        // The conditions' steps, on the trajectory's own step numbers.
        const std::int64_t asked = in.interval;
        const std::int64_t ask = FirstStoredStep(in.firstStep, asked);
        const std::string wanted =
            "The MD conditions ask for the steps from " + StepText(ask) +
            (s.joined ? " of their run (step " + StepText(s.ownFirst) + " of the joined trajectory)" : "") +
            ", every " + std::to_string(asked) + "; ";
        // The interval asked for need only be a multiple of the file's. Asking for every 20th step
        // of a file stored every 10 passes, and the window still takes all stored steps, because
        // count is formed with the file's interval. The first step must itself be stored: with
        // steps 10, 20, 30 and so on, 2015 is refused.
        if (asked % s.interval != 0 || s.ownFirst < s.first || s.ownFirst > s.last ||
            (s.ownFirst - s.first) % s.interval)
            throw PropertyRequestError(in.simPath + ": " + wanted + held +
                                       " Set the first output step and the output interval of the run that "
                                       "wrote it.");
        w.first = s.ownFirst;
        w.last = s.last;
    } else {
        // Chosen steps: the stored ones between them.
        const std::int64_t from = std::max(in.fromStep, s.first), to = in.toStep < 0 ? s.last : std::min(in.toStep, s.last);
        // Rounds up to a stored step: with first step 10 and interval 10, a request from 25 gives
        // 10 + (15 + 9) / 10 * 10 = 30. A negative fromStep has already become s.first through the
        // max above.
        w.first = s.first + (from - s.first + s.interval - 1) / s.interval * s.interval;
        w.last = s.first + (to - s.first) / s.interval * s.interval;
        // A range that falls between two stored steps crosses over here: 41 to 49, with steps
        // stored at 10, 20 and so on, gives first 50 and last 40.
        if (w.first > w.last)
            throw PropertyRequestError(in.simPath + ": no stored step lies between the steps " + StepText(in.fromStep) +
                                       " and " + StepText(in.toStep) + "; " + held);
        // Steps of the runs this input continues count only where those
        // ran in the same ensemble.
        if (s.joined && w.first < s.ownStart && joinedEnsemble != in.ensemble && joinedEnsemble >= 1 &&
            joinedEnsemble <= 4 && in.ensemble >= 1) {
            // Reached only when the window includes steps before ownStart and the header names a
            // known ensemble other than this input's. Averaging over both would mix two ensembles
            // in one value, so the message names the step from which a request is accepted.
            const char* const names[] = {"", "NVE", "NVT", "NPH", "NPT"};
            throw PropertyRequestError(in.simPath + ": the stored steps before step " + StepText(s.ownStart) +
                                       " belong to the runs this MD input continues, which ran " +
                                       names[joinedEnsemble] + "; this input's run is " + names[in.ensemble] +
                                       ". Evaluate from step " + StepText(s.ownStart) + " on.");
        }
    }
    // Both divisions are exact because the window's ends are stored steps. With first stored step
    // 10, interval 10 and a window from 30 to 100, skip is 2 and count is 8.
    w.skip = (w.first - s.first) / s.interval;
    w.count = (w.last - w.first) / s.interval + 1;
    return w;
}

bool Unusable(double v)
{
    return !std::isfinite(v);
}

} // namespace

double gammaStirling(double x)
{
    // Stirling's series is asymptotic: applied straight to 1/β it is 5 %
    // low at Γ(0.5). It is taken at x + n ≥ 10 instead, where it holds to
    // 1e-12, and brought back by Γ(x) = Γ(x + n) / (x (x + 1) … (x + n − 1)).
    double divisor = 1.0;
    // For x = 0.5 the loop runs ten times, multiplies 0.5, 1.5 up to 9.5 into the divisor and
    // leaves x at 10.5. From 10 upwards it does not run and the divisor stays 1. An x of 0 makes
    // the divisor 0 and the result infinite.
    for (; x < 10.0; x += 1.0)
        divisor *= x;
    const double series = 1.0 + 1.0 / (12.0 * x) + 1.0 / (288.0 * std::pow(x, 2)) -
                          139.0 / (51840.0 * std::pow(x, 3)) - 571.0 / (2488320.0 * std::pow(x, 4)) +
                          163879.0 / (209018880.0 * std::pow(x, 5)) + 5246819.0 / (75246796800.0 * std::pow(x, 6)) -
                          534703531.0 / (902961561600.0 * std::pow(x, 7));
    return std::sqrt(6.283185307179586) * std::exp(-x) * std::pow(x, x - 0.5) * series / divisor;
}

Standing StandingOf(Reason r)
{
    // Reasons that are not listed fall to the default and count as no value at all. A new reason
    // that still leaves a usable value has to be added to one of the groups above the default.
    switch (r) {
    case Reason::none: return Standing::shown;
    case Reason::notInEquilibrium:
    case Reason::temperatureDrifts: return Standing::notInEquilibrium;
    case Reason::tooShortToJudge:
    case Reason::temperatureTooShort:
    case Reason::largeError:
    case Reason::plateauLate:
    case Reason::meanDipole:
    case Reason::notDiffusive:
    case Reason::dipoleNotSampled:
    case Reason::halfNotGrowing:
    case Reason::fewMolecules: return Standing::notTrusted;
    default: return Standing::notAvailable;
    }
}

double ComputedProperties::ChosenSelfDiffusion() const
{
    // The index is negative when all kinds were asked for or no kind bears the wanted name. With
    // self-diffusion switched on and targets given, the NaN makes HasInvalidProperty reject the
    // result; Contribution alone would count it as 0.
    if (kindIndex < 0 || static_cast<std::size_t>(kindIndex) >= selfDiffusion.size())
        return kNaN;
    return selfDiffusion[static_cast<std::size_t>(kindIndex)].value;
}

EvaluationInputs EvaluationInputsOf(const doc::CZepDoc& constDoc)
{
    // ExchangeItem reads with get = TRUE; it is not const only because it
    // also writes.
    auto& doc = const_cast<doc::CZepDoc&>(constDoc);
    EvaluationInputs in;
    in.simPath = std::string(doc.GetZeputFolder().str()) + "/" + doc.GetZeputName().str() +
                 db::KesEnv::GetTail(kTrajectoryTailKind).str();
    // The calls below share these two variables: whole-number items are taken from iv and the time
    // step from dv. Each value has to be copied out before the next call.
    int iv = 0;
    double dv = 0.0;
    doc.ExchangeItem(kItemTimeStep, &iv, &dv, nullptr, TRUE);
    in.timeStep = dv;
    doc.ExchangeItem(kItemFirstOutput, &iv, &dv, nullptr, TRUE);
    in.firstStep = iv;
    doc.ExchangeItem(kItemInterval, &iv, &dv, nullptr, TRUE);
    in.interval = iv;
    doc.ExchangeItem(kItemDielectric, &iv, &dv, nullptr, TRUE);
    in.dielectricFormulaOne = iv == 1;
    doc.ExchangeItem(kItemTotalSteps, &iv, &dv, nullptr, TRUE);
    in.runSteps = iv;
    doc.ExchangeItem(kItemEnsemble, &iv, &dv, nullptr, TRUE);
    // The document's item counts from 0 and the evaluation from 1: item 0 becomes 1 (NVE), item 3
    // becomes 4 (NPT).
    in.ensemble = iv + 1;
    // Puts the charges of one molecule of each type end to end, types and atoms in document order.
    // The dipole accumulator expects one molecule per kind, kinds in order, so this order must not
    // change.
    for (int t = 0; const doc::MolTypeRec* type = doc.GetMolType(t); ++t)
        for (int a = 0; a < type->atoms; ++a)
            if (const doc::MolTypeAtom* atom = doc::CZepDoc::GetAtomOf(type, a))
                in.charges.push_back(atom->charge);
    return in;
}

namespace {

// The trajectory opened and its header read.
std::unique_ptr<TrajectoryReader> OpenTrajectory(const EvaluationInputs& in)
{
    auto r = std::make_unique<TrajectoryReader>(in.simPath);
    // A failed opening is reported by a return value and a bad header by an exception. Both leave
    // as PropertyEvaluationError, the type EvaluateMerit catches and writes to its log.
    if (!r->Open())
        throw PropertyEvaluationError(r->OpenError());
    try {
        r->ReadHeader();
    } catch (const std::runtime_error& e) {
        throw PropertyEvaluationError(e.what());
    }
    return r;
}

} // namespace

StoredSteps StoredStepsOf(const EvaluationInputs& in)
{
    // Reads the header but no frame. The temporary reader lives until StepsHeld has returned, so
    // the reference passed to it stays valid.
    return StepsHeld(in, *OpenTrajectory(in));
}

ComputedProperties EvaluateProperties(const EvaluationInputs& in, const PropertyRequest& request)
{
    const PropertySwitches& on = request.on;
    // Checked before the file is opened, because StepsHeld and WindowOf both divide by this
    // interval or take a remainder with it.
    if (in.interval <= 0)
        throw PropertyRequestError(in.simPath + ": the output interval " + std::to_string(in.interval) +
                                   " is not positive.");
    const std::unique_ptr<TrajectoryReader> reader = OpenTrajectory(in);
    TrajectoryReader& r = *reader;
    ComputedProperties c;
    c.asked = on;
    c.stored = StepsHeld(in, r);
    // A joined trajectory's header names its first run's ensemble.
    const StepWindow window = WindowOf(in, c.stored, r.runInts[0]);

    const auto kinds = static_cast<std::size_t>(r.nKinds);
    c.kindCount = r.nKinds;
    c.selfDiffusion.assign(kinds, Estimate {});
    c.diffusionFits.assign(kinds, DiffusionFit {});
    const std::string wanted = WithoutTrailingPadding(request.kindName);
    for (std::size_t k = 0; k < kinds; ++k) {
        c.kindNames.push_back(WithoutTrailingPadding(r.kindNames[k]));
        // Both names are stripped of padding before they are compared, and the test on kindIndex
        // keeps the first match. Without a match the index stays negative and no diffusion
        // accumulator is made for a single wanted kind.
        if (!request.allKinds && c.kindIndex < 0 && c.kindNames[k] == wanted)
            c.kindIndex = static_cast<int>(k);
    }
    // The trajectory's own time step: the conditions' may have changed since.
    const double dt = r.timeStep > 0.0f && std::isfinite(r.timeStep) ? double(r.timeStep) : in.timeStep;
    c.stepInterval = c.stored.interval;
    // The time between two stored steps in fs: a time step of 2 fs stored every 10 steps gives 20
    // fs. The accumulators get this spacing, not the time step.
    c.storedStepSpacing = dt * static_cast<double>(c.stored.interval);

    // The dipole and diffusion accumulators keep a reference to this object. It has to be declared
    // before them so that it is destroyed after them.
    const KindLayout layout(r);
    // The start of the last kind's entries plus its own atoms gives the length of the whole table.
    // Kinds of 3 and 1 atoms start at 0 and 3, so 3 + 1 = 4. The test for an empty table also
    // keeps kinds - 1 from wrapping round when there are no kinds.
    const std::size_t perMolecule = layout.firstValue.empty()
        ? 0
        : layout.firstValue.back() + layout.AtomsPerMolecule(r, kinds - 1);
    if (on.dielectric && in.charges.size() < perMolecule)
        throw PropertyRequestError(in.simPath + ": the trajectory's molecules hold " + std::to_string(perMolecule) +
                                   " atoms, the MD input's molecule types " + std::to_string(in.charges.size()) + ".");

    // One accumulator per quantity asked for; the volume's serves several.
    const auto n = static_cast<std::size_t>(window.count);
    // Made whatever was asked for: the cell, viscosity, dielectric and diffusion results need its
    // verdict on the volume, and all values need the one on the temperature.
    VolumeAccumulator volume;
    volume.Reserve(n);
    std::optional<CellAccumulator> cell;
    std::optional<ShearAccumulator> shear;
    std::optional<DipoleAccumulator> dipole;
    // One entry per kind; an entry left null marks a kind that was not asked for, and the loops
    // below test for that.
    std::vector<std::unique_ptr<DiffusionAccumulator>> diffusion(kinds);
    if (on.cell)
        cell.emplace().Reserve(n);
    if (on.viscosity)
        shear.emplace().Reserve(n);
    if (on.dielectric)
        dipole.emplace(r, layout, in.charges).Reserve(n);
    if (on.selfDiffusion)
        for (std::size_t k = 0; k < kinds; ++k)
            if (request.allKinds || static_cast<int>(k) == c.kindIndex)
                diffusion[k] = std::make_unique<DiffusionAccumulator>(r, layout, k, n);

    std::int64_t read = 0;
    // Frames can only be read one after another, so the skipped ones are read too and then
    // dropped.
    for (std::int64_t f = 0; f < window.skip + window.count; ++f) {
        // A failed read ends the loop quietly only for an accepted stopped run with at least one
        // step of the window already added. A failure while skipping, or on the window's first
        // step, throws. The code after the loop can therefore rely on read being at least 1.
        try {
            r.ReadNextFrame();
        } catch (const std::runtime_error& e) {
            // A stopped run may end inside a step the file's length admits.
            if (in.readStoppedRun && c.stored.stopped && read > 0)
                break;
            throw PropertyEvaluationError(std::string(e.what()) + " The evaluation reads the stored steps " +
                                          StepText(window.first) + " to " + StepText(window.last) + ".");
        }
        // The layout and the accumulators are set up from the header's atom count, so a frame with
        // another count must not reach them. The step number in the message counts from 1 at the
        // file's first stored step.
        if (r.frameAtoms != r.nAtoms)
            throw PropertyEvaluationError(in.simPath + ": stored step " + std::to_string(f + 1) + " holds " +
                                          std::to_string(r.frameAtoms) + " atoms, the header " +
                                          std::to_string(r.nAtoms) + ".");
        if (f < window.skip)
            continue;
        ++read;
        volume.Add(r);
        if (cell)
            cell->Add(r);
        if (shear)
            shear->Add(r);
        if (dipole)
            dipole->Add(r);
        for (auto& d : diffusion)
            if (d)
                d->Add(r);
    }
    r.Close();
    c.firstStep = window.first;
    c.steps = read;
    // Formed from the steps really read, not from window.last. A window from 30 to 100 every 10
    // that breaks off after 7 steps ends at 30 + 6 * 10 = 90.
    c.lastStep = window.first + (read - 1) * c.stored.interval;

    // Has to come before anything that asks for a reason or a settling point: the Finish calls of
    // the cell, shear and dipole accumulators take this object as an argument.
    volume.Finish();
    c.volumeHalves = {volume.Settled().firstHalf, volume.Settled().secondHalf};
    if (on.density)
        c.density = volume.Density(layout.totalMass);
    if (on.compressibility) {
        // The ensemble of the steps read: a joined trajectory's header names its first run's.
        int ensemble = r.runInts[0];
        // For a run that is not joined the header's ensemble is used when it lies in 1 to 4, since
        // it belongs to the run that wrote the file; the input's is the fallback.
        if (c.stored.joined || ensemble < 1 || ensemble > 4)
            ensemble = in.ensemble;
        c.compressibility = volume.Compressibility(ensemble);
    }
    // Starts as the volume's settling point. The cell's Finish may replace it with that of the
    // length or angle it names in driftingCellValue, so the step reported goes with the value
    // reported.
    std::size_t settledFrom = volume.VolumeSettledFrom();
    if (cell)
        c.cell = cell->Finish(volume, c.driftingCellValue, settledFrom);
    // An index equal to the number of steps means that no settling point exists, and the field
    // then keeps its initial value. Otherwise the index becomes a step number: index 3 in a window
    // from step 10 every 10 is step 40.
    if (settledFrom < volume.Volume().size())
        c.volumeSettledFrom = window.first + static_cast<std::int64_t>(settledFrom) * c.stored.interval;
    if (shear)
        c.viscosity = shear->Finish(volume, c.storedStepSpacing, c);
    if (dipole)
        c.dielectric = dipole->Finish(volume, in.dielectricFormulaOne, c);
    // The molecules diffuse at the density of the steps read: a volume that
    // drifts leaves the coefficient an average over more than one state.
    for (std::size_t k = 0; k < kinds; ++k)
        if (diffusion[k]) {
            // This Finish gets no volume, unlike the others, so the volume's reason is merged in
            // on the next line. Worse keeps the weightier of the two, so a coefficient that cannot
            // be given is not turned into a merely doubtful one.
            c.selfDiffusion[k] = diffusion[k]->Finish(c.storedStepSpacing, c.diffusionFits[k]);
            c.selfDiffusion[k].reason = Worse(c.selfDiffusion[k].reason, volume.VolumeReason());
        }

    // Steps not at one temperature are not at one state: every value asked
    // for is judged by it, unless it already has a weightier reason.
    c.temperatureHalves = {volume.TemperatureSettled().firstHalf, volume.TemperatureSettled().secondHalf};
    if (volume.TemperatureSettledFrom() < volume.Temperature().size())
        c.temperatureSettledFrom =
            window.first + static_cast<std::int64_t>(volume.TemperatureSettledFrom()) * c.stored.interval;
    const Reason state = volume.TemperatureReason();
    auto judge = [state](Estimate& e) { e.reason = Worse(e.reason, state); };
    if (on.density)
        judge(c.density);
    if (on.compressibility)
        judge(c.compressibility);
    if (cell)
        for (Estimate& e : c.cell)
            judge(e);
    if (shear)
        judge(c.viscosity);
    if (dipole)
        judge(c.dielectric);
    for (std::size_t k = 0; k < kinds; ++k)
        if (diffusion[k])
            judge(c.selfDiffusion[k]);
    return c;
}

double RelativeDeviation(double value, double target)
{
    // Equal numbers return early, which also settles 0 against a target of 0, where the division
    // would give NaN. Any other finite value against a target of 0 gives infinity. The sign is
    // dropped: 0.95 against 1.0 gives 0.05, and so does 1.05. A NaN value stays NaN.
    if (value == target)
        return 0.0;
    const double d = (value - target) / target;
    return std::sqrt(d * d);
}

bool HasInvalidProperty(const ComputedProperties& c, const PropertySwitches& on, const PropertyTargets* t)
{
    // Values that are +infinity, a compressibility that is not a number and
    // negative cell values are never usable, whatever was asked.
    for (const Estimate* e : {&c.density, &c.compressibility, &c.dielectric, &c.viscosity})
        if (e->value == kInfinity)
            return true;
    for (const Estimate& e : c.cell)
        if (e.value == kInfinity || e.value < 0.0)
            return true;
    for (const Estimate& e : c.selfDiffusion)
        if (e.value == kInfinity)
            return true;
    if (std::isnan(c.compressibility.value))
        return true;

    // A switched-on property must have been computed, and so must its
    // deviation from its target: a NaN would add nothing to the merit.
    auto bad = [t](double v, double target) { return Unusable(v) || (t && Unusable(RelativeDeviation(v, target))); };
    const PropertyTargets none;
    // Without targets g refers to an empty set, so the calls below can name its fields either way;
    // the lambda looks at a target only when t is set. With targets, a target of 0 against another
    // value counts as invalid, because the deviation is infinite.
    const PropertyTargets& g = t ? *t : none;
    if (on.density && bad(c.density.value, g.density))
        return true;
    if (on.compressibility && bad(c.compressibility.value, g.compressibility))
        return true;
    if (on.dielectric && bad(c.dielectric.value, g.dielectric))
        return true;
    if (on.viscosity && bad(c.viscosity.value, g.viscosity))
        return true;
    if (on.cell)
        for (std::size_t i = 0; i < 6; ++i)
            if (bad(c.cell[i].value, g.cell[i]))
                return true;
    if (on.selfDiffusion) {
        // With targets only the chosen kind enters the merit, so only that one has to be usable.
        // Without them the values of all kinds are tested.
        if (t) {
            if (bad(c.ChosenSelfDiffusion(), g.selfDiffusion))
                return true;
        } else {
            for (const Estimate& e : c.selfDiffusion)
                if (Unusable(e.value))
                    return true;
        }
    }
    return false;
}

namespace {

// The text of `id` with each "%s" replaced by the next argument, in order.
std::string Sentence(unsigned id, std::initializer_list<CString> args)
{
    return doc::ZepText(id, args).GetString();
}

// A time without trailing zeros: "0.2 to 0.4 ps".
std::string Time(double v)
{
    std::string s = SentenceNumber(v, 3);
    // The zeros are cut only after a decimal point has been found, so 100 keeps its zeros. "0.200"
    // becomes "0.2", and "20.0" first becomes "20." and then "20".
    if (s.find('.') != std::string::npos) {
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.')
            s.pop_back();
    }
    return s;
}

std::string Fs(double fs)
{
    return Time(fs);
}

std::string Ps(double fs)
{
    return Time(fs / 1000.0);
}

// A share of 1 as a percentage that never reads "-0" or "0 %" for a
// value that is not 0.
std::string Share(double v)
{
    // Written as a negated comparison so that NaN takes this branch too, along with 0 and negative
    // numbers.
    if (!(v > 0.0))
        return "0 %";
    if (v < 0.01)
        return "less than 1 %";
    return SentenceNumber(100.0 * v, 2) + " %";
}

// " (halves 1.38 and 1.39)", or nothing where a half cannot be formed.
std::string HalvesPart(const Halves& h, int digits)
{
    if (!std::isfinite(h.first) || !std::isfinite(h.second))
        return {};
    return " (" + Sentence(kStrHalves, {SentenceNumber(h.first, digits), SentenceNumber(h.second, digits)}) + ")";
}

const char* const kCellNames[6] = {"a", "b", "c", "α", "β", "γ"};
const char* const kCellUnits[6] = {" Å", " Å", " Å", "°", "°", "°"};

// The name a sentence gives a value.
std::string NameOf(const ComputedProperties& c, Property which, int kind)
{
    switch (which) {
    case Property::density: return Sentence(kStrNameDensity, {});
    case Property::compressibility: return Sentence(kStrNameCompressibility, {});
    case Property::dielectric: return Sentence(kStrNameDielectric, {});
    case Property::viscosity: return Sentence(kStrNameViscosity, {});
    case Property::selfDiffusion:
        return Sentence(kStrNameSelfDiffusion, {kind >= 0 && static_cast<std::size_t>(kind) < c.kindNames.size()
                                   ? c.kindNames[static_cast<std::size_t>(kind)]
                                   : std::string()});
    case Property::cell: return Sentence(kStrNameCell, {});
    }
    return {};
}

// Returns a pointer into c, valid only as long as c lives, or null for self-diffusion when the
// kind is out of range. For the cell it picks the first of the six values that has a reason, and a
// when none has.
const Estimate* EstimateOf(const ComputedProperties& c, Property which, int kind)
{
    switch (which) {
    case Property::density: return &c.density;
    case Property::compressibility: return &c.compressibility;
    case Property::dielectric: return &c.dielectric;
    case Property::viscosity: return &c.viscosity;
    case Property::selfDiffusion:
        return kind >= 0 && static_cast<std::size_t>(kind) < c.selfDiffusion.size()
            ? &c.selfDiffusion[static_cast<std::size_t>(kind)]
            : nullptr;
    case Property::cell:
        // The six values share the cell's judgement; one may have too large an error.
        for (const Estimate& e : c.cell)
            if (e.reason != Reason::none)
                return &e;
        return &c.cell[0];
    }
    return nullptr;
}

} // namespace

// The reason chooses the text; its numbers come from the estimate, from the kind's fit or from
// fields of c filled while the accumulators finish. c therefore has to be a complete result of
// EvaluateProperties. An empty string means there is nothing to say.
std::string ReasonSentence(const ComputedProperties& c, Property which, int kind)
{
    const Estimate* e = EstimateOf(c, which, kind);
    if (!e)
        return {};
    const std::string name = NameOf(c, which, kind);
    switch (e->reason) {
    case Reason::none: return {};
    case Reason::tooFewSteps:
        if (which == Property::viscosity)
            return Sentence(kStrViscosityTooFewSteps,
                            {std::to_string(c.steps), std::to_string(base::ShearViscosity::kLeastSteps)});
        return Sentence(kStrTooFewSteps,
                        {name, std::to_string(c.steps),
                         std::to_string(which == Property::compressibility ? VolumeAccumulator::kLeastSteps
                                        : which == Property::dielectric    ? DipoleAccumulator::kLeastSteps
                                                                           : DiffusionAccumulator::kLeastSteps)});
    case Reason::constantVolume: return Sentence(kStrConstantVolume, {});
    case Reason::adiabatic: return Sentence(kStrAdiabatic, {SentenceNumber(e->value, 3)});
    case Reason::noShearStress: return Sentence(kStrNoShearStress, {});
    case Reason::stressUnresolved:
        return Sentence(kStrStressUnresolved, {Fs(c.shearCorrelationTime), Fs(c.storedStepSpacing)});
    case Reason::noPlateau: return Sentence(kStrNoPlateau, {Ps(c.latestSettling), Ps(c.correlationWindow)});
    case Reason::conductor: {
        // One charged kind has a sentence of its own. Several are joined with commas and a final
        // "and", so three read as first, second and third, each with its charge in brackets.
        if (c.chargedKinds.size() < 2)
            return Sentence(kStrConductor, {c.chargedKind, SentenceNumber(c.chargedKindCharge, 3)});
        std::string kinds;
        for (std::size_t k = 0; k < c.chargedKinds.size(); ++k)
            kinds += (k == 0 ? "" : k + 1 < c.chargedKinds.size() ? ", " : " and ") + c.chargedKinds[k].name + " (" +
                     SentenceNumber(c.chargedKinds[k].charge, 3) + " e)";
        return Sentence(kStrConductorKinds, {kinds});
    }
    case Reason::noDiffusion:
    case Reason::notDiffusive: {
        // The fits are indexed by kind, like the coefficients. at() throws on a bad index instead
        // of reading past the end.
        const DiffusionFit& f = c.diffusionFits.at(static_cast<std::size_t>(kind));
        if (e->reason == Reason::noDiffusion)
            return Sentence(kStrNoDiffusion, {name, Ps(f.fromLag), Ps(f.toLag)});
        return Sentence(kStrNotDiffusive, {name, SentenceNumber(f.exponent, 2), Ps(f.fromLag), Ps(f.toLag)});
    }
    case Reason::noMolecules: return Sentence(kStrNoMolecules, {name});
    case Reason::halfNotGrowing:
        return Sentence(kStrHalfNotGrowing, {name, Share(DiffusionAccumulator::kHalfShare),
                                             SentenceNumber(e->halves.first, 3), SentenceNumber(e->halves.second, 3)});
    case Reason::fewMolecules:
        return Sentence(kStrFewMolecules,
                        {name, std::to_string(c.diffusionFits.at(static_cast<std::size_t>(kind)).molecules)});
    case Reason::notInEquilibrium:
    case Reason::tooShortToJudge: {
        // A drift names the stored step from which the rest has settled.
        const bool drifts = e->reason == Reason::notInEquilibrium, settles = c.volumeSettledFrom >= 0;
        const std::string from = StepText(c.volumeSettledFrom);
        // An index of 0 or more names the length or angle at fault, and the halves quoted are that
        // value's own. With -1 the volume is the cause, and the volume sentences below serve the
        // cell as well.
        if (which == Property::cell && c.driftingCellValue >= 0) {
            const auto i = static_cast<std::size_t>(c.driftingCellValue);
            const CString first = SentenceNumber(c.cell[i].halves.first, 4).c_str();
            const CString second = (SentenceNumber(c.cell[i].halves.second, 4) + kCellUnits[i]).c_str();
            if (!drifts)
                return Sentence(kStrCellTooShort, {kCellNames[i], first, second});
            if (!settles)
                return Sentence(kStrCellDriftsUnsettled, {kCellNames[i], first, second});
            return Sentence(kStrCellDrifts, {kCellNames[i], first, second, from.c_str()});
        }
        const CString first = SentenceNumber(c.volumeHalves.first, 4).c_str();
        const CString second = SentenceNumber(c.volumeHalves.second, 4).c_str();
        // Too few steps for any verdict gets its own sentence with the number needed. Otherwise
        // the two halves are quoted as the evidence that could not decide.
        if (!drifts && c.steps < static_cast<std::int64_t>(base::Settling::kLeastSteps))
            return Sentence(kStrVolumeFewSteps,
                            {std::to_string(c.steps).c_str(), std::to_string(base::Settling::kLeastSteps).c_str()});
        if (!drifts)
            return Sentence(kStrVolumeTooShort, {first, second});
        if (!settles)
            return Sentence(kStrVolumeDriftsUnsettled, {first, second});
        return Sentence(kStrVolumeDrifts, {first, second, from.c_str()});
    }
    case Reason::temperatureDrifts:
        if (c.temperatureSettledFrom >= 0)
            return Sentence(kStrTemperatureDrifts,
                            {SentenceNumber(c.temperatureHalves.first, 4),
                             SentenceNumber(c.temperatureHalves.second, 4), StepText(c.temperatureSettledFrom)});
        return Sentence(kStrTemperatureDriftsUnsettled,
                        {SentenceNumber(c.temperatureHalves.first, 4), SentenceNumber(c.temperatureHalves.second, 4)});
    case Reason::temperatureTooShort:
        if (c.steps < static_cast<std::int64_t>(base::Settling::kLeastSteps))
            return Sentence(kStrTemperatureFewSteps,
                            {std::to_string(c.steps).c_str(), std::to_string(base::Settling::kLeastSteps).c_str()});
        return Sentence(kStrTemperatureTooShort,
                        {SentenceNumber(c.temperatureHalves.first, 4), SentenceNumber(c.temperatureHalves.second, 4)});
    case Reason::largeError:
        return Sentence(kStrLargeError, {name, SentenceNumber(e->error, 2), Share(kTrustedShare)});
    case Reason::plateauLate:
        return Sentence(kStrPlateauLate, {Ps(c.viscosityWindow[1]), Ps(static_cast<double>(c.steps) * c.storedStepSpacing),
                                          std::to_string(base::ShearViscosity::kRunPerWindowEnd)});
    case Reason::meanDipole: return Sentence(kStrMeanDipole, {SentenceNumber(c.dielectricWithoutMeanDipole, 3)});
    case Reason::dipoleNotSampled:
        return Sentence(kStrDipoleNotSampled,
                        {Ps(static_cast<double>(c.steps) * c.storedStepSpacing)});
    }
    return {};
}

std::string PropertyNotes(const ComputedProperties& c, int shownKind)
{
    std::string out;
    std::vector<std::string> said;
    // Several properties can fail for the same cause, such as a drifting volume, and then yield
    // the same sentence. Comparing whole strings prints it once; sentences that carry a property's
    // name differ and are kept.
    auto line = [&](const std::string& s) {
        if (s.empty() || std::find(said.begin(), said.end(), s) != said.end())
            return;
        said.push_back(s);
        out += (out.empty() ? "" : "\n") + s;
    };
    const StoredSteps& s = c.stored;
    // Three cases: a joined file read from before this input's own run, a joined file read only
    // from its own run on, and a plain file. In the second, ownStart less one interval names the
    // last stored step of the earlier runs, for example 2010 - 10 = 2000.
    if (s.joined && c.firstStep < s.ownStart)
        line(Sentence(kStrWholeJoinedRead, {StepText(c.firstStep), StepText(c.lastStep), std::to_string(c.steps),
                                            Fs(c.storedStepSpacing), StepText(s.ownStart)}));
    else if (s.joined)
        line(Sentence(kStrJoinedStepsRead, {StepText(c.firstStep), StepText(c.lastStep), std::to_string(c.steps),
                                            Fs(c.storedStepSpacing), StepText(s.first),
                                            StepText(s.ownStart - s.interval)}));
    else
        line(Sentence(kStrStepsRead, {StepText(c.firstStep), StepText(c.lastStep), std::to_string(c.steps),
                                      Fs(c.storedStepSpacing)}));
    if (s.stopped)
        line(Sentence(kStrStoppedRun, {StepText(s.last), StepText(s.plannedLast)}));

    // Each value with its error and halves, then why it cannot be given or trusted.
    auto value = [&](Property which, int kind, const std::string& sentence) {
        // The array is indexed by the numeric value of Property, so its order has to follow that
        // enumeration. The callers form the sentence before this test, so it is also built for
        // properties nobody asked for and then dropped.
        const bool asked[] = {c.asked.density,   c.asked.compressibility, c.asked.dielectric,
                              c.asked.viscosity, c.asked.selfDiffusion,   c.asked.cell};
        if (!asked[static_cast<int>(which)])
            return;
        const Estimate* e = EstimateOf(c, which, kind);
        // A value that is not given is left out and only its reason is printed. A doubtful value
        // prints both lines, the number first.
        if (e && e->Given())
            line(sentence);
        line(ReasonSentence(c, which, kind));
    };
    value(Property::density, 0,
          Sentence(kStrDensity, {WithError(c.density.value, c.density.error), HalvesPart(c.density.halves, 4)}));
    value(Property::compressibility, 0,
          Sentence(kStrCompressibility, {WithError(c.compressibility.value, c.compressibility.error),
                                         HalvesPart(c.compressibility.halves, 3)}));
    value(Property::dielectric, 0,
          Sentence(kStrDielectric,
                   {WithError(c.dielectric.value, c.dielectric.error), HalvesPart(c.dielectric.halves, 3)}));
    value(Property::viscosity, 0,
          Sentence(kStrViscosity, {WithError(c.viscosity.value, c.viscosity.error), HalvesPart(c.viscosity.halves, 3),
                                   Ps(c.viscosityWindow[0]), Ps(c.viscosityWindow[1])}));
    // A kind outside the table, such as -1, leaves out the self-diffusion value together with its
    // reason.
    if (shownKind >= 0 && static_cast<std::size_t>(shownKind) < c.selfDiffusion.size()) {
        const auto k = static_cast<std::size_t>(shownKind);
        const DiffusionFit& f = c.diffusionFits[k];
        value(Property::selfDiffusion, shownKind,
              Sentence(f.atoms ? kStrSelfDiffusionOfAtoms : kStrSelfDiffusion,
                       {c.kindNames[k], WithError(c.selfDiffusion[k].value, c.selfDiffusion[k].error),
                        HalvesPart(c.selfDiffusion[k].halves, 3), Ps(f.fromLag), Ps(f.toLag)}));
    }
    auto cellPart = [&](std::size_t from, unsigned id) {
        std::string values, first, second;
        for (std::size_t i = from; i < from + 3; ++i) {
            values += (i > from ? ", " : "") + WithError(c.cell[i].value, c.cell[i].error);
            first += (i > from ? ", " : "") + SentenceNumber(c.cell[i].halves.first, 5);
            second += (i > from ? ", " : "") + SentenceNumber(c.cell[i].halves.second, 5);
        }
        const bool halves = std::isfinite(c.cell[from].halves.first) && std::isfinite(c.cell[from].halves.second);
        return Sentence(id, {values, halves ? " (" + Sentence(kStrHalves, {first, second}) + ")" : std::string()});
    };
    // Lengths and angles go in as one text because the cell has a single verdict: both are printed
    // or neither is.
    value(Property::cell, 0, cellPart(0, kStrCellLengths) + "\n" + cellPart(3, kStrCellAngles));
    return out;
}

namespace {

// What one property adds to the merit: its deviation over its accuracy
// when it lies beyond the accuracy, else 0.
float Contribution(double value, double target, double accuracy)
{
    // With target 1.0 and accuracy 0.02, a value of 1.05 adds 0.05 / 0.02 = 2.5, while 1.01 lies
    // within the accuracy and adds 0. A NaN fails the comparison and adds 0 as well, which is why
    // EvaluateMerit also calls HasInvalidProperty.
    const double d = RelativeDeviation(value, target);
    return d > accuracy ? static_cast<float>(d / accuracy) : 0.0f;
}

// One property line: label, value in a field of 10, unit, and when it
// adds to the merit its share the same way.
void PropertyLine(std::ostream& os, const char* label, double v, const char* unit, const char* meritLabel,
                  float share)
{
    // A value the run cannot give is said so; the reason follows.
    if (std::isfinite(v))
        os << label << std::setw(10) << v << unit;
    else
        os << label << " not available";
    // A field width holds for one output only, so it is set again for the share.
    if (share > 0.0f)
        os << meritLabel << std::setw(10) << share;
    os << '\n';
}

// The three cell values of a line and, when any of them lies beyond the
// accuracy, the sum of the three ratios.
float CellLine(std::ostream& os, const char* label, const char* unit, const char* meritLabel, const double* v,
               const double* target, double accuracy)
{
    if (std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]))
        os << label << std::setprecision(6) << v[0] << "," << v[1] << "," << v[2] << unit;
    else
        os << label << "not available)";
    // The two sums differ on purpose of use: added goes to the merit and takes only values beyond
    // the accuracy, while ratios goes to the log and takes all three. Deviations of 0.03, 0.005
    // and 0 with accuracy 0.01 return 3 and log 3.5.
    float added = 0.0f;
    double ratios = 0.0;
    bool beyond = false;
    for (int i = 0; i < 3; ++i) {
        const double d = RelativeDeviation(v[i], target[i]);
        ratios += d / accuracy;
        if (d > accuracy) {
            beyond = true;
            added += static_cast<float>(d / accuracy);
        }
    }
    if (beyond)
        os << meritLabel << ratios;
    os << '\n';
    return added;
}

} // namespace

float EvaluateMerit(const MeritInputs& in, std::ostream* log, ComputedProperties* computed)
{
    const PropertyTargets& t = in.targets;
    const PropertySwitches& on = t.on;
    // The text is collected here and handed to the log in one piece, on the failing path as well
    // as the normal one. The classic locale keeps the decimal point whatever the program's locale
    // is.
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os << "***      CURRENT PHYSICAL PROPERTY AND MERIT FUNCTION     ***\n";

    ComputedProperties c;
    try {
        // The false asks for one kind only, the one named in the targets, so the diffusion of the
        // others is not computed.
        c = EvaluateProperties(in.run, PropertyRequest {on, false, t.kindName});
    } catch (const PropertyEvaluationError& e) {
        // The cause is written and flushed before it is replaced by a bare code, since FitError
        // carries no text. On this path *computed is left untouched.
        os << e.what() << "\n\n";
        if (log)
            *log << os.str() << std::flush;
        throw FitError {kFitCodeUnusableProperties};
    }

    float merit = 0.0f;
    // Prints one property and adds its share to the merit. A value that is not finite is still
    // printed here, as not available; the decision to throw comes after the log is written.
    auto single = [&](bool wanted, const char* label, double v, double target, double accuracy, const char* unit,
                      const char* meritLabel) {
        if (!wanted)
            return;
        const float share = Contribution(v, target, accuracy);
        merit += share;
        PropertyLine(os, label, v, unit, meritLabel, share);
    };
    single(on.compressibility, "Isothermal Compressibility:", c.compressibility.value, t.compressibility,
           t.compressibilityAccuracy, " [GP**-1]", "   Merit Function:");
    single(on.density, "Density:                   ", c.density.value, t.density, t.densityAccuracy, " [g/cm**3]",
           "  Merit Function:");
    if (on.cell) {
        // CellLine takes pointers to three numbers in a row, so the values are copied out of their
        // estimates: the lengths start at index 0 and the angles at index 3, as in the targets.
        double cell[6];
        for (std::size_t i = 0; i < 6; ++i)
            cell[i] = c.cell[i].value;
        merit += CellLine(os, "Cell Length(a,b,c):          (", ")[A]", ",       Merit Function:", &cell[0],
                          &t.cell[0], t.cellLengthAccuracy);
        merit += CellLine(os, "Cell Angle(alpha,beta,gamma):(", ")[degree]", "  Merit Function:", &cell[3],
                          &t.cell[3], t.cellAngleAccuracy);
    }
    single(on.selfDiffusion, "Self Diffusion Coefficient:", c.ChosenSelfDiffusion(), t.selfDiffusion,
           t.selfDiffusionAccuracy, " [10**-5cm**2/s]", "  Merit Function:");
    single(on.dielectric, "Static Dielectric Constant:", c.dielectric.value, t.dielectric, t.dielectricAccuracy, "",
           "            Merit Function:");
    single(on.viscosity, "Shear Viscosity:           ", c.viscosity.value, t.viscosity, t.viscosityAccuracy, " [cP]",
           "       Merit Function:");
    // A value the run cannot give is no merit: the log says why; one that is
    // not to be trusted counts, and the log says why as well.
    bool unavailable = false;
    std::vector<std::string> said;
    for (auto [wanted, which] : {std::pair {on.compressibility, Property::compressibility},
                                 {on.density, Property::density},
                                 {on.cell, Property::cell},
                                 {on.selfDiffusion, Property::selfDiffusion},
                                 {on.dielectric, Property::dielectric},
                                 {on.viscosity, Property::viscosity}}) {
        const int kind = which == Property::selfDiffusion ? c.kindIndex : 0;
        // Null for a property that is not wanted, and also for self-diffusion when no kind bore
        // the wanted name. That second case prints no reason here and is caught further down by
        // the NaN of ChosenSelfDiffusion.
        const Estimate* e = wanted ? EstimateOf(c, which, kind) : nullptr;
        if (!e)
            continue;
        const std::string reason = ReasonSentence(c, which, kind);
        if (!reason.empty() && std::find(said.begin(), said.end(), reason) == said.end()) {
            os << reason << '\n';
            said.push_back(reason);
        }
        unavailable = unavailable || !e->Given();
    }
    os << '\n';
    if (log)
        *log << os.str() << std::flush;
    // Copied before the check below can throw, so a caller has the values and their reasons even
    // when there is no merit.
    if (computed)
        *computed = c;
    // Finite values can still add up to infinity in a float, so the sum is tested as well. Values
    // that are merely not to be trusted pass and count in full.
    if (unavailable || HasInvalidProperty(c, on, &t) || merit == std::numeric_limits<float>::infinity())
        throw FitError {kFitCodeUnusableProperties};
    return merit;
}

} // namespace velt::ff

#include "analysis/AnalysisCondition.h"

#include "TextLines.h"

#include "platform/CLocale.h"
#include "platform/File.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace velt::analysis {

namespace {

// "%d": the leading integer of the line, blanks skipped; false when there
// is none. Values beyond 32 bits saturate (the range checks refuse them).
bool ScanInt(const std::string& line, int& value)
{
    const char* p = line.c_str();
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    const char* digits = p;
    if (*digits == '+' || *digits == '-')
        ++digits;
    if (!std::isdigit(static_cast<unsigned char>(*digits)))
        return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(p, &end, 10);
    if (v > INT_MAX)
        value = INT_MAX;
    else if (v < INT_MIN)
        value = INT_MIN;
    else
        value = static_cast<int>(v);
    return true;
}

// "%lf": the leading real of the line in the C locale.
bool ScanReal(const std::string& line, double& value)
{
    char* end = nullptr;
    const double v = platform::StrToDoubleC(line.c_str(), &end);
    if (end == line.c_str())
        return false;
    value = v;
    return true;
}


} // namespace

int ConditionRecord::Read()
{
    std::string text;
    if (!platform::ReadWholeFile(path, text))
        return 1;
    Parse(text);
    return 0;
}

void ConditionRecord::Parse(const std::string& text)
{
    const std::vector<std::string> lines = SplitLines(text);
    for (const ConditionField& f : Fields()) {
        const std::size_t index = static_cast<std::size_t>(f.line - 1);
        static const std::string empty;
        const std::string& line = index < lines.size() ? lines[index] : empty;
        switch (f.type) {
        case ConditionField::Int: ScanInt(line, *f.i); break;
        case ConditionField::Real: ScanReal(line, *f.d); break;
        case ConditionField::Text: *f.s = line; break;
        }
    }
    Derive();
}

std::string ConditionRecord::Fault(const ConditionField& f, const char* what) const
{
    return path + ": line " + std::to_string(f.line) + " (" + f.name + ") " + what;
}

std::string ConditionRecord::Validate()
{
    for (const ConditionField& f : Fields()) {
        switch (f.check) {
        case ConditionField::Any:
            if (f.type == ConditionField::Real && !std::isfinite(*f.d))
                return Fault(f, "is not a number.");
            break;
        case ConditionField::AtLeast0:
            if (*f.i < 0)
                return Fault(f, "must not be negative.");
            break;
        case ConditionField::AtLeast1:
            if (*f.i < 1)
                return Fault(f, "must be at least 1.");
            break;
        case ConditionField::Positive:
            if (!(std::isfinite(*f.d) && *f.d > 0.0))
                return Fault(f, "must be greater than 0.");
            break;
        case ConditionField::NonNegative:
            if (!(std::isfinite(*f.d) && *f.d >= 0.0))
                return Fault(f, "must not be negative.");
            break;
        case ConditionField::NotEmpty:
            if (f.s->empty())
                return Fault(f, "is empty.");
            break;
        }
    }
    return CheckRecord();
}

// --- the time-correlation head ---

void TimeCorrelationHead::AddFields(std::vector<ConditionField>& out)
{
    out.push_back({1, ConditionField::Int, "first frame", ConditionField::AtLeast1, &firstFrame});
    out.push_back({2, ConditionField::Int, "lag count", ConditionField::AtLeast1, &lagCount});
    out.push_back({3, ConditionField::Int, "sampling interval", ConditionField::AtLeast1, &samplingInterval});
    out.push_back({4, ConditionField::Int, "origin interval", ConditionField::AtLeast1, &originInterval});
    out.push_back({5, ConditionField::Int, "origin count", ConditionField::AtLeast1, &originCount});
}

std::int64_t TimeCorrelationHead::SampledFrames() const
{
    // Values below 1 are refused by the checks; until then they need none.
    if (lagCount < 1 || originInterval < 1 || originCount < 1)
        return 0;
    return std::int64_t(lagCount) + std::int64_t(originInterval) * (std::int64_t(originCount) - 1);
}

std::int64_t TimeCorrelationHead::LastFrame() const
{
    const std::int64_t frames = SampledFrames();
    if (frames < 1 || samplingInterval < 1)
        return 0;
    // Saturates: any value beyond the trajectory is refused alike.
    constexpr std::int64_t top = std::numeric_limits<std::int64_t>::max() / 2;
    if (frames - 1 > top / samplingInterval)
        return top;
    return std::int64_t(firstFrame) + std::int64_t(samplingInterval) * (frames - 1);
}

namespace {

// Counts the analyses keep in 32-bit ints and allocate by.
constexpr std::int64_t kMaxSampledFrames = 100000000;
constexpr double kMaxBins = 10000000.0;

std::string CheckHead(const ConditionRecord& r, const TimeCorrelationHead& h)
{
    if (h.SampledFrames() > kMaxSampledFrames)
        return r.path + ": lag count + origin interval × (origin count − 1) is too large.";
    return {};
}

std::string CheckBins(const ConditionRecord& r, double rMax, double deltaR, int& binCount)
{
    const double bins = rMax / deltaR;
    if (!(bins < kMaxBins))
        return r.path + ": Rmax ÷ Δr gives too many bins.";
    binCount = static_cast<int>(bins);
    if (binCount < 1)
        return r.path + ": Rmax (line 4) must be at least Δr (line 5).";
    return {};
}

std::string CheckDirection(const ConditionRecord& r, int mode, double x, double y, double z, int line)
{
    if (mode == 1)
        return {};
    const double n = x * x + y * y + z * z;
    if (!(std::isfinite(n) && n > 0.0))
        return r.path + ": the direction (lines " + std::to_string(line) + " to " + std::to_string(line + 2) +
            ") must not be zero.";
    return {};
}

std::string CheckRange(const ConditionRecord& r, int first, int last)
{
    if (last < first)
        return r.path + ": the last frame (line 2) comes before the first frame (line 1).";
    return {};
}

std::string CheckSpectrum(const ConditionRecord& r, double nuMax, double deltaNu)
{
    const double n = nuMax / deltaNu;
    if (!(n >= 1.0 && n < kMaxBins))
        return r.path + ": νmax ÷ Δν (lines 6 and 7) must give between 1 and 10,000,000 points.";
    return {};
}

} // namespace

// --- ".ipar" ---

std::vector<ConditionField> ParCondition::Fields()
{
    using F = ConditionField;
    return {
        {1, F::Int, "first frame", F::AtLeast1, &firstFrame},
        {2, F::Int, "last frame", F::AtLeast1, &lastFrame},
        // Below 1 the analysis steps by 1.
        {3, F::Int, "frame interval", F::Any, &frameInterval},
        {4, F::Real, "Rmax", F::Positive, nullptr, &rMax},
        {5, F::Real, "bin width", F::Positive, nullptr, &deltaR},
        {6, F::Int, "periodic flag", F::Any, &periodic},
        {7, F::Text, "trajectory path", F::NotEmpty, nullptr, nullptr, &trajectoryPath},
        {8, F::Text, "pair result path", F::NotEmpty, nullptr, nullptr, &parPath},
        {9, F::Text, "coordination result path", F::NotEmpty, nullptr, nullptr, &rinPath},
    };
}

void ParCondition::Derive()
{
    const double bins = rMax / deltaR;
    binCount = (bins >= 0.0 && bins < kMaxBins) ? static_cast<int>(bins) : 0;
}

std::string ParCondition::CheckRecord()
{
    std::string fault = CheckRange(*this, firstFrame, lastFrame);
    if (fault.empty())
        fault = CheckBins(*this, rMax, deltaR, binCount);
    return fault;
}

// --- ".iint" ---

std::vector<ConditionField> IntCondition::Fields()
{
    using F = ConditionField;
    return {
        {1, F::Int, "first frame", F::AtLeast1, &firstFrame},
        {2, F::Int, "last frame", F::AtLeast1, &lastFrame},
        {3, F::Int, "frame interval", F::Any, &frameInterval},
        {4, F::Real, "Rmax", F::Positive, nullptr, &rMax},
        {5, F::Real, "bin width", F::Positive, nullptr, &deltaR},
        {6, F::Real, "range value", F::Positive, nullptr, &rangeValue},
        {7, F::Real, "grid value", F::Positive, nullptr, &gridValue},
        {8, F::Int, "periodic flag", F::Any, &periodic},
        {9, F::Int, "radiation", F::Any, &radiation},
        {10, F::Text, "trajectory path", F::NotEmpty, nullptr, nullptr, &trajectoryPath},
        {11, F::Text, "X-ray result path", F::Any, nullptr, nullptr, &xrayPath},
        {12, F::Text, "neutron result path", F::Any, nullptr, nullptr, &neutronPath},
        {13, F::Int, "x-axis mode", F::Any, &xAxisMode},
        {14, F::Int, "formula", F::Any, &formula},
    };
}

void IntCondition::Derive()
{
    const double bins = rMax / deltaR;
    binCount = (bins >= 0.0 && bins < kMaxBins) ? static_cast<int>(bins) : 0;
}

std::string IntCondition::CheckRecord()
{
    std::string fault = CheckRange(*this, firstFrame, lastFrame);
    if (fault.empty())
        fault = CheckBins(*this, rMax, deltaR, binCount);
    if (fault.empty() && radiation != 1 && radiation != 2)
        fault = path + ": line 9 (radiation) must be 1 or 2.";
    if (fault.empty() && (formula < 0 || formula > 2))
        fault = path + ": line 14 (formula) must be 0, 1 or 2.";
    if (fault.empty() && xAxisMode == 0 && !(rangeValue / gridValue >= 1.0 && rangeValue / gridValue < kMaxBins))
        fault = path + ": qmax ÷ Δq (lines 6 and 7) must give between 1 and 10,000,000 points.";
    if (fault.empty() && xAxisMode != 0 && !(gridValue < kMaxBins))
        fault = path + ": line 7 (number of points) must be below 10,000,000.";
    if (fault.empty() && (radiation == 1 ? xrayPath : neutronPath).empty())
        fault = path + ": the result path (line " + std::to_string(radiation == 1 ? 11 : 12) + ") is empty.";
    return fault;
}

// --- ".imsd" ---

std::vector<ConditionField> MsdCondition::Fields()
{
    using F = ConditionField;
    std::vector<ConditionField> f;
    head.AddFields(f);
    f.push_back({6, F::Text, "trajectory path", F::NotEmpty, nullptr, nullptr, &trajectoryPath});
    f.push_back({7, F::Text, "result path", F::NotEmpty, nullptr, nullptr, &resultPath});
    f.push_back({8, F::Int, "mode", F::Any, &mode});
    f.push_back({9, F::Real, "direction x", F::Any, nullptr, &dirX});
    f.push_back({10, F::Real, "direction y", F::Any, nullptr, &dirY});
    f.push_back({11, F::Real, "direction z", F::Any, nullptr, &dirZ});
    return f;
}

std::string MsdCondition::CheckRecord()
{
    std::string fault = CheckHead(*this, head);
    if (fault.empty())
        fault = CheckDirection(*this, mode, dirX, dirY, dirZ, 9);
    return fault;
}

// --- ".ivor" ---

std::vector<ConditionField> VorCondition::Fields()
{
    using F = ConditionField;
    return {
        {1, F::Text, "trajectory path", F::NotEmpty, nullptr, nullptr, &trajectoryPath},
        {2, F::Text, "result path", F::NotEmpty, nullptr, nullptr, &resultPath},
        {3, F::Real, "radius", F::Positive, nullptr, &radius},
        {4, F::Real, "vertex tolerance", F::NonNegative, nullptr, &vertexTolerance},
        {5, F::Int, "first frame", F::AtLeast1, &firstFrame},
        {6, F::Int, "last frame", F::AtLeast1, &lastFrame},
        // 0 is taken as 1.
        {7, F::Int, "frame interval", F::AtLeast0, &frameInterval},
        {8, F::Int, "all-atoms flag", F::Any, &allAtoms},
        {9, F::Int, "vertex output flag", F::Any, &vertexOutput},
        {10, F::Text, "atom name", F::Any, nullptr, nullptr, &atomName},
        {11, F::Int, "face limit", F::Any, &faceLimit},
        {12, F::Int, "vertex limit", F::Any, &vertexLimit},
    };
}

std::string VorCondition::CheckRecord()
{
    if (lastFrame < firstFrame)
        return path + ": the last frame (line 6) comes before the first frame (line 5).";
    if (faceLimit < 5 || faceLimit > 100000)
        return path + ": line 11 (face limit) must be between 5 and 100000.";
    if (vertexLimit < 4 || vertexLimit > 100000)
        return path + ": line 12 (vertex limit) must be between 4 and 100000.";
    return {};
}

// --- ".ivcf" ---

std::vector<ConditionField> VcfCondition::Fields()
{
    using F = ConditionField;
    std::vector<ConditionField> f;
    head.AddFields(f);
    f.push_back({6, F::Real, "νmax", F::Positive, nullptr, &nuMax});
    f.push_back({7, F::Real, "Δν", F::Positive, nullptr, &deltaNu});
    f.push_back({8, F::Text, "trajectory path", F::NotEmpty, nullptr, nullptr, &trajectoryPath});
    f.push_back({9, F::Text, "correlation result path", F::NotEmpty, nullptr, nullptr, &correlationPath});
    f.push_back({10, F::Text, "spectrum result path", F::NotEmpty, nullptr, nullptr, &spectrumPath});
    f.push_back({11, F::Int, "mode", F::Any, &mode});
    f.push_back({12, F::Real, "direction x", F::Any, nullptr, &dirX});
    f.push_back({13, F::Real, "direction y", F::Any, nullptr, &dirY});
    f.push_back({14, F::Real, "direction z", F::Any, nullptr, &dirZ});
    return f;
}

std::string VcfCondition::CheckRecord()
{
    std::string fault = CheckHead(*this, head);
    if (fault.empty())
        fault = CheckSpectrum(*this, nuMax, deltaNu);
    if (fault.empty())
        fault = CheckDirection(*this, mode, dirX, dirY, dirZ, 12);
    return fault;
}

// --- ".isff" ---

std::vector<ConditionField> SffCondition::Fields()
{
    using F = ConditionField;
    return {
        {1, F::Int, "first frame", F::AtLeast1, &firstFrame},
        {2, F::Int, "last frame", F::AtLeast1, &lastFrame},
        {3, F::Int, "lead-in", F::AtLeast1, &leadIn},
        {4, F::Int, "output interval", F::AtLeast1, &outputInterval},
        {5, F::Int, "evaluation selector", F::Any, &selector},
        {6, F::Text, "trajectory path", F::NotEmpty, nullptr, nullptr, &trajectoryPath},
        {7, F::Text, "result path", F::NotEmpty, nullptr, nullptr, &resultPath},
    };
}

std::string SffCondition::CheckRecord()
{
    std::string fault = CheckRange(*this, firstFrame, lastFrame);
    if (fault.empty() && std::int64_t(lastFrame) - firstFrame + 1 < leadIn)
        fault = path + ": the lead-in (line 3) is longer than the frame range.";
    // 4 is a valid code that stores nothing (its rows stay 0).
    if (fault.empty() && (selector < 0 || selector > 9))
        fault = path + ": line 5 (evaluation selector) must be 0 to 9.";
    return fault;
}

// --- ".ivsc" ---

std::vector<ConditionField> VscCondition::Fields()
{
    using F = ConditionField;
    std::vector<ConditionField> f;
    head.AddFields(f);
    f.push_back({6, F::Real, "exponent step", F::Positive, nullptr, &exponentStep});
    f.push_back({7, F::Text, "trajectory path", F::NotEmpty, nullptr, nullptr, &trajectoryPath});
    f.push_back({8, F::Text, "result path", F::NotEmpty, nullptr, nullptr, &resultPath});
    return f;
}

std::string VscCondition::CheckRecord()
{
    std::string fault = CheckHead(*this, head);
    if (fault.empty() && !(exponentStep <= 2.0))
        fault = path + ": line 6 (exponent step) must not exceed 2.";
    return fault;
}

// --- ".ircf" ---

std::vector<ConditionField> RcfCondition::Fields()
{
    using F = ConditionField;
    std::vector<ConditionField> f;
    head.AddFields(f);
    f.push_back({6, F::Real, "νmax", F::Positive, nullptr, &nuMax});
    f.push_back({7, F::Real, "Δν", F::Positive, nullptr, &deltaNu});
    f.push_back({8, F::Text, "trajectory path", F::NotEmpty, nullptr, nullptr, &trajectoryPath});
    f.push_back({9, F::Text, "correlation result path", F::NotEmpty, nullptr, nullptr, &correlationPath});
    f.push_back({10, F::Text, "spectrum result path", F::NotEmpty, nullptr, nullptr, &spectrumPath});
    f.push_back({11, F::Int, "order", F::Any, &order});
    f.push_back({12, F::Int, "axis", F::Any, &axis});
    return f;
}

std::string RcfCondition::CheckRecord()
{
    std::string fault = CheckHead(*this, head);
    if (fault.empty())
        fault = CheckSpectrum(*this, nuMax, deltaNu);
    return fault;
}

// --- the holder ---

void AnalysisCondition::Create(int kind)
{
    kind_ = kind;
    switch (kind) {
    case COND_PAR: record_ = std::make_unique<ParCondition>(path_); break;
    case COND_INT: record_ = std::make_unique<IntCondition>(path_); break;
    case COND_MSD: record_ = std::make_unique<MsdCondition>(path_); break;
    case COND_VOR: record_ = std::make_unique<VorCondition>(path_); break;
    case COND_VCF: record_ = std::make_unique<VcfCondition>(path_); break;
    case COND_SFF: record_ = std::make_unique<SffCondition>(path_); break;
    case COND_VSC: record_ = std::make_unique<VscCondition>(path_); break;
    case COND_RCF: record_ = std::make_unique<RcfCondition>(path_); break;
    default: record_.reset(); break;
    }
}

int AnalysisCondition::Read()
{
    return record_ ? record_->Read() : 0;
}

// --- the front ends' writer ---

std::string FormatCondition(const ParConditionText& c)
{
    return platform::FormatC("%d\n%d\n%d\n%f\n%f\n%d\n", c.firstFrame, c.lastFrame, c.frameInterval, c.rMax, c.deltaR,
                             c.periodic) +
        c.trajectoryPath + "\n" + c.parPath + "\n" + c.rinPath + "\n";
}

std::string FormatCondition(const MsdConditionText& c)
{
    return platform::FormatC("%d\n%d\n%d\n%d\n%d\n", c.firstFrame, c.lagCount, c.samplingInterval, c.originInterval,
                             c.originCount) +
        c.trajectoryPath + "\n" + c.resultPath + "\n" +
        platform::FormatC("%d\n%f\n%f\n%f\n", c.mode, c.dirX, c.dirY, c.dirZ);
}

bool WriteCondition(const std::string& path, const std::string& text)
{
    return platform::WriteFileAtomically(path, text);
}

} // namespace velt::analysis

#include "VeltBS/GreenKubo.h"

#include "VeltBS/Fft.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <deque>
#include <limits>

namespace velt::base {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// V/(k_B T) with V in Å³, T in K and k_B = 1.3806503e-23 J/K, times an
// integral in GPa²·fs, gives cP with this factor over k_B's mantissa.
constexpr double kBoltzmannMantissa = 1.3806503;
constexpr double kCentipoise = 0.1;

double Mean(const double* x, std::size_t n)
{
    double s = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        s += x[i];
    return n ? s / static_cast<double>(n) : kNaN;
}

// V/(k_B T) times the spacing for steps [from, to): cP per GPa² per lag.
double PerLag(const std::vector<double>& temperature, const std::vector<double>& volume, std::size_t from,
              std::size_t to, double spacing)
{
    return Mean(volume.data() + from, to - from) / Mean(temperature.data() + from, to - from) / kBoltzmannMantissa *
           kCentipoise * spacing;
}

// The running Green-Kubo integral of c (cP at each lag) for steps [from, to).
std::vector<double> Running(const std::vector<double>& c, const std::vector<double>& temperature,
                            const std::vector<double>& volume, std::size_t from, std::size_t to, double spacing)
{
    const double factor = PerLag(temperature, volume, from, to, spacing);
    std::vector<double> out(c.size(), 0.0);
    double sum = 0.0;
    for (std::size_t k = 1; k < c.size(); ++k) {
        sum += 0.5 * (c[k - 1] + c[k]);
        out[k] = factor * sum;
    }
    return out;
}

} // namespace

ShearViscosity::ShearViscosity() : viscosity(kNaN), error(kNaN), halves {kNaN, kNaN} { }

namespace {

// Σ x(t)·x(t+k) / (n − k) for k = 0 .. lags − 1 with a plan of at least
// n + lags: zero padding by the lags wanted keeps their circular products
// apart.
std::vector<double> Autocorrelation(const FftPlan& fft, const double* x, std::size_t n, std::size_t lags)
{
    lags = std::min(lags, n);
    std::vector<double> c(lags, 0.0);
    if (lags == 0)
        return c;
    std::vector<std::complex<double>> data(fft.Length());
    for (std::size_t i = 0; i < n; ++i)
        data[i] = x[i];
    fft.Forward(data.data());
    for (auto& v : data)
        v = std::norm(v);
    fft.Inverse(data.data());
    const auto length = static_cast<double>(fft.Length());
    for (std::size_t k = 0; k < lags; ++k)
        c[k] = data[k].real() / length / static_cast<double>(n - k);
    return c;
}

// The plans of one computation, one per length.
class Plans {
public:
    const FftPlan& For(std::size_t length)
    {
        const std::size_t n = FftPlan::PowerOfTwoAtLeast(length);
        for (const FftPlan& p : m_plans)
            if (p.Length() == n)
                return p;
        return m_plans.emplace_back(n);
    }

private:
    std::deque<FftPlan> m_plans;
};

} // namespace

std::vector<double> AutocorrelationOverAllOrigins(const double* x, std::size_t n, std::size_t lags)
{
    return Autocorrelation(FftPlan(n + std::min(lags, n)), x, n, lags);
}

namespace {

// Σ x(t)·x(t+k) / (to − from) over the origins t in [from, to), for
// k = 0 .. lags − 1; the caller keeps to − 1 + lags − 1 within the series.
std::vector<double> CorrelationOverOrigins(const FftPlan& fft, const double* x, std::size_t from, std::size_t to,
                                           std::size_t lags)
{
    const std::size_t origins = to - from;
    std::vector<std::complex<double>> a(fft.Length()), b(fft.Length());
    for (std::size_t i = 0; i < origins; ++i)
        a[i] = x[from + i];
    for (std::size_t i = 0; i + 1 < origins + lags; ++i)
        b[i] = x[from + i];
    fft.Forward(a.data());
    fft.Forward(b.data());
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] = std::conj(a[i]) * b[i];
    fft.Inverse(a.data());
    std::vector<double> c(lags);
    const auto scale = static_cast<double>(fft.Length()) * static_cast<double>(origins);
    for (std::size_t k = 0; k < lags; ++k)
        c[k] = a[k].real() / scale;
    return c;
}

// A running integral with its prefix sums: the mean over any window of
// lags in constant time.
class WindowMeans {
public:
    explicit WindowMeans(const std::vector<double>& running) : m_sum(running.size() + 1, 0.0)
    {
        for (std::size_t k = 0; k < running.size(); ++k)
            m_sum[k + 1] = m_sum[k] + running[k];
    }
    // The mean over the lags [from, to].
    double operator()(std::size_t from, std::size_t to) const
    {
        return (m_sum[to + 1] - m_sum[from]) / static_cast<double>(to - from + 1);
    }

private:
    std::vector<double> m_sum;
};

// The standard error of the mean of the partial estimates' values.
template <class Value>
double ErrorOverPartials(std::size_t count, Value value)
{
    double mean = 0.0;
    for (std::size_t p = 0; p < count; ++p)
        mean += value(p);
    mean /= static_cast<double>(count);
    double square = 0.0;
    for (std::size_t p = 0; p < count; ++p)
        square += (value(p) - mean) * (value(p) - mean);
    return std::sqrt(square / static_cast<double>(count - 1) / static_cast<double>(count));
}

} // namespace

ShearViscosity GreenKuboShearViscosity(const std::array<std::vector<double>, 3>& stress,
                                       const std::vector<double>& temperature, const std::vector<double>& volume,
                                       double spacing, std::size_t lags)
{
    ShearViscosity r;
    std::size_t n = std::min(temperature.size(), volume.size());
    for (const auto& s : stress)
        n = std::min(n, s.size());
    r.steps = n;
    r.spacing = spacing;
    const std::size_t quarter = n / 4;
    const std::size_t kept = std::min(n, lags ? lags : quarter + 1);
    // The longest lag whose correlation both halves give from a quarter of
    // the steps as origins.
    const std::size_t longest = std::min(quarter, kept ? kept - 1 : 0);
    r.longestLag = static_cast<double>(longest) * spacing;

    Plans plans;
    r.correlation.assign(kept, 0.0);
    for (const auto& s : stress) {
        const std::vector<double> c = Autocorrelation(plans.For(n + kept), s.data(), n, kept);
        for (std::size_t k = 0; k < kept; ++k)
            r.correlation[k] += c[k] / 3.0;
    }
    if (n == 0)
        return r;
    r.running = Running(r.correlation, temperature, volume, 0, n, spacing);

    const double c0 = r.correlation[0];
    if (n < ShearViscosity::kLeastSteps) {
        r.verdict = ShearViscosity::Verdict::tooFewSteps;
        return r;
    }
    if (!(c0 > 0.0) || !std::isfinite(c0)) {
        r.verdict = ShearViscosity::Verdict::noShearStress;
        return r;
    }
    if (kept < 2) { // one lag kept: nothing to integrate
        r.verdict = ShearViscosity::Verdict::noPlateau;
        return r;
    }
    r.verdict = ShearViscosity::Verdict::noPlateau;
    // Window starts a: the window [a, 2a] ends by half the longest lag, so
    // that the next one, whose change enters the error, ends by it.
    const std::size_t lastA = longest / 4;
    r.latestSettling = static_cast<double>(std::min(lastA, n / ShearViscosity::kRunPerSettling)) * spacing;
    if (lastA < 1)
        return r;

    // The partial estimates: each component over each block of the origins
    // that reach the longest lag, scaled by the whole run's V/(k_B T).
    constexpr std::size_t blocks = ShearViscosity::kOriginBlocks;
    std::vector<WindowMeans> part;
    const std::size_t origins = n - longest;
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t from = origins * b / blocks, to = origins * (b + 1) / blocks;
        for (std::size_t a = 0; a < 3; ++a)
            part.emplace_back(Running(CorrelationOverOrigins(plans.For(to - from + longest + 1), stress[a].data(),
                                                             from, to, longest + 1),
                                      temperature, volume, 0, n, spacing));
    }
    const WindowMeans whole(r.running);
    const double perLag = PerLag(temperature, volume, 0, n, spacing);

    // The change of the mean running integral from the window [a, 2a] to
    // [from, to], and its standard error from the partial estimates.
    struct Change {
        double mean, error;
    };
    auto change = [&](std::size_t a, std::size_t from, std::size_t to) {
        auto of = [&](const WindowMeans& w) { return w(from, to) - w(a, 2 * a); };
        return Change {of(whole), ErrorOverPartials(part.size(), [&](std::size_t p) { return of(part[p]); })};
    };
    // ∫C/C(0) up to the mean over [a, 2a], in stored steps.
    auto correlationLags = [&](std::size_t a) { return whole(a, 2 * a) / (perLag * c0); };
    // The window [a, 2a] is the plateau when the integral stays from half
    // its start on: over [u, 2u] (u = a/2, rounded) and every later doubling
    // window up to the longest lag, so that a tail too small to see at u
    // is smaller still over the window.
    auto settled = [&](std::size_t a) {
        const std::size_t u = (a + 1) / 2;
        // A correlation that swings about zero (the librations of a
        // molecular liquid) leaves a short window flat while its slow tail
        // is still to come: the integral must stay over every later window.
        for (std::size_t s = 2 * u; s < longest; s *= 2) {
            const Change c = change(u, s, std::min(2 * s, longest));
            if (!(c.mean <= ShearViscosity::kRiseErrors * c.error && c.mean >= -ShearViscosity::kLeaveErrors * c.error))
                return false;
        }
        // A large fast drop (water's first 50 fs) must not pass for the
        // whole of the correlation.
        return static_cast<double>(a) >= ShearViscosity::kWindowCorrelationTimes * correlationLags(a);
    };
    std::size_t earliest = 1;
    while (earliest <= lastA && !settled(earliest))
        ++earliest;
    // A run too short for the lag from which its integral settles shows a
    // slow tail no more than its noise.
    if (earliest > lastA || n < ShearViscosity::kRunPerSettling * earliest)
        return r;
    // Of the starts that pass from the first one up to twice it, the latest:
    // over so many starts tried, the first to pass may be one where the
    // noise happens to hide a slow tail that the next ones see.
    std::size_t chosen = std::min(lastA, 2 * earliest);
    while (chosen > earliest && !settled(chosen))
        --chosen;
    const std::size_t from = chosen, to = 2 * from;
    r.correlationTime = correlationLags(chosen) * spacing;
    // A correlation that dies within a stored step: the trapezoid rule
    // cannot follow it, and the steps' own variance makes the integral.
    if (r.correlationTime < spacing) {
        r.verdict = ShearViscosity::Verdict::stepsTooFarApart;
        return r;
    }
    r.verdict = ShearViscosity::Verdict::ok;
    r.windowStart = static_cast<double>(from) * spacing;
    r.windowEnd = static_cast<double>(to) * spacing;
    r.shortForWindow = n < ShearViscosity::kRunPerWindowEnd * to;
    r.viscosity = whole(from, to);
    // Its own error, and what the integral still gains over the next window
    // with the error of that change.
    const double own = ErrorOverPartials(part.size(), [&](std::size_t p) { return part[p](from, to); });
    const Change next = change(from, to, 2 * to);
    // A run short for its window cannot resolve a tail slower than the
    // window: the settling test lets such a tail through within the noise,
    // the more often as the run holds the lower values. Its error counts the
    // change over the next window either way, and kUnresolvedErrors errors
    // of that change.
    const double gain = r.shortForWindow ? std::fabs(next.mean) : std::max(0.0, next.mean);
    const double spread = (r.shortForWindow ? ShearViscosity::kUnresolvedErrors : 1.0) * next.error;
    r.error = std::sqrt(own * own + spread * spread + gain * gain);
    // Each half of the steps over every origin of its own.
    const std::size_t half = n / 2;
    for (std::size_t h = 0; h < 2; ++h) {
        const std::size_t first = h ? half : 0, last = h ? n : half;
        r.halves[h] = 0.0;
        for (std::size_t a = 0; a < 3; ++a)
            r.halves[h] += WindowMeans(Running(Autocorrelation(plans.For(last - first + to + 1),
                                                               stress[a].data() + first, last - first, to + 1),
                                               temperature, volume, first, last, spacing))(from, to) /
                           3.0;
    }
    return r;
}

} // namespace velt::base

#include "Dynacore/FunctionForms.h"

#include "platform/NumericLocale.h"

#include <cmath>

namespace velt::engine {

namespace {

std::string Numbers(const std::vector<double>& v)
{
    std::string s;
    for (double x : v) {
        if (!s.empty())
            s += ' ';
        s += platform::FormatC("%.17g", x);
    }
    return s;
}

bool AllFinite(const std::vector<double>& v, std::string& reason)
{
    for (double x : v)
        if (!std::isfinite(x)) {
            reason = "a parameter is not a finite number";
            return false;
        }
    return true;
}

std::string AsGiven(const std::vector<double>& p, std::string& reason)
{
    return AllFinite(p, reason) ? Numbers(p) : std::string();
}

std::string LennardJones(const std::vector<double>& p, std::string& reason)
{
    if (!AllFinite(p, reason))
        return {};
    if (p[1] <= 0.0) {
        reason = "sigma must be positive";
        return {};
    }
    return Numbers(p);
}

std::string Buckingham(const std::vector<double>& p, std::string& reason)
{
    if (!AllFinite(p, reason))
        return {};
    if (p[1] <= 0.0) {
        reason = "rho must be positive";
        return {};
    }
    return Numbers(p);
}

std::string Morse(const std::vector<double>& p, std::string& reason)
{
    if (!AllFinite(p, reason))
        return {};
    return Numbers(p);
}

double LennardJonesEnergy(const std::vector<double>& p, double r)
{
    const double s6 = std::pow(p[1] / r, 6);
    return 4.0 * p[0] * (s6 * s6 - s6);
}

double BuckinghamEnergy(const std::vector<double>& p, double r)
{
    return p[0] * std::exp(-r / p[1]) - p[2] / std::pow(r, 6);
}

double MorseEnergy(const std::vector<double>& p, double r)
{
    const double e = std::exp(-p[1] * (r - p[2]));
    return p[0] * (e * e - 2.0 * e);
}

std::string NoCoefficients(const std::vector<double>&, std::string&)
{
    return " ";
}

const std::vector<FunctionForm>& Table()
{
    static const std::vector<FunctionForm> forms = {
        {1, "Harmonic bond", FormRole::Bond, 2, 2, "harmonic", "", false, "E = K*(r-r0)^2", {"K", "r0"}, AsGiven},
        {2,
         "Harmonic angle",
         FormRole::Angle,
         3,
         2,
         "harmonic",
         "",
         false,
         "E = K*(theta-theta0)^2",
         {"K", "theta0"},
         AsGiven},
        {3,
         "Cosine-series torsion",
         FormRole::Dihedral,
         4,
         5,
         "multi/harmonic",
         "",
         false,
         "E = A1 + A2*cos(phi) + A3*cos(phi)^2 + A4*cos(phi)^3 + A5*cos(phi)^4",
         {"A1", "A2", "A3", "A4", "A5"},
         AsGiven},
        {1406,
         "Harmonic improper",
         FormRole::Improper,
         4,
         2,
         "harmonic",
         "",
         false,
         "E = K*(chi-chi0)^2",
         {"K", "chi0"},
         AsGiven},
        {5,
         "Lennard-Jones 12-6",
         FormRole::Pair,
         2,
         2,
         "lj/cut",
         "0.0 1.0",
         true,
         "E = 4*eps*((sigma/r)^12-(sigma/r)^6)",
         {"eps", "sigma"},
         LennardJones,
         LennardJonesEnergy},
        {6,
         "Buckingham exp-6",
         FormRole::Pair,
         2,
         3,
         "buck",
         "0.0 1.0 0.0",
         true,
         "E = A*exp(-r/rho) - C/r^6",
         {"A", "rho", "C"},
         Buckingham,
         BuckinghamEnergy},
        {7,
         "Morse",
         FormRole::Pair,
         2,
         3,
         "morse",
         "0.0 1.0 1.0",
         false,
         "E = D0*(exp(-2*alpha*(r-r0)) - 2*exp(-alpha*(r-r0)))",
         {"D0", "alpha", "r0"},
         Morse,
         MorseEnergy},
        {8, "Coulomb", FormRole::Coulomb, 2, 0, "coul/long", "", false, "E = 332.06371*qi*qj/r", {}, NoCoefficients},
    };
    return forms;
}

} // namespace

std::span<const FunctionForm> FunctionForms()
{
    return Table();
}

const FunctionForm* FindFunctionForm(int id)
{
    for (const auto& f : Table())
        if (f.id == id)
            return &f;
    return nullptr;
}

} // namespace velt::engine

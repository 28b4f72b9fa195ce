#include "InputLimits.h"

#include "LammpsRun.h"
#include "RunPlan.h"
#include "VeltDB/RestartFile.h"
#include "platform/NumericLocale.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

using namespace velt::db;

namespace velt::engine {

namespace {

[[noreturn]] void RefuseBeyond(const std::string& what)
{
    throw UnsupportedInput(what);
}

std::string LimitNum(double v)
{
    return platform::FormatC("%.6g", v);
}

std::string LimitCount(std::int64_t v)
{
    return platform::FormatC("%lld", static_cast<long long>(v));
}

std::string LimitAtomOf(const EngineMoleculeKind& kind, int a)
{
    return "Atom " + std::to_string(a + 1) + " of molecule kind '" + KindName(kind) + "'";
}

// A value that is no finite number is named so: "nan" in the place of a
// number names no cause.
void RefuseUnlessFinite(double v, const std::string& what)
{
    if (!std::isfinite(v))
        RefuseBeyond(what + " is not a finite number.");
}

void CheckKindLimits(const EngineInput& in)
{
    for (const auto& kind : in.kinds) {
        for (int a = 0; a < kind.atoms && a < static_cast<int>(kind.mass.size()); ++a) {
            const double m = kind.mass[static_cast<std::size_t>(a)];
            RefuseUnlessFinite(m, "The mass of " + LimitAtomOf(kind, a).replace(0, 1, "a"));
            if (!(m >= kMinMass && m <= kMaxMass))
                RefuseBeyond(LimitAtomOf(kind, a) + " has the mass " + LimitNum(m) + " g/mol; the engine runs masses from " +
                       LimitNum(kMinMass) + " to " + LimitNum(kMaxMass) + " g/mol.");
        }
        // Without the charge switch the charges are not used.
        if (in.chargeSwitch == 0)
            continue;
        for (int a = 0; a < kind.atoms && a < static_cast<int>(kind.charge.size()); ++a) {
            const double q = kind.charge[static_cast<std::size_t>(a)];
            RefuseUnlessFinite(q, "The charge of " + LimitAtomOf(kind, a).replace(0, 1, "a"));
            if (!(std::fabs(q) <= kMaxCharge))
                RefuseBeyond(LimitAtomOf(kind, a) + " has the charge " + LimitNum(q) + " e; the engine runs charges from " +
                       LimitNum(-kMaxCharge) + " to " + LimitNum(kMaxCharge) + " e.");
        }
    }
}

void CheckCellLimits(const EngineInput& in)
{
    static const char* const kAxis[] = {"a", "b", "c"};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string which = "The cell length " + std::string(kAxis[i]);
        RefuseUnlessFinite(in.cellLength[i], which);
        if (in.cellLength[i] > kMaxCellLength)
            RefuseBeyond(which + " of " + LimitNum(in.cellLength[i]) + " A" +
                         (in.IsSupply() && i == 2 ? " (lengthened by the supply height)" : "") +
                         " is longer than the engine's limit of " + LimitNum(kMaxCellLength) + " A.");
        // A length of 0 or less is refused as no length at all when the
        // system is built.
        if (in.cellLength[i] > 0.0 && in.cellLength[i] < kMinCellLength)
            RefuseBeyond(which + " of " + LimitNum(in.cellLength[i]) + " A is shorter than the engine's least of " +
                         LimitNum(kMinCellLength) + " A: every atom would lie closer than that to its own image.");
    }
    for (std::size_t p = 0; p < in.fracX.size() && p < in.fracY.size() && p < in.fracZ.size(); ++p)
        for (double s : {in.fracX[p], in.fracY[p], in.fracZ[p]}) {
            RefuseUnlessFinite(s, "A coordinate of placement " + std::to_string(p + 1));
            if (!(std::fabs(s) <= kMaxPlacementFraction))
                RefuseBeyond("Placement " + std::to_string(p + 1) + " lies at " + LimitNum(s) +
                       " cell lengths from the cell's centre; the engine runs placements within " +
                       LimitNum(kMaxPlacementFraction) + " cell lengths of it.");
        }
    const bool pressure = in.ensemble >= 3;
    if (!pressure)
        for (double l : in.schedule2.values)
            if (std::isfinite(l) && l > kMaxCellLength && in.schedule2.steps.size() > 1)
                RefuseBeyond("The cell-length schedule holds " + LimitNum(l) + " A, longer than the engine's limit of " +
                       LimitNum(kMaxCellLength) + " A.");
}

void CheckConditionValues(const EngineInput& in)
{
    for (double t : in.schedule1.values)
        if (std::isfinite(t) && t > kMaxTemperature)
            RefuseBeyond("The temperature schedule holds " + LimitNum(t) + " K; the engine runs temperatures up to " +
                   LimitNum(kMaxTemperature) + " K.");
    for (int c = 0; c < 3; ++c) {
        const double e = in.doubleOptions[static_cast<std::size_t>(kElectricFieldIndex + c)];
        const double g = in.doubleOptions[static_cast<std::size_t>(kGravityIndex + c)];
        if (std::isfinite(e) && std::fabs(e) > kMaxElectricField)
            RefuseBeyond("The electric field value " + LimitNum(e) + " V/A is beyond the engine's limit of " +
                   LimitNum(kMaxElectricField) + " V/A.");
        if (std::isfinite(g) && std::fabs(g) > kMaxGravity)
            RefuseBeyond("The gravity value " + LimitNum(g) + " m/s2 is beyond the engine's limit of " + LimitNum(kMaxGravity) +
                   " m/s2.");
    }
}

void CheckSupplyValues(const EngineInput& in)
{
    for (std::size_t i = 0; i < in.supplies.size(); ++i) {
        const double t = in.supplies[i].value;
        if (std::isfinite(t) && t > kMaxTemperature)
            RefuseBeyond("Supply record " + std::to_string(i + 1) + " sends its molecules at " + LimitNum(t) +
                   " K; the engine supplies them at up to " + LimitNum(kMaxTemperature) + " K.");
        // The cell's room is checked once the system is built; this bound
        // keeps the sums on the way there small.
        std::int64_t molecules = 0;
        for (const auto& item : in.supplies[i].items)
            molecules += std::max<std::int64_t>(0, item.second);
        if (molecules > kMaxAtoms)
            RefuseBeyond("Supply record " + std::to_string(i + 1) + " sends " + LimitCount(molecules) +
                   " molecules; a run holds at most " + LimitCount(kMaxAtoms) + " atoms.");
    }
    for (const auto& axis : in.supplyTemplate)
        for (std::size_t a = 0; a < axis.size(); ++a) {
            RefuseUnlessFinite(axis[a], "A coordinate of atom " + std::to_string(a + 1) + " of the supply templates");
            if (!(std::fabs(axis[a]) <= kMaxTemplateRadius))
                RefuseBeyond("Atom " + std::to_string(a + 1) + " of the supply templates lies at " + LimitNum(axis[a]) +
                       " A; the engine takes template atoms within " + LimitNum(kMaxTemplateRadius) +
                       " A of their molecule.");
        }
}

} // namespace

std::int64_t CellCapacity(const std::array<double, 9>& h)
{
    const double volume = std::fabs(h[0] * h[4] * h[8]);
    const double atoms = std::numbers::sqrt2 * volume / (kLeastAtomDistance * kLeastAtomDistance * kLeastAtomDistance);
    return atoms >= double(kMaxAtoms) ? kMaxAtoms : static_cast<std::int64_t>(atoms);
}

void CheckInputLimits(const EngineInput& in)
{
    CheckConditionValues(in);
    CheckCellLimits(in);
    CheckKindLimits(in);
    if (in.IsSupply())
        CheckSupplyValues(in);
}

void CheckModelLimits(const EngineInput& in, const SystemModel& m)
{
    // LAMMPS's bins span the box that holds the cell, and the ghost atoms
    // around it, half the neighbour cut-off wide.
    const double bin = 0.5 * (m.cutoff + kNeighbourSkin);
    const double extent[3] = {m.h[0] + std::fabs(m.h[1]) + std::fabs(m.h[2]), m.h[4] + std::fabs(m.h[5]), m.h[8]};
    double bins = 1.0;
    for (double e : extent)
        bins *= std::ceil(e / bin) + 4.0;
    if (!(bins <= double(kMaxNeighbourBins)))
        RefuseBeyond("The cell (" + LimitNum(extent[0]) + " x " + LimitNum(extent[1]) + " x " + LimitNum(extent[2]) + " A) needs " +
               LimitNum(bins) + " neighbour bins at the cut-off of " + LimitNum(m.cutoff) + " A, more than the engine's limit of " +
               LimitCount(kMaxNeighbourBins) + "; use a smaller cell or a longer cut-off.");
    // A normal run refuses a cut-off beyond half the cell width; estimate and
    // check runs still run with it, but its images of the cell must stay few.
    const double width = 2.0 * CutoffLimit(m, m.h);
    if (in.RunMode() != 0 && !(m.cutoff <= width))
        RefuseBeyond("The intermolecular cut-off of " + LimitNum(m.cutoff) + " A is longer than the " +
               (m.supplyRun ? "cell's width across a and b (" : "narrowest cell width (") + LimitNum(width) +
               " A); not even an estimate or check run can hold its images.");

    if (m.coulombLong && !m.supplyRun) {
        // The mesh LAMMPS's PPPM will choose: the cut-off and the cell decide it.
        double squares = 0.0;
        for (const auto& a : m.atoms)
            squares += a.charge * a.charge;
        const double atoms = static_cast<double>(m.atoms.size());
        const double g = EwaldSplitting(m.cutoff, atoms, squares, m.h[0] * m.h[4] * m.h[8], kEwaldAccuracy);
        const std::int64_t points = LammpsMeshPoints(g, atoms, squares, {m.h[0], m.h[4], m.h[8]}, kEwaldAccuracy);
        if (points > kMaxMeshPoints)
            RefuseBeyond("The long-range Coulomb of this system needs a PPPM mesh of more than " +
                         LimitCount(kMaxMeshPoints) + " points (the engine's limit) at the cut-off of " +
                         LimitNum(m.cutoff) + " A. Use a longer cut-off or a smaller cell, or turn long-range "
                         "Coulomb (potential switch A) off.");
    }
    if (!m.supplyRun)
        return;
    if (m.coulombLong) {
        const MeshChoice mesh = ChooseSupplyCoulomb(m).mesh;
        if (mesh.Points() > kMaxMeshPoints)
            RefuseBeyond("The long-range Coulomb of this supply run needs a PPPM mesh of " + LimitCount(mesh.Points()) +
                         " points (" + std::to_string(mesh.n[0]) + " x " + std::to_string(mesh.n[1]) + " x " +
                         std::to_string(mesh.n[2]) + " over the cell and the vacuum of its slab correction) to meet "
                         "its accuracy, more than the engine's limit of " + LimitCount(kMaxMeshPoints) +
                         ". Use a smaller cell or a longer cut-off, or turn long-range Coulomb (potential switch A) "
                         "off.");
    }
    // Every supplied molecule stays in the cell: the cell's room at the least
    // distance bounds what the records may send.
    const std::int64_t capacity = CellCapacity(m.h);
    std::int64_t atoms = static_cast<std::int64_t>(m.atoms.size());
    for (std::size_t r = 0; r < m.supplies.size() && r < in.supplies.size(); ++r) {
        std::int64_t molecules = 0;
        for (const auto& item : in.supplies[r].items)
            molecules += std::max<std::int64_t>(0, item.second);
        const std::int64_t perMolecule = static_cast<std::int64_t>(m.supplies[r].atoms.size());
        atoms += molecules * perMolecule;
        // Molecules and atoms both named: the bound is on atoms.
        if (atoms > capacity)
            RefuseBeyond("Supply record " + std::to_string(r + 1) + " sends " + LimitCount(molecules) +
                   " molecules of " + LimitCount(perMolecule) + (perMolecule == 1 ? " atom, " : " atoms, ") +
                   LimitCount(molecules * perMolecule) + " atoms (" + LimitCount(atoms) + " with the atoms placed" +
                   (r > 0 ? " and those of the records before it" : "") +
                   "), more than the cell can hold: its " + LimitNum(m.h[0] * m.h[4] * m.h[8]) +
                   " A**3 hold at most " + LimitCount(capacity) + " atoms " + LimitNum(kLeastAtomDistance) +
                   " A apart (at most " + LimitCount(kMaxAtoms) + " in any run), " +
                   LimitCount(std::max<std::int64_t>(0, capacity - static_cast<std::int64_t>(m.atoms.size()))) +
                   " more than those placed.");
    }
}

SystemModel BuildModelWithinLimits(const EngineInput& in)
{
    CheckInputLimits(in);
    SystemModel m = BuildSystemModel(in);
    CheckModelLimits(in, m);
    return m;
}

SystemModel CheckRunnable(const EngineInput& in, const std::string& inputName)
{
    if (!in.restartBytes.empty())
        RestartFile::Read(in.restartBytes, inputName + " (the restart data after its last record)");
    SystemModel m = BuildModelWithinLimits(in);
    if (in.RunMode() == 0) {
        CheckCutoffFits(in, m);
        PlanOutput(in);
    }
    return m;
}

} // namespace velt::engine

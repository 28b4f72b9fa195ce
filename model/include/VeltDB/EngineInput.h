#pragma once
// The engine input (.exp) as plain data: what the converter writes and the
// engine reads, in the units the file carries (Å, fs, K, GPa, degrees).
// ExpFile reads and writes it.
#include "VeltDB/MagicNo.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::db {

struct EngineSchedule {
    // Point 0 is step 0 with the start value; the kept points follow.
    std::vector<std::int32_t> steps;
    std::vector<double> values;

    // Value at a step, linear between the points and held after the last one.
    double ValueAt(double step) const;
};

struct EngineMoleculeKind {
    std::string name; // 16 bytes as stored
    std::int32_t molecules = 0;
    std::int32_t atoms = 0;
    std::int32_t bonds = 0;
    std::int32_t atomKinds = 0;
    // Template atoms (one molecule): global atom-kind numbers (1-based),
    // names (4 bytes), masses (g/mol), charges (e).
    std::vector<std::int32_t> atomKind;
    std::vector<std::string> atomName;
    std::vector<double> mass;
    std::vector<double> charge;
    // Bonds, 1-based within the molecule, and their 2-byte types.
    std::vector<std::int32_t> bond1, bond2;
    std::vector<std::string> bondType;
};

struct EngineTerm {
    std::vector<std::int32_t> atoms; // nA atom numbers
    std::vector<double> params; // nP values
};

struct EngineGroup {
    std::int32_t id = 0; // intramolecular: molecule-kind index + 1
    std::vector<EngineTerm> terms;
};

struct EngineFunction {
    std::int32_t kind = 0; // function-type id
    std::string formula; // 80 bytes as stored
    std::int32_t atomCount = 0;
    std::int32_t paramCount = 0;
    std::vector<EngineGroup> groups; // table 1; table 2 keeps one group with id 0
};

struct EngineBondedKind {
    std::int32_t kindIndex = 0; // 0-based molecule kind
    double cutoff = 0.0;
    double value1 = 0.0, value2 = 0.0;
    std::int32_t constraintMethod = 0;
    std::vector<std::int32_t> constraint1, constraint2; // 1-based within the molecule
    std::vector<double> distance; // Å
};

// How far (Å) the pair potentials reach that an input's cut-off holds
// unless the user types another: the cut-off they are made for, as long as
// the cell holds it. The check of a run asks no cell for more.
inline constexpr double kPotentialReach = 10.0;

// A supply run's cell is open at its bottom: the wall that keeps atoms in
// stands this far (Å) below its lowest placed atom at the start, or at the
// cell's bottom face when that lies lower, so that it never pushes a slab
// built on that face. Its trajectory stores the cell without that room.
inline constexpr double kSupplyFloorGap = 3.0;

// The supply-molecule (Sp) variant's supply descriptions.
struct EngineSupply {
    double value = 0.0;
    std::int32_t int1 = 0, int2 = 0, int3 = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> items; // molecule kind, count
    std::array<double, 3> angles {}; // radians
};

// Stored kinds of the 47 condition fields: true for an int.
constexpr std::array<bool, 47> EngineConditionKinds()
{
    std::array<bool, 47> isInt {};
    for (int f : {1, 3, 8, 9, 21, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 37, 38, 39, 40, 43, 44, 45, 46, 47})
        isInt[static_cast<std::size_t>(f - 1)] = true;
    return isInt;
}

struct EngineInput {
    static constexpr std::int32_t kBulkMagic = MagicNo::GetExpMagicNo4Bk();
    static constexpr std::int32_t kSpMagic = MagicNo::GetExpMagicNo4Sp();

    std::int32_t magic = kBulkMagic;
    std::int32_t optionWord1 = 0;
    std::string runName; // 256 bytes as stored (zero padding kept out)
    std::string date; // YYYYMMDD
    std::string comment1; // 30 bytes
    std::string comment2; // 80 bytes

    // The 47 fields of the condition record, each held as double and int
    // by its stored kind (index = field number − 1).
    std::array<double, 47> condition {};
    std::array<bool, 47> conditionIsInt = EngineConditionKinds();
    std::array<std::int32_t, 128> intOptions {};
    std::array<double, 128> doubleOptions {};

    std::int32_t continuation = 0, totalSteps = 0, firstOutput = 0, lastOutput = 0, outputInterval = 0;
    double timeStep = 0.0; // fs
    std::int32_t reserved = 0, ensemble = 0;

    EngineSchedule schedule1; // temperature, K
    EngineSchedule schedule2; // pressure (GPa) for ensembles 3 and 4, else cell length (Å)

    std::array<double, 3> cellLength {}; // Å
    std::array<double, 3> cellAngle {}; // degrees
    std::int32_t placementCount = 0, kindCount = 0, atomKindTotal = 0;
    std::vector<EngineMoleculeKind> kinds;

    // Per placement: fractional position centred on the cell (−0.5..0.5).
    std::vector<double> fracX, fracY, fracZ;
    std::vector<std::int32_t> motionFlag;
    std::vector<double> vector1, vector2; // 3 per placement

    double interCutoff = 0.0;
    std::vector<EngineFunction> intraFunctions; // table 1
    std::vector<EngineFunction> interFunctions; // table 2
    std::vector<EngineBondedKind> bondedKinds;

    std::int32_t chargeSwitch = 0; // header word: 0 runs without charges
    double headerValue = 0.0;

    // Sp inputs only: the supplies, the template positions (by axis) of the
    // kinds that are only supplied (no molecules placed), and four values.
    std::vector<EngineSupply> supplies;
    std::array<std::vector<double>, 3> supplyTemplate;
    std::array<double, 4> supplyValues {};

    // Restart bytes appended after the last record (continuation input).
    std::vector<unsigned char> restartBytes;

    bool IsSupply() const { return magic == kSpMagic; }
    int RunMode() const { return intOptions[12]; }
    std::int32_t ConditionInt(int field) const { return static_cast<std::int32_t>(condition[field - 1]); }
    double ConditionDouble(int field) const { return condition[field - 1]; }
    std::int64_t AtomCount() const;
};

} // namespace velt::db

#pragma GCC visibility pop

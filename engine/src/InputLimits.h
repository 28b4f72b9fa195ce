#pragma once
// The bounds the engine puts on every value of the engine input that
// reaches LAMMPS or decides how much memory a run takes: beyond them LAMMPS
// would end with its own line, allocate without end or spin in its set-up.
// Each refusal names the value and the bound.
#include "SystemModel.h"
#include "VeltDB/EngineInput.h"

#include <cstdint>
#include <string>

#pragma GCC visibility push(default)

namespace velt::engine {

// Charges (e): formal charges of atoms reach ±8; force-field charges stay
// well inside this.
inline constexpr double kMaxCharge = 10.0;
// Masses (g/mol): about two electron masses up to a heavy coarse-grained bead.
inline constexpr double kMinMass = 1.0e-3;
inline constexpr double kMaxMass = 1.0e6;
// Temperatures (K) of the schedule and of the supplied molecules: 1e6 K is
// about 130 eV of kinetic energy per molecule, beyond any deposition beam.
inline constexpr double kMaxTemperature = 1.0e6;
// Cell lengths (Å), the supply height included, and the cell-length schedule.
inline constexpr double kMaxCellLength = 1.0e4;
// A cell shorter than the least distance between atoms (below) puts every
// atom that close to its own periodic image: no material is that dense.
// Checked before the cell's shape, which a length this short cannot give.
inline constexpr double kMinCellLength = 1.0;
// Placements lie within the cell; molecules made whole reach a little
// beyond. Far more would overflow LAMMPS's image counts (±512 cells).
inline constexpr double kMaxPlacementFraction = 100.0;
// Atoms of a supply template lie this close (Å) to their molecule's centre.
inline constexpr double kMaxTemplateRadius = 1.0e3;
// LAMMPS sorts the atoms into bins half the neighbour cut-off wide (the
// cut-off plus its 2 Å skin): their count decides the memory of the set-up.
inline constexpr double kNeighbourSkin = 2.0;
inline constexpr std::int64_t kMaxNeighbourBins = std::int64_t(1) << 25;
// External fields: V/Å and m/s².
inline constexpr double kMaxElectricField = 100.0;
inline constexpr double kMaxGravity = 1.0e16;
// Atoms a run may hold at any time (placed and supplied).
inline constexpr std::int64_t kMaxAtoms = 100'000'000;
// Supplied atoms keep at least this distance (Å) to every other atom, so a
// cell holds at most sqrt(2) atoms per cubic ångström (the densest packing of
// spheres this wide).
inline constexpr double kLeastAtomDistance = 1.0;

// Checks the values as the file holds them, before the system is built.
// Throws UnsupportedInput.
void CheckInputLimits(const velt::db::EngineInput& in);

// Checks what follows from the built system: the neighbour bins of its
// cell, the reach of the cut-off in estimate and check runs, and the atoms
// a supply run would hold. Throws UnsupportedInput.
void CheckModelLimits(const velt::db::EngineInput& in, const SystemModel& model);

// The model of an input within the bounds: the values as the file holds
// them are checked, the model is built, and what follows from it is
// checked. Throws UnsupportedInput.
SystemModel BuildModelWithinLimits(const velt::db::EngineInput& in);

// Everything the engine checks before a run starts, the one place that
// decides whether an input runs: the restart data a continuation carries
// (named as part of inputName), the bounds above, and for a normal run the
// cut-off against the cell it starts from and the output window. Throws
// with the sentence for the error file.
SystemModel CheckRunnable(const velt::db::EngineInput& in, const std::string& inputName);

// The most atoms a cell of this matrix holds at the least distance.
std::int64_t CellCapacity(const std::array<double, 9>& h);

} // namespace velt::engine

#pragma GCC visibility pop

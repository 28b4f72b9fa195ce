#pragma once
// The engine's only contact with LAMMPS: sets a SystemModel up through the
// C library interface, runs steps, and reads the state back in atom-id order.
#include "Dynacore/FunctionForms.h"
#include "Dynacore/PairTail.h"
#include "EngineLog.h"
#include "KSpaceMesh.h"
#include "SystemModel.h"

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::engine {

struct LammpsThermo {
    double temperature = 0, pressure = 0, volume = 0; // K, atm, Å³
    double potential = 0, kinetic = 0, total = 0, enthalpy = 0, coupling = 0, conserved = 0; // kcal/mol
    std::array<double, 6> stress {}; // pxx pyy pzz pxy pxz pyz, atm
};

struct LammpsState {
    std::array<double, 9> h {}; // rows of the matrix whose columns are a, b, c (Å)
    std::array<double, 3> origin {}; // box corner
    std::vector<double> x; // 3 per atom, unwrapped Cartesian, atom-id order
    std::vector<double> v; // 3 per atom, Å/fs
    std::vector<double> energy; // per atom potential energy, kcal/mol
};

// Long-range Coulomb: PPPM's relative force accuracy, and Coulomb's
// constant in LAMMPS's real units (kcal/mol Å/e²).
inline constexpr double kEwaldAccuracy = 1.0e-5;
// The relative accuracy asked of each part of a supply run's long-range
// Coulomb, real space and reciprocal space: the splitting is fixed, so
// LAMMPS does not balance them, and each meets accuracy / sqrt 2.
inline constexpr double kSupplyPartAccuracy = 7.0710678118654752e-6;
inline constexpr double kCoulombConstant = 332.06371;
// The least temperature (K) whose kT sets the mass of a barostat without a
// thermostat.
inline constexpr double kLeastBarostatTemperature = 1.0;
// The slab correction's periodic box: the open cell with twice its height
// of vacuum above it.
inline constexpr double kSlabVolumeFactor = 3.0;

// The Ewald splitting parameter (1/Å) at which the real-space force error of
// atoms whose squared charges sum to chargeSquares (e²), spread over volume
// (Å³), meets the relative accuracy at the cut-off (Å); 0 without charges.
// atoms: the charged atoms, whose error it is.
double EwaldSplitting(double cutoff, double atoms, double chargeSquares, double volume, double relativeAccuracy);
// The charged atoms of a supply run's system once every supplied molecule
// has come, and the sum of their squared charges (e²).
struct SupplyCharges {
    double atoms = 0.0;
    double squares = 0.0;
};
SupplyCharges ChargesOnceSupplied(const SystemModel& model);
// The splitting of a supply run's system once every supplied molecule has
// come, for a real-space Coulomb cut at cutoff (Å), its charges spread over
// the open cell's area at most two cut-offs high.
double SupplyEwaldSplitting(const SystemModel& model, double cutoff, double relativeAccuracy = kSupplyPartAccuracy);

inline constexpr double kFloorGap = velt::db::kSupplyFloorGap;
// How far (Å) the wall stands below the bottom face of the cell.
double FloorBelowCell(const SystemModel& model);
// The face-to-face widths (Å) of the periodic box a supply run's PPPM mesh
// spans: the cell across a and b, and the slab correction's height.
std::array<double, 3> SupplyMeshWidths(const SystemModel& model);
// The largest PPPM mesh a supply run's long-range Coulomb takes at the
// splitting g (1/Å): with the charges it starts with, or with every
// supplied molecule present (each molecule counted with twice its own
// charges around it, for those it meets).
MeshChoice SupplyMeshAtMost(const SystemModel& model, double g);

// A supply run's long-range Coulomb: its real-space part cut at cutoff (at
// least the pair cut-off), the splitting and the largest mesh of the run,
// chosen together for the least work a step at the run's accuracy. A
// longer real-space part lets the splitting fall and the mesh coarsen (its
// points go with the cube of the splitting) at the price of more pairs.
struct SupplyCoulomb {
    double cutoff = 0.0; // Å
    double splitting = 0.0; // 1/Å
    MeshChoice mesh;
};
// The real-space cut-offs tried: from the pair cut-off in steps of this
// (Å) up to at most this many Å beyond it.
inline constexpr double kCoulombCutoffStep = 0.25;
inline constexpr double kLongestCoulombReach = 8.0;
SupplyCoulomb ChooseSupplyCoulomb(const SystemModel& model);
// Which atom types carry a charge in the run, placed or supplied (index type).
std::vector<bool> ChargedTypes(const SystemModel& model);

// What LAMMPS reports without ending the process, in LAMMPS's words (as in
// its log), for the engine to put in its own.
struct LammpsError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class LammpsRun {
public:
    // workDir: a private folder for the data, log and state files.
    explicit LammpsRun(std::string workDir);
    ~LammpsRun();
    LammpsRun(const LammpsRun&) = delete;
    LammpsRun& operator=(const LammpsRun&) = delete;

    // Builds the system; with restartState the atoms, velocities, cell and
    // the integrator's state come from a saved state instead.
    void Setup(const SystemModel& model, double timeStep, double startTemperature,
               const std::vector<unsigned char>* restartState, double shakeTolerance, int shakeIterations);
    // Defines the integrator for one stretch of the schedules (targets
    // linear from a to b between the stretch's steps).
    // With a cell axis, that cell vector's length goes linearly to
    // cellLength by the end of the stretch.
    void SetStretch(const SystemModel& model, int fromStep, int toStep, double ta, double tb, double paGPa,
                    double pbGPa, double cellLength = 0.0);
    // Supply runs: adds a copy of supply template t with its centre at
    // centre (Å), turned by angle (radians) about the unit axis, every atom
    // moving with velocity (Å/fs). Its atoms take the next ids.
    void Insert(const SystemModel& model, std::size_t t, const std::array<double, 3>& centre, double angle,
                const std::array<double, 3>& axis, const std::array<double, 3>& velocity);
    // After insertions: the long-range Coulomb's mesh follows the charges
    // now present (on every rank).
    void FollowCharges(const SystemModel& model);
    // Runs up to `steps` steps; a stop asked for from inside the run ends it
    // early. Answers the steps done.
    int Run(int steps);
    // Called on every rank after the forces of every step of a run (and
    // once at each run's start), with the step number.
    void SetStepCallback(std::function<void(long long)> callback) { onStep = std::move(callback); }
    // From inside a run (on every rank): the run ends after this step,
    // through LAMMPS's time limit; later runs end at once.
    void Stop();
    // Sets the temperature of the current velocities (after the constraints
    // have taken out their share of the created velocities).
    void ScaleVelocities(double temperature);
    LammpsThermo Thermo();
    // Without energies the per-atom energies stay empty: they can be
    // gathered only where LAMMPS tallied them (the last step of a run that
    // was not stopped).
    LammpsState State(bool energies = true);
    // The force on every atom (kcal/mol/Å, atom-id order) as last computed.
    std::vector<double> Forces();
    // The saved state of LAMMPS (rank 0; empty on the others). Also between
    // two runs of a stretch: the next run then starts with a setup.
    std::vector<unsigned char> SaveState();
    int Step() const { return step; }
    const std::string& LogPath() const { return logPath; }

    // From the open slab's external fix after each step's forces (every
    // rank, its own atoms): the walls and the slab correction.
    void OpenSlab(int atoms, double** x, double** force);

    // From the pair tail's external fix after each step's forces (every
    // rank, its own atoms): the tail's energy and virial at this volume,
    // and no force.
    void AddTail(int atoms, double** x, double** force);

    void OnStep(long long step)
    {
        if (stepMark)
            stepMark->Set(step);
        if (onStep)
            onStep(step);
    }

private:
    // The steps of Setup, in order.
    void DefineBox(const SystemModel& model);
    void ReadAtoms(const SystemModel& model, const std::vector<unsigned char>* restartState);
    void DefineInteractions(const SystemModel& model);
    void DefineNeighbours(const SystemModel& model);
    void DefineConstraints(const SystemModel& model, double tolerance, int iterations);
    void DefineSupply(const SystemModel& model);
    // The pair tail, the electric field and gravity.
    void DefineAddedForces(const SystemModel& model);
    void DefineOutput();

    void Command(const std::string& command);
    void WriteDataFile(const SystemModel& model, const std::string& path);
    void WriteMoleculeFile(const SupplyTemplate& t, const std::string& path);
    // longRange: Coulomb's real-space part for a long-range solver, else
    // cut; either cut at coulombCutoff.
    void DefinePairs(const SystemModel& model, bool longRange);
    // A supply run's long-range Coulomb, its splitting fixed for the system
    // the run ends with, its mesh chosen for the charges present.
    void DefineSupplyLongRange(const SystemModel& model);
    void SetMesh(const ChargeSpread& spread);
    std::string Fastest(const std::string& pairStyle);
    static const char* StyleOf(FormRole role);

    void* lmp = nullptr;
    std::string workDir;
    std::string logPath;
    int rank = 0;
    int step = 0;
    int stretchFrom = 0, stretchTo = 0;
    bool needSetup = true;
    double timeStep = 1.0;
    std::size_t atomCount = 0;
    double belowCell = 0.0; // Å of LAMMPS's box below the cell (supply runs)
    // A supply run's cell: its top, and (in a box that stands higher than
    // the cell) the room below the floor and the box's height (Å).
    double cellTop = 0.0;
    double boxBelow = 0.0, boxHeight = 0.0;
    std::string constraintFix; // RATTLE, defined after the first integrator
    // The same constraints held by SHAKE, defined before the integrator of
    // a barostat.
    std::string shakeFix;
    bool createdVelocities = false; // the atoms' velocities are not a saved state's
    // The constraint fix as defined: defined again (in its place) after each
    // insertion, it finds the clusters of the molecules that arrived.
    std::string rattle;
    // A supply run in a cell whose a and b lean, with long-range Coulomb:
    // LAMMPS's PPPM has no slab correction there, so its box is periodic
    // along c as well, kSlabVolumeFactor times the open cell high, and the
    // engine's own fix adds the slab correction and keeps the walls.
    bool openSlab = false;
    std::vector<double> slabEnergy; // per atom, for the fix
    // A cell filled throughout: the pair tail its fix adds at each step.
    PairTail tail;
    std::vector<double> tailEnergy; // per atom, for the fix
    // Where Coulomb's real-space part is cut (Å): the pair cut-off, or in a
    // supply run with long-range Coulomb the one chosen with its mesh.
    double coulombCutoff = 0.0;
    SupplyCoulomb supplyCoulomb;
    // The supply run's splitting, its mesh's widths and mesh, and whether
    // charged molecules came since the mesh was chosen.
    double splitting = 0.0;
    std::array<double, 3> meshWidths {};
    MeshChoice mesh;
    bool chargesArrived = false;
    std::function<void(long long)> onStep;
    // Rank 0: the last step computed, for the host to name should LAMMPS end the process.
    std::unique_ptr<StepMark> stepMark;
};

} // namespace velt::engine

#pragma GCC visibility pop

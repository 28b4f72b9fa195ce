#pragma once
// One engine run: sets the system up, runs it in chunks between calls to
// the host, writes the trajectory, restart, status and message files.
#include "EngineHost.h"
#include "LammpsRun.h"
#include "LiveBlockBuilder.h"
#include "RunPlan.h"
#include "VeltDB/CancelOutlook.h"
#include "VeltDB/TrajectoryWriter.h"
#include "RunReport.h"
#include "SupplySchedule.h"
#include "SystemModel.h"

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::engine {

// Positions and velocities in the trajectory's centred fractional form,
// per-atom energies in its energy unit.
struct Fractional {
    std::vector<float> x, y, z, vx, vy, vz, energy;
};

// The molecules of a supply run that have arrived so far, and the order in
// which the trajectory holds the atoms: kind by kind, each kind's molecules
// in the order they came.
struct Arrivals {
    std::size_t placedAtoms = 0;
    std::vector<int> types; // atom types, in id order
    // Per supply: the first atom index (0-based, LAMMPS's id − 1) of each
    // molecule that came.
    std::vector<std::vector<std::size_t>> first;
    std::vector<std::size_t> Order(const SystemModel& model) const;
    std::size_t Atoms(const SystemModel& model) const;
};

class MdRun {
public:
    // checkpointSeconds: wall time between two restart files of a normal run.
    MdRun(std::string name, const velt::db::EngineInput& input, const SystemModel& model, std::string workDir,
          EngineHost& host, const RunReport& report, double checkpointSeconds = kCheckpointSeconds)
        : name(std::move(name)), in(input), model(model), workDir(std::move(workDir)), host(host), report(report),
          checkpointSeconds(checkpointSeconds)
    {
    }

    static constexpr double kCheckpointSeconds = 900.0;

    // 0 after a normal end, 1 after an error, 2 after a cancel.
    int Execute();

private:
    // Where the engine input carries the switches the normal run reads.
    static constexpr int kExtraOutputField = 28; // condition field: item 7117, 3 when on
    static constexpr int kRestartSwitchIndex = velt::db::kRestartAtCancelOption;

    // A normal run's loop, its steps named (MdRun.cpp).
    class NormalRun;
    int Normal(LammpsRun& lmp);
    int Estimate(LammpsRun& lmp);
    // The seconds the run will take: its steps timed at the start (a supply
    // run's also after a tenth of its molecules came, scaled to the atoms it
    // holds on average), its stored steps' gathering and converting, and a
    // supply run's arrivals, each timed once.
    double EstimateSeconds(LammpsRun& lmp);
    static constexpr int kEstimateSteps = 100, kEstimateChunk = 20;
    static constexpr double kEstimateSeconds = 1.0, kEstimateMostSeconds = 10.0;
    int Check(LammpsRun& lmp);
    // The check run's warnings about the start configuration, appended to
    // msg; their count. cutoff: the cut-off the run can use.
    int CheckStart(const LammpsThermo& t, double cutoff, std::string& msg) const;
    // The check run's warnings about the physics the run will do (its start
    // pressure, its time step), appended to msg; their count. notes: the
    // count of its notes, on what spoils the run only a little.
    int CheckPhysics(LammpsRun& lmp, const LammpsThermo& t, std::string& msg, int& notes) const;
    // Whether the start's potential energy and pressure are numbers a
    // physical start can have (finite, within the check's limits).
    bool StartEnergyIsSound(const LammpsThermo& t) const;
    static bool StartPressureIsSound(const LammpsThermo& t);

    OutputWindow Window() const;
    bool Barostat() const;
    // A fresh start with constraints: the drawn velocities, once the
    // constraints have taken out their share, are brought to the start temperature.
    void SettleStartVelocities(LammpsRun& lmp) const;
    double TemperatureAt(int step) const;
    double PressureAt(int step) const;
    velt::db::TrajectoryHeader Header(const OutputWindow& window, const LammpsState& initial,
                                      std::vector<LiveKind>& liveKinds) const;
    velt::db::TrajectoryStep StepRecord(int step, const LammpsThermo& thermo, const LammpsState& state,
                                        const Fractional& f) const;
    // False when the file cannot be written: the cause goes to why when
    // given, else into the error file.
    bool WriteRestart(LammpsRun& lmp, int stepsDone, std::string* why = nullptr);
    // Keeps the restart file current at a stored step already on disk.
    void Checkpoint(LammpsRun& lmp, velt::db::TrajectoryWriter* sim, int step);
    void ReportAverages(const std::vector<std::array<double, 5>>& values, int stored);

    // Supply runs: adds the molecules due at a stored step, counting those
    // that found no place; ReportLeftOut says how many in one line.
    void Supply(LammpsRun& lmp, int step, std::size_t due, Arrivals& arrived);
    void ReportLeftOut() const;
    SupplySchedule supplySchedule; // the supply of each molecule, in the order they come
    std::size_t supplied = 0; // molecules of the sequence handled so far
    std::size_t leftOut = 0; // of those, the ones that found no free place
    std::mt19937_64 supplyRandom {20261215}; // fixed seed: a run is repeatable

    std::string name;
    const velt::db::EngineInput& in;
    const SystemModel& model;
    std::string workDir;
    EngineHost& host;
    const RunReport& report;
    double checkpointSeconds;
};

} // namespace velt::engine

#pragma GCC visibility pop

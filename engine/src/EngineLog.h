#pragma once
// What the engine takes from the logs of a worker that ended without a
// result: LAMMPS's last error line, and the last line a launcher printed;
// what LAMMPS's error says in the engine's words; and the last step the
// worker computed, which it leaves in its working folder.
#include <string>
#include <string_view>

#pragma GCC visibility push(default)

namespace velt::engine {

// The last line of LAMMPS's log that starts with "ERROR"; empty when none.
std::string LastLammpsError(std::string_view log);
// The last line with more than blanks and dashes; empty when none.
std::string LastTextLine(std::string_view log);

// A LAMMPS error line read for what happened to the run.
struct LammpsFailure {
    enum class Kind {
        Other,
        AtomsLost, // "Lost atoms: original N current M"
        OutOfRange, // "Out of range atoms - cannot compute PPPM" (or another solver)
        NonNumeric, // "Non-numeric atom coords - simulation unstable"
        BondedAtomsMissing, // "Bond atoms 3 4 missing", "Angle atoms missing", ...
        // "Non-numeric pressure", "Non-numeric box dimensions", "Fix npt/nph
        // has tilted box too far in one step", "Too many neighbor bins" (the
        // engine bounds them for the cell it starts with): a barostat's cell
        // or the pressure that drives it ran away.
        CellRanAway,
    };
    Kind kind = Kind::Other;
    long long original = -1, current = -1; // atoms, when lost
    // The message without "ERROR: " (or "ERROR on proc N: ") and without
    // LAMMPS's source position.
    std::string text;
};
LammpsFailure ReadLammpsFailure(std::string_view line);

// The sentence for a run that LAMMPS ended: at which step, what happened in
// the engine's words and likelyCause (a sentence), never LAMMPS's text. step:
// the last step whose forces were computed, or below 0 when none was.
std::string RunFailureText(const LammpsFailure& failure, long long step, int totalSteps,
                           const std::string& likelyCause);
// The sentence for a run whose engine process ended without a word (killed,
// or a rank of it): after which step, when one was computed, and how it
// ended ("signal 9", "exit code 137").
std::string EngineEndedText(long long step, int totalSteps, const std::string& how);
// The sentence for a run that stopped on an error of its own after its
// start (a file it could not write): at which step, and the error.
std::string StoppedAtStepText(long long step, int totalSteps, const std::string& error);
// What a run that stopped before its end leaves, said after why it stopped:
// the whole stored steps its trajectory keeps and whether, and from which
// step, it can be continued (restartStep < 0: it wrote no restart file; a
// supply run is never continued).
std::string KeptAfterStopText(int storedSteps, int restartStep, int totalSteps, bool supplyRun);

// The likely cause of an error the engine does not know.
inline constexpr char kUnknownFailureCause[] =
    "a value of the input that the engine passes on unchecked. Please send the input to the developers; the "
    "engine's standard error holds the details.";

// The last step the worker computed, in a file of its working folder that
// it maps and sets after every step, so that it stays when LAMMPS ends the
// process.
inline constexpr char kStepMarkFile[] = "step";
class StepMark {
public:
    StepMark() = default;
    // Creates the mark in the folder; without it (it could not be made) Set
    // does nothing.
    explicit StepMark(const std::string& folder);
    ~StepMark();
    StepMark(const StepMark&) = delete;
    StepMark& operator=(const StepMark&) = delete;
    void Set(long long step);
    // The step a worker left in the folder; -1 when there is none.
    static long long Read(const std::string& folder);

private:
    long long* mark = nullptr;
};

} // namespace velt::engine

#pragma GCC visibility pop

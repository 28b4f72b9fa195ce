#pragma once
// The run of a potential-parameter fit: the output folder and its log, the
// simplex, and the evaluation of every trial point as an MD run of the
// document saved into the point's folder. The main program lends the run
// services of a single MD run (RunService) and the merit of a finished run
// (MeritSource); the tool's pages fill the FitSetup.
#include "VeltForcefield/CombinedRows.h"
#include "VeltForcefield/FitSetup.h"
#include "VeltForcefield/FitSimplex.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <ctime>
#include <string>

#pragma GCC visibility push(default)

namespace velt::doc {
class CZepDoc;
struct PotAssignTerm;
struct MolTypeRec;
} // namespace velt::doc

namespace velt::ff {

// Runs MD on the document as the main view's run command does: the check
// before a run, the limit of the trajectory's size, the restart chain and
// each run of it. False after any refusal or failure (each shows its own
// message).
class RunService {
public:
    virtual ~RunService() = default;
    virtual bool RunMd(velt::doc::CZepDoc& doc) = 0;
};

// The merit of the run just finished: reads the document's new trajectory,
// logs the computed properties and returns the merit (never negative, 0
// when every target is met). Unusable properties raise FitError 307.
class MeritSource {
public:
    virtual ~MeritSource() = default;
    virtual float EvaluateMerit(velt::doc::CZepDoc& doc, FitTargetBlock& targets, FitLog& log) = 0;
};

// The message of a fit's failure code; 0 for an unknown code.
UINT FitMessageId(int code);

// True for the input names of a document never saved: "Untitled" and the
// Japanese word for it (code page 932 or UTF-8).
bool IsUntitledInputName(const CString& name);

// Local time as the log writes it, "%Y/%m/%d/(%A) %p %I:%M:%S" in the C
// locale.
std::string FitLogTime(std::time_t when);

// How the trial values of one term were found (written to the log).
enum class FitPairSource {
    ownRow, // the term's own row of the parameter list
    likeRows, // the two like-pair rows combined (geometric means unless the row says otherwise)
    negativeProduct, // like-pair rows, but parameters with a negative product keep their values
    missingRow, // a like-pair row is missing: every value is kept
};

// The trial values of a pair term between atom atom1 of type type1 and
// atom atom2 of type type2 from the parameter list (rows "type,atom" in
// columns 0 and 1, value k in column 2 + 2k). values holds the term's
// current values on entry. Without a row of its own the term takes the
// like-pair rows' geometric means, or the means given for each parameter
// (a row combined by the Lorentz-Berthelot rules takes the arithmetic mean
// of sigma). Parameters whose geometric mean has a negative product keep
// their values, so the result is never NaN.
FitPairSource FitTrialValues(const FitCellList& list, int paramCount, const CString& type1, const CString& atom1,
                             const CString& type2, const CString& atom2, double* values,
                             const std::vector<PairMean>* means = nullptr);

class FitRun : private FitPointEvaluator {
public:
    FitRun(FitSetup& setup, RunService& runs, MeritSource& merit);

    // The run command: true when the fit met its targets, else the failure
    // code is kept. The log is closed either way; the tool shows the code's
    // message and ends its message list. A fit refused or stopped before its
    // first trial point leaves nothing behind: its output folder would be in
    // the way of the corrected run. The trial points are saved and run as a
    // copy of the document: the document keeps its path, title and content
    // however the fit ends.
    bool Run();
    int LastCode() const { return m_code; }
    const CString& OutFolder() const { return m_outFolder; }
    // The folder of the latest evaluated point.
    const CString& PointFolder() const { return m_pointFolder; }
    const FitTargetBlock& Targets() const { return m_targets; }

    // Pieces of the run, public for tests and the tool.
    void CollectTargets();
    void WriteParameterFiles();
    float EvaluatePoint(const CString& pointName) override;

private:
    void RunSteps();
    // Removes the log and the output folder this run made, when no trial
    // point has been written into it.
    void RemoveUnusedOutput();
    void WriteHeader();
    void LogBlock(FitLogBlock block);
    void ApplyCharges();
    // Logs why the point's run came to nothing and ends the fit: cancelled
    // when the user asked for it meanwhile, else failed.
    [[noreturn]] void PointFailed(const std::string& why);
    // The last line of the engine's error file, else of its status file,
    // for the log; empty when the run wrote neither.
    static std::string EngineWords(const velt::doc::CZepDoc& doc);
    // The document the points are saved from: the copy while Run runs.
    velt::doc::CZepDoc& Doc() const { return m_trial ? *m_trial : *m_setup.doc; }

    FitSetup& m_setup;
    velt::doc::CZepDoc* m_trial = nullptr;
    RunService& m_runs;
    MeritSource& m_merit;
    FitLog m_log;
    FitTargetBlock m_targets;
    CString m_inputName, m_outFolder, m_pointFolder;
    bool m_madeOutFolder = false;
    std::time_t m_start = 0;
    int m_code = 0;
};

} // namespace velt::ff

#pragma GCC visibility pop

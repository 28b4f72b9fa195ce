#pragma once
// The simplex search of a potential-parameter fit: between 2 and 10
// variables taken from the flagged cells of the parameter and charge lists,
// a first simplex made by scaling one variable at a time, then reflection,
// expansion, smaller expansion (outside contraction) and contraction
// (shrink towards the best vertex) until a merit below 1e-6 is met or 100
// iterations have passed. All vectors are single precision; every trial
// value goes into its cell as "%6e" before the point is evaluated.
#include "VeltForcefield/FitSetup.h"
#include "platform/CString.h"

#include <cstdio>
#include <string>
#include <string_view>

#pragma GCC visibility push(default)

namespace velt::ff {

// Failure codes of a fit (see FitMessageId for the messages).
enum FitCode {
    kFitNoFolder = 1,
    kFitUntitled = 2,
    kFitParameterPage = 3,
    kFitPropertyPage = 4,
    kFitFolderExists = 5,
    kFitVariableCount = 100,
    kFitNoDiffusionType = 200,
    kFitNoTarget = 201,
    kFitDensityItem = 202,
    kFitCellItem = 203,
    kFitNegativeDiffusion = 206,
    kFitCellRange = 207,
    kFitUnrankable = 300,
    kFitPointFolder = 301,
    kFitIterationFolder = 302,
    kFitContractionFolder = 303,
    kFitRunFailed = 304,
    kFitNoConvergence = 305,
    kFitFirstSimplexMet = 306,
    kFitInvalidProperty = 307,
    kFitCancelled = 308, // the user stopped the fit between two points
};

// The text log of a fit. Lines end in "\n"; nothing is written when the
// file could not be opened.
class FitLog {
public:
    FitLog() = default;
    ~FitLog() { Close(); }
    FitLog(const FitLog&) = delete;
    FitLog& operator=(const FitLog&) = delete;

    bool Open(const CString& path);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }
    void Text(std::string_view text);
    void Line(std::string_view text = {});

private:
    std::FILE* m_file = nullptr;
};

// Text helpers of the log: a text left-aligned in a field (a longer text
// stays whole), and a number as an output stream writes it by default (six
// significant digits), both locale-free.
std::string FitLeft(std::string_view text, int width);
std::string FitNumber(double value);
// "%6e" in the C locale: the text of a trial value in its cell.
CString FitCellText(float value);
// The leading number of a cell text, 0 when there is none.
double FitCellValue(const CString& text);

// The variables of a fit: the flagged cells, parameters first (row by row,
// left to right), then charges (top to bottom).
struct FitVariables {
    static constexpr int kMax = 10;
    int n = 0;
    int paramCount = 0;
    int chargeCount = 0;
    int row[kMax] = {};
    int column[kMax] = {};
    double step = 0.0; // fraction
};

// Counts and records the flagged cells; FitError 100 unless 2 to 10.
FitVariables CollectVariables(const FitSetup& setup);

// What the simplex needs of the evaluation: the merit of the values now in
// the cells, evaluated under the point's name (its folder below the output
// folder is "iter" + name). Failures leave as FitError.
class FitPointEvaluator {
public:
    virtual ~FitPointEvaluator() = default;
    virtual float EvaluatePoint(const CString& pointName) = 0;
};

class FitSimplex {
public:
    static constexpr float kConverged = 1.0e-6f;
    static constexpr int kMaxIterations = 100;

    FitSimplex(FitSetup& setup, const FitVariables& vars, FitLog& log, FitPointEvaluator& evaluator,
               const CString& outFolder);

    // First simplex, then the iterations between the optimisation banners.
    // Returns on convergence; every other end is a FitError.
    void Preprocess();

    // For tests and the tool's display.
    float Point(int variable, int column) const { return m_point[variable][column]; }
    float Merit(int column) const { return m_merit[column]; }
    int Best() const { return m_best; }
    int Worst() const { return m_worst; }
    int SecondWorst() const { return m_secondWorst; }
    int Iteration() const { return m_iteration; }

private:
    void Optimize();
    float Reflect(int j);
    float Expand(int j);
    float SmallerExpand(int j);
    float Contract(int j);
    void RankPoints();
    void ReplaceWorst(int column, bool rank);
    void Candidate(int column, float a, float b);
    // A candidate into its column and the cells, evaluated, logged as
    // "<label> Merit Function : <merit>".
    float TrialPoint(int column, float a, float b, const CString& name, const std::string& label);
    void SetCell(int variable, float value);
    float Evaluate(const CString& name);
    void LogPoint();
    void ListLine(const CString& line);
    void Progress(float merit);
    void MakeFolder(const CString& path, int code);

    FitSetup& m_setup;
    FitVariables m_vars;
    FitLog& m_log;
    FitPointEvaluator& m_evaluator;
    CString m_outFolder;
    int m_n = 0;
    float m_point[FitVariables::kMax][FitVariables::kMax + 3] = {};
    float m_sum[FitVariables::kMax] = {};
    float m_merit[FitVariables::kMax + 3] = {};
    float m_lastMerit = 0.0f;
    int m_best = 0, m_secondWorst = 0, m_worst = 0;
    float m_fBest = 0.0f, m_fSecondWorst = 0.0f, m_fWorst = 0.0f;
    CString m_stage, m_counter;
    int m_iteration = 0;
};

} // namespace velt::ff

#pragma GCC visibility pop

// The simplex search of a potential-parameter fit.
#include "VeltForcefield/FitSimplex.h"

#include "VeltForcefield/FitError.h"
#include "platform/NumericLocale.h"

#include <cerrno>
#include <sys/stat.h>

namespace velt::ff {

namespace {

const std::string kSimplexHashes(80, '#');

const char* Ordinal(int number)
{
    switch (number) {
    case 1:
        return " st";
    case 2:
        return " nd";
    case 3:
        return " rd";
    default:
        return " th";
    }
}

CString Fixed(float value)
{
    return CString(platform::FormatC("%f", static_cast<double>(value)));
}

std::string Int(int value)
{
    return std::to_string(value);
}

std::string IndexedMerit(const char* label, int index, float merit)
{
    return std::string(label) + "(" + Int(index + 1) + "):" + FitNumber(merit);
}

} // namespace

// ---- log and number texts ------------------------------------------------

bool FitLog::Open(const CString& path)
{
    Close();
    m_file = std::fopen(path.GetString(), "wb");
    return m_file != nullptr;
}

void FitLog::Close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}

void FitLog::Text(std::string_view text)
{
    if (!m_file)
        return;
    std::fwrite(text.data(), 1, text.size(), m_file);
    // The log is read while the fit runs, and tells what happened after a crash.
    std::fflush(m_file);
}

void FitLog::Line(std::string_view text)
{
    std::string line(text);
    line += '\n';
    Text(line);
}

std::string FitLeft(std::string_view text, int width)
{
    std::string out(text);
    if (static_cast<int>(out.size()) < width)
        out.append(static_cast<size_t>(width) - out.size(), ' ');
    return out;
}

std::string FitNumber(double value)
{
    return platform::FormatC("%g", value);
}

CString FitCellText(float value)
{
    return CString(platform::FormatC("%6e", static_cast<double>(value)));
}

double FitCellValue(const CString& text)
{
    return platform::StrToDoubleC(text.GetString());
}

// ---- cells and variables ---------------------------------------------------

CString FitCellList::Cell(int row, int column) const
{
    if (row < 0 || row >= RowCount() || column < 0)
        return CString();
    const auto& cells = rows[static_cast<size_t>(row)];
    return column < static_cast<int>(cells.size()) ? cells[static_cast<size_t>(column)] : CString();
}

void FitCellList::SetCell(int row, int column, const CString& text)
{
    if (row < 0 || row >= RowCount() || column < 0)
        return;
    auto& cells = rows[static_cast<size_t>(row)];
    if (column >= static_cast<int>(cells.size()))
        cells.resize(static_cast<size_t>(column) + 1);
    cells[static_cast<size_t>(column)] = text;
}

FitVariables CollectVariables(const FitSetup& setup)
{
    auto flagged = [](const CString& text) { return text == "O" || text == "o"; };
    FitVariables v;
    std::vector<std::pair<int, int>> cells;
    for (int r = 0; r < setup.parameters.RowCount(); ++r)
        for (int c = 3; c <= setup.lastColumn; c += 2)
            if (flagged(setup.parameters.Cell(r, c)))
                cells.emplace_back(r, c - 1);
    v.paramCount = static_cast<int>(cells.size());
    for (int r = 0; r < setup.charges.RowCount(); ++r)
        if (flagged(setup.charges.Cell(r, 3)))
            cells.emplace_back(r, 2);
    v.chargeCount = static_cast<int>(cells.size()) - v.paramCount;
    const int n = static_cast<int>(cells.size());
    if (n < 2 || n > FitVariables::kMax)
        throw FitError {kFitVariableCount};
    v.n = n;
    for (int i = 0; i < n; ++i) {
        v.row[i] = cells[static_cast<size_t>(i)].first;
        v.column[i] = cells[static_cast<size_t>(i)].second;
    }
    v.step = setup.stepPercent * 0.01;
    return v;
}

// ---- the search ------------------------------------------------------------

FitSimplex::FitSimplex(FitSetup& setup, const FitVariables& vars, FitLog& log, FitPointEvaluator& evaluator,
                       const CString& outFolder)
    : m_setup(setup), m_vars(vars), m_log(log), m_evaluator(evaluator), m_outFolder(outFolder), m_n(vars.n)
{
}

void FitSimplex::SetCell(int i, float value)
{
    if (i < m_vars.paramCount)
        m_setup.parameters.SetCell(m_vars.row[i], m_vars.column[i], FitCellText(value));
    else
        m_setup.charges.SetCell(m_vars.row[i], m_vars.column[i], FitCellText(value));
}

void FitSimplex::LogPoint()
{
    if (!m_setup.hooks.writeLogBlock)
        return;
    std::string text;
    m_setup.hooks.writeLogBlock(FitLogBlock::parameters, text);
    if (m_setup.chargeBox)
        m_setup.hooks.writeLogBlock(FitLogBlock::charges, text);
    m_log.Text(text);
}

void FitSimplex::ListLine(const CString& line)
{
    if (m_setup.hooks.addListLine)
        m_setup.hooks.addListLine(line);
}

void FitSimplex::Progress(float merit)
{
    if (m_setup.hooks.progress)
        m_setup.hooks.progress(m_stage, m_counter, merit);
}

float FitSimplex::Evaluate(const CString& name)
{
    if (m_setup.hooks.cellsChanged)
        m_setup.hooks.cellsChanged();
    LogPoint();
    return m_evaluator.EvaluatePoint(name);
}

void FitSimplex::MakeFolder(const CString& path, int code)
{
    if (::mkdir(path.GetString(), 0777) != 0 && errno != EEXIST)
        throw FitError {code};
}

void FitSimplex::Preprocess()
{
    const int n = m_n;
    if (m_setup.hooks.showControlPage)
        m_setup.hooks.showControlPage();
    m_log.Line(kSimplexHashes);
    m_log.Line("#                             START PREPROCESSION                              #");
    m_log.Line(kSimplexHashes);
    m_log.Line();

    m_stage = "Preprocession";
    for (int i = 0; i < n; ++i) {
        m_sum[i] = 0.0f;
        const CString text = i < m_vars.paramCount ? m_setup.parameters.Cell(m_vars.row[i], m_vars.column[i])
                                                   : m_setup.charges.Cell(m_vars.row[i], m_vars.column[i]);
        m_point[i][0] = static_cast<float>(FitCellValue(text));
    }
    m_lastMerit = 0.0f;
    ListLine("*Start Preprocession");

    const float step = static_cast<float>(m_vars.step);
    for (int k = 0; k <= n; ++k) {
        m_log.Line(">>>>>>>>>>>>>>>>>>>>>>>>>>   " + FitLeft(Int(k + 1), 2) + Ordinal(k + 1) +
                   " Preprocession  <<<<<<<<<<<<<<<<<<<<<<<<<<<<<<");
        m_counter.Format("(%d/%d)", k + 1, n + 1);
        Progress(m_lastMerit);
        for (int i = 0; i < n; ++i) {
            float x = m_point[i][0];
            if (i == k - 1)
                x = static_cast<float>((static_cast<double>(step) + 1.0) * static_cast<double>(x));
            SetCell(i, x);
            m_point[i][k] = x;
            m_sum[i] += x;
        }
        CString name;
        name.Format("_%d", n - k);
        const float f = Evaluate(name);
        m_lastMerit = f;
        m_log.Line("***           TOTAL MERIT FUNCTION : " + FitLeft(FitNumber(f), 15) + "      ***");
        m_log.Line();
        ListLine("Merit Function" + m_counter + ":" + Fixed(f));
        if (f < kConverged)
            throw FitError {kFitFirstSimplexMet};
        m_merit[k] = f;
    }
    ListLine("*End Preprocession");
    ListLine("");
    RankPoints();
    if (m_best == m_worst || m_best == m_secondWorst || m_secondWorst == m_worst || !(m_fBest <= m_fSecondWorst) ||
        !(m_fSecondWorst <= m_fWorst) || !(m_fBest <= m_fWorst))
        throw FitError {kFitUnrankable};
    CString line;
    line.Format("Best Merit Function:(%d):%s", m_best + 1, Fixed(m_fBest).GetString());
    ListLine(line);
    line.Format("Second Worst Merit Function:(%d):%s", m_secondWorst + 1, Fixed(m_fSecondWorst).GetString());
    ListLine(line);
    line.Format("Worst Merit Function:(%d):%s", m_worst + 1, Fixed(m_fWorst).GetString());
    ListLine(line);
    ListLine("");

    m_log.Line("***  BEST, SECOND WORST, AND WORST MERIT FUNCTION LIST    ***");
    m_log.Line(IndexedMerit("Best Merit Function:        ", m_best, m_fBest));
    m_log.Line(IndexedMerit("Second Worst Merit Function:", m_secondWorst, m_fSecondWorst));
    m_log.Line(IndexedMerit("Worst Merit Function:       ", m_worst, m_fWorst));
    m_log.Line();
    m_log.Line(kSimplexHashes);
    m_log.Line("#                              END  PREPROCESSION                              #");
    m_log.Line(kSimplexHashes);
    m_log.Line();
    m_log.Line();

    ListLine("*Start Optimization");
    m_log.Line(kSimplexHashes);
    m_log.Line("#                             START OPTIMIZATION                               #");
    m_log.Line(kSimplexHashes);
    m_log.Line();
    Optimize();
    m_log.Line(kSimplexHashes);
    m_log.Line("#                              END  OPTIMIZATION                               #");
    m_log.Line(kSimplexHashes);
    ListLine("*End Optimization");
}

void FitSimplex::RankPoints()
{
    const int n = m_n;
    m_best = 0;
    m_worst = 0;
    for (int k = 1; k <= n; ++k) {
        if (m_merit[k] < m_merit[m_best])
            m_best = k;
        if (m_merit[k] > m_merit[m_worst])
            m_worst = k;
    }
    float copy[FitVariables::kMax + 1];
    for (int k = 0; k <= n; ++k)
        copy[k] = m_merit[k];
    copy[m_worst] = 0.0f;
    m_secondWorst = 0;
    for (int k = 1; k <= n; ++k)
        if (copy[k] > copy[m_secondWorst])
            m_secondWorst = k;
    m_fBest = m_merit[m_best];
    m_fSecondWorst = m_merit[m_secondWorst];
    m_fWorst = m_merit[m_worst];
}

void FitSimplex::Optimize()
{
    const int n = m_n;
    m_stage = "Optimization";
    m_counter.Empty();
    Progress(0.0f);
    for (int j = 1; j <= kMaxIterations; ++j) {
        m_iteration = j;
        m_counter.Format("(%d/%d)", j, kMaxIterations);
        Progress(0.0f);
        MakeFolder(m_outFolder + "/iter" + CString(Int(j)), kFitIterationFolder);
        m_log.Line(">>>>>>>>>>>>>>>>>>>>>>>>> " + FitLeft(Int(j), 3) + Ordinal(j) +
                   " Simplex Optimization <<<<<<<<<<<<<<<<<<<<<<<<<<");
        m_log.Line(IndexedMerit("Current Best Merit Function:        ", m_best, m_fBest));
        m_log.Line(IndexedMerit("Current Second Worst Merit Function:", m_secondWorst, m_fSecondWorst));
        m_log.Line(IndexedMerit("Current Worst Merit Function:       ", m_worst, m_fWorst));
        m_log.Line();
        ListLine(" Simplex Method" + m_counter);

        const float fr = Reflect(j);
        m_lastMerit = fr;
        ListLine(" -Reflection:Merit Function:" + Fixed(fr));
        if (fr < kConverged) {
            Progress(fr);
            return;
        }
        if (fr < m_merit[m_best]) {
            const float fe = Expand(j);
            m_lastMerit = fe;
            ListLine(" --Expansion:Best Merit Function:" + Fixed(fe));
            if (fe < kConverged) {
                Progress(fe);
                return;
            }
        } else if (fr <= m_merit[m_secondWorst]) {
            ReplaceWorst(n + 1, true);
        } else {
            const float fs = SmallerExpand(j);
            m_lastMerit = fs;
            ListLine(" --SmallerExpansion:Best Merit Function:" + Fixed(fs));
            if (fs < kConverged) {
                Progress(fs);
                return;
            }
        }
    }
    throw FitError {kFitNoConvergence};
}

void FitSimplex::ReplaceWorst(int column, bool rank)
{
    for (int i = 0; i < m_n; ++i) {
        m_sum[i] += m_point[i][column] - m_point[i][m_worst];
        m_point[i][m_worst] = m_point[i][column];
    }
    m_merit[m_worst] = m_merit[column];
    if (rank)
        RankPoints();
    else
        m_fWorst = m_merit[m_worst];
}

void FitSimplex::Candidate(int column, float a, float b)
{
    for (int i = 0; i < m_n; ++i) {
        const float x = static_cast<float>(static_cast<double>(a) * static_cast<double>(m_sum[i]) -
                                           static_cast<double>(b) * static_cast<double>(m_point[i][m_worst]));
        SetCell(i, x);
        m_point[i][column] = x;
    }
}

float FitSimplex::Reflect(int j)
{
    const int n = m_n;
    m_log.Line("Operation :        REFLECTION");
    const float c = static_cast<float>(2.0 / n);
    return TrialPoint(n + 1, c, static_cast<float>(1.0 + static_cast<double>(c)), CString(Int(j)) + "/reflection",
                      "REFLECTION :");
}

float FitSimplex::TrialPoint(int column, float a, float b, const CString& name, const std::string& label)
{
    Candidate(column, a, b);
    const float f = Evaluate(name);
    Progress(f);
    m_log.Line(label + " Merit Function : " + FitLeft(FitNumber(f), 15));
    m_log.Line();
    m_merit[column] = f;
    return f;
}

float FitSimplex::Expand(int j)
{
    const int n = m_n;
    m_log.Line("Operation :        EXPANSION");
    const int steps = m_setup.maxExpansionSteps < 1 ? 1 : m_setup.maxExpansionSteps;
    for (int m = 1;; ++m) {
        m_log.Line("EXPANSION :: expansion(" + Int(m) + ")");
        const double g = m + 1;
        const float a = static_cast<float>((1.0 + g) / n);
        const float b = static_cast<float>(g + static_cast<double>(a));
        const float f = TrialPoint(n + 2, a, b, CString(Int(j)) + "/expansion" + CString(Int(m)),
                                   "EXPANSION :: expansion(" + Int(m) + "):");
        if (f < kConverged) {
            ReplaceWorst(n + 2, true);
            return m_fBest;
        }
        if (m_merit[n + 1] <= f) {
            ReplaceWorst(n + 1, true);
            return m_fBest;
        }
        for (int i = 0; i < n; ++i)
            m_point[i][n + 1] = m_point[i][n + 2];
        m_merit[n + 1] = f;
        // Each step is a whole MD run: after the set number of steps the
        // last improving point is taken.
        if (m >= steps) {
            ReplaceWorst(n + 1, true);
            return m_fBest;
        }
    }
}

float FitSimplex::SmallerExpand(int j)
{
    const int n = m_n;
    m_log.Line("Operation :        SMALLER EXPANSION");
    const float c = static_cast<float>(1.5 / n);
    const float fs = TrialPoint(n + 2, c, static_cast<float>(0.5 + static_cast<double>(c)),
                                CString(Int(j)) + "/SmallerExpansion", "SMALLER EXPANSION :");

    const float fr = m_merit[n + 1];
    const float w = m_fWorst;
    const float sw = m_fSecondWorst;
    if (fs < kConverged) {
        ReplaceWorst(n + 2, true);
    } else if (fr > w && fs > w) {
        const float fc = Contract(j);
        ListLine(" ---Contraction:Best Merit Function:" + Fixed(fc));
        return fc < kConverged ? fc : m_fBest;
    } else if (fs > w) {
        ReplaceWorst(n + 1, false);
    } else if (fs < sw) {
        ReplaceWorst(n + 2, true);
    } else if (fs == sw) {
        // the simplex stays as it is
    } else if (fr <= w && fr <= fs) {
        ReplaceWorst(n + 1, false);
    } else {
        ReplaceWorst(n + 2, false);
    }
    return m_fBest;
}

float FitSimplex::Contract(int j)
{
    const int n = m_n;
    const CString base = CString(Int(j)) + "/Contraction";
    MakeFolder(m_outFolder + "/iter" + base, kFitContractionFolder);
    m_log.Line("Operation :        CONTRACTION");
    m_secondWorst = m_worst = m_best;
    m_fBest = m_fSecondWorst = m_fWorst = m_merit[m_best];
    for (int k = 0; k <= n; ++k) {
        if (k == m_best)
            continue;
        for (int i = 0; i < n; ++i) {
            const float x = static_cast<float>(
                0.5 * (static_cast<double>(m_point[i][m_best]) + static_cast<double>(m_point[i][k])));
            m_point[i][k] = x;
            SetCell(i, x);
        }
        m_log.Line("CONTRACTION :: contraction step(" + Int(k + 1) + ")");
        CString name;
        name.Format("%s/step%d", base.GetString(), k);
        const float f = Evaluate(name);
        Progress(f);
        m_log.Line("CONTRACTION :: contraction step(" + Int(k + 1) + "): Merit Function : " +
                   FitLeft(FitNumber(f), 15));
        m_log.Line();
        if (f < kConverged)
            return f;
        m_merit[k] = f;
    }
    for (int i = 0; i < n; ++i) {
        m_sum[i] = 0.0f;
        for (int k = 0; k <= n; ++k)
            m_sum[i] += m_point[i][k];
    }
    RankPoints();
    m_log.Line(IndexedMerit("New Best Merit Function:        ", m_best, m_fBest));
    m_log.Line(IndexedMerit("New Second Worst Merit Function:", m_secondWorst, m_fSecondWorst));
    m_log.Line(IndexedMerit("New Worst Merit Function:       ", m_worst, m_fWorst));
    m_log.Line();
    return m_fBest;
}

} // namespace velt::ff

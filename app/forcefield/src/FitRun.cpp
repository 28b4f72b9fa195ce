// The run of a potential-parameter fit and the evaluation of its points.
#include "VeltForcefield/FitRun.h"

#include "VeltDB/EngineFiles.h"
#include "VeltDB/KesEnv.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltForcefield/FitError.h"
#include "VeltForcefield/PotLibFile.h"
#include "VeltForcefield/ZepDocPotentials.h"
#include "platform/File.h"
#include "platform/TextLines.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velt::doc;

namespace velt::ff {

namespace {

// Runs a potential-parameter fit on a private copy of the document and evaluates its points. Run
// sets up the copy and the cleanup, RunSteps checks all input before it creates the output folder
// and log, and FitSimplex receives this object to have points evaluated. EvaluatePoint puts the
// trial parameters and charges into the copy, saves it, runs the MD and returns the merit, in that
// order. Refusals, failures and cancellation travel as FitError codes, which Run turns into m_code
// and a false return.
const std::string kHashes(80, '#');

CString Trimmed(const char* text)
{
    CString s(text);
    s.TrimRight();
    return s;
}

// "type,atom[,…]" of a parameter-list cell: the type before the first
// comma, the atom after it up to a second comma.
void SplitPairCell(const CString& text, CString& type, CString& atom)
{
    const int first = text.Find(',');
    if (first < 0) {
        type = text;
        atom.Empty();
    } else {
        type = text.Left(first);
        const int second = text.Find(',', first + 1);
        atom = second < 0 ? text.Mid(first + 1) : text.Mid(first + 1, second - first - 1);
    }
    // Names may be padded with blanks at the end, and FitTrialValues compares the parts for
    // equality.
    type.TrimRight();
    atom.TrimRight();
}

// The resize works both ways: "O" becomes "O" with three blanks, and a longer name is cut to its
// first four characters. Null gives four blanks.
CString Padded4(const char* name)
{
    std::string s(name ? name : "");
    s.resize(4, ' ');
    return CString(s);
}

// A file name from molecule type names: a separator must not lead out of
// the point's folder.
CString SafeStem(CString stem)
{
    // "a/b" becomes "a_b", ".." becomes "_..", and an empty stem becomes "_".
    stem.Replace('/', '_');
    if (stem.IsEmpty() || stem == "." || stem == "..")
        stem = "_" + stem;
    return stem;
}

} // namespace

// A code without a case gives 0, so a new FitError code needs its own entry here to have a
// message.
UINT FitMessageId(int code)
{
    switch (code) {
    case kFitNoFolder:
        return 709;
    case kFitUntitled:
        return 710;
    case kFitParameterPage:
        return 711;
    case kFitPropertyPage:
        return 712;
    case kFitFolderExists:
        return 713;
    case kFitVariableCount:
        return 714;
    case kFitNoDiffusionType:
        return 715;
    case kFitNoTarget:
        return 716;
    case kFitDensityItem:
        return 717;
    case kFitCellItem:
        return 718;
    case kFitNegativeDiffusion:
        return 719;
    case kFitCellRange:
        return 720;
    case kFitUnrankable:
        return 721;
    case kFitPointFolder:
        return 722;
    case kFitIterationFolder:
        return 723;
    case kFitContractionFolder:
        return 724;
    case kFitRunFailed:
        return 725;
    case kFitNoConvergence:
        return 726;
    case kFitFirstSimplexMet:
        return 728;
    case kFitInvalidProperty:
        return 727;
    case kFitCancelled:
        return 730;
    default:
        return 0;
    }
}

// The comparison is on exact bytes and is case-sensitive; the escaped forms do not depend on the
// encoding this source is saved in.
bool IsUntitledInputName(const CString& name)
{
    return name == "Untitled" || name == "\x96\xb3\x91\xe8" || name == "\xe7\x84\xa1\xe9\xa1\x8c";
}

std::string FitLogTime(std::time_t when)
{
    std::tm local {};
    localtime_r(&when, &local);
    char text[128] = {};
    // A separate C locale keeps the weekday and the AM/PM mark in English whatever locale the
    // program runs in, without changing that locale. If it cannot be created, the zeroed buffer
    // yields an empty string.
    locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    if (c) {
        strftime_l(text, sizeof text, "%Y/%m/%d/(%A) %p %I:%M:%S", &local, c);
        freelocale(c);
    }
    return text;
}

// The values array is both input and output: it holds the pair's current values and receives the
// trial ones. A row for the pair itself wins wherever it stands in the list; otherwise the two
// like-pair rows are combined. When a like row is missing the array is left untouched.
FitPairSource FitTrialValues(const FitCellList& list, int paramCount, const CString& type1, const CString& atom1,
                             const CString& type2, const CString& atom2, double* values,
                             const std::vector<PairMean>* means)
{
    CString t1 = type1, a1 = atom1, t2 = type2, a2 = atom2;
    t1.TrimRight();
    a1.TrimRight();
    t2.TrimRight();
    a2.TrimRight();
    const std::vector<double> kept(values, values + paramCount);
    std::vector<double> like1, like2;
    for (int r = 0; r < list.RowCount(); ++r) {
        CString rt1, ra1, rt2, ra2;
        SplitPairCell(list.Cell(r, 0), rt1, ra1);
        SplitPairCell(list.Cell(r, 1), rt2, ra2);
        std::vector<double> row(static_cast<size_t>(paramCount));
        // Columns 0 and 1 name the two sites and parameter k stands in column 2 + 2k, so two
        // parameters are read from columns 2 and 4.
        for (int k = 0; k < paramCount; ++k)
            row[static_cast<size_t>(k)] = FitCellValue(list.Cell(r, 2 + 2 * k));
        // The row has to name the sites in the caller's order, the first site in column 0.
        const bool first = rt1 == t1 && ra1 == a1;
        const bool second = rt2 == t2 && ra2 == a2;
        if (first && second) {
            std::copy(row.begin(), row.end(), values);
            return FitPairSource::ownRow;
        }
        // A like row has the same site in both cells. The scan goes on after finding one, because
        // the pair's own row may still follow.
        if (first && rt2 == t1 && ra2 == a1)
            like1 = row;
        else if (rt1 == t2 && ra1 == a2 && second)
            like2 = row;
    }
    if (like1.empty() || like2.empty())
        return FitPairSource::missingRow;
    FitPairSource source = FitPairSource::likeRows;
    for (int k = 0; k < paramCount; ++k) {
        // Without means, or past their end, the geometric mean applies. Like values of 2 and 8
        // give 5 by the arithmetic mean and 4 by the geometric one.
        if (means && static_cast<size_t>(k) < means->size() && (*means)[static_cast<size_t>(k)] == PairMean::arithmetic) {
            values[k] = 0.5 * (like1[static_cast<size_t>(k)] + like2[static_cast<size_t>(k)]);
            continue;
        }
        const double product = like1[static_cast<size_t>(k)] * like2[static_cast<size_t>(k)];
        // The finite test also turns away a product that overflowed; a NaN already fails the first
        // comparison.
        if (product >= 0.0 && std::isfinite(product)) {
            values[k] = std::sqrt(product);
        } else {
            // Only this parameter keeps its current value. The others are still combined, though
            // the result reports the whole pair as negativeProduct.
            values[k] = kept[static_cast<size_t>(k)];
            source = FitPairSource::negativeProduct;
        }
    }
    return source;
}

FitRun::FitRun(FitSetup& setup, RunService& runs, MeritSource& merit)
    : m_setup(setup), m_runs(runs), m_merit(merit)
{
}

// The hook supplies the text of the block; without the hook the log simply lacks it.
void FitRun::LogBlock(FitLogBlock block)
{
    if (!m_setup.hooks.writeLogBlock)
        return;
    std::string text;
    m_setup.hooks.writeLogBlock(block, text);
    m_log.Text(text);
}

bool FitRun::Run()
{
    // State left by an earlier run is cleared first, since RemoveUnusedOutput judges by
    // m_pointFolder whether a point was begun.
    m_code = 0;
    m_pointFolder.Empty();
    m_targets = FitTargetBlock {};
    // Every point renames the document it saves; the user's stays his.
    CZepDoc trial;
    trial.CopyContentsFrom(*m_setup.doc);
    // The pointer refers to a local object, so each way out of this function has to reset it.
    m_trial = &trial;
    bool done = false;
    try {
        RunSteps();
        // The end time is logged only when the steps finish without an exception.
        m_log.Line("END TIME         \x81\x40\x81\x40   : " + FitLogTime(std::time(nullptr)));
        done = true;
    } catch (const FitError& e) {
        // A FitError is an expected outcome: the caller sees false and the code. Other exceptions
        // get the same cleanup below and are passed on.
        m_code = e.code;
    } catch (...) {
        m_trial = nullptr;
        m_log.Close();
        RemoveUnusedOutput();
        throw;
    }
    m_trial = nullptr;
    // The log is closed before the cleanup, which may delete its file.
    m_log.Close();
    if (!done)
        RemoveUnusedOutput();
    return done;
}

void FitRun::RemoveUnusedOutput()
{
    // The folder is removed only if this run created it and no point folder was made in it.
    if (!m_madeOutFolder || !m_pointFolder.IsEmpty())
        return;
    std::remove((m_outFolder + "/" + m_inputName + ".txt").GetString());
    // Only the log was written before the first point; anything else in
    // the folder is not this run's and keeps it.
    ::rmdir(m_outFolder.GetString());
    m_madeOutFolder = false;
}

void FitRun::RunSteps()
{
    if (m_setup.hooks.clearList)
        m_setup.hooks.clearList();
    CString work = m_setup.workFolder.IsEmpty() ? velt::db::KesEnv::GetDir(velt::db::KesEnv::DIR_PRV_DATA)
                                                : m_setup.workFolder;
    // "/data//" becomes "/data", while the root "/" stays as it is.
    while (work.GetLength() > 1 && work.Right(1) == "/")
        work = work.Left(work.GetLength() - 1);
    CZepDoc& doc = Doc();
    m_inputName = doc.GetZeputName();
    m_start = std::time(nullptr);

    // A hook that is not set counts as success; one that returns false refuses the fit before
    // anything is written.
    if (m_setup.hooks.readParameterPage && !m_setup.hooks.readParameterPage())
        throw FitError {kFitParameterPage};
    if (m_setup.hooks.readPropertyPage && !m_setup.hooks.readPropertyPage())
        throw FitError {kFitPropertyPage};
    if (IsUntitledInputName(m_inputName))
        throw FitError {kFitUntitled};
    // Everything a fit can be refused for is judged before it writes.
    const FitVariables vars = CollectVariables(m_setup);
    CollectTargets();

    m_outFolder = work + "/" + m_inputName;
    m_madeOutFolder = false;
    // The folder must be new, so the results of an earlier fit with the same input name are not
    // mixed with this one's. An existing folder has its own error code, and other causes share
    // one.
    if (::mkdir(m_outFolder.GetString(), 0777) != 0)
        throw FitError {errno == EEXIST ? kFitFolderExists : kFitNoFolder};
    // Set only after mkdir succeeded, so the cleanup cannot touch a folder that was there before.
    m_madeOutFolder = true;

    // The log lives inside the output folder and can be opened only now; a refusal up to here
    // leaves its trace in the error code alone.
    m_log.Open(m_outFolder + "/" + m_inputName + ".txt");
    WriteHeader();
    LogBlock(FitLogBlock::parameters);
    if (m_setup.chargeBox)
        LogBlock(FitLogBlock::charges);
    LogBlock(FitLogBlock::targets);

    FitSimplex simplex(m_setup, vars, m_log, *this, m_outFolder);
    // Run logs the end time as soon as this returns, so the fit's work has to be complete by then
    // or have ended in an exception.
    simplex.Preprocess();
}

void FitRun::WriteHeader()
{
    m_log.Line(kHashes);
    m_log.Line("#                     POTENTIAL PARAMETER TOOL LOG FILE                        #");
    m_log.Line(kHashes);
    m_log.Line();
    m_log.Line("START TIME            : " + FitLogTime(m_start));
    m_log.Line("INPUT FILE NAME       : " + m_inputName.str());
    m_log.Line("OUTPUT FOLDER PATH    : " + m_outFolder.str());
    m_log.Line();
    m_log.Line("CRITERIA TO GENERATE THE FIRST POINTS OF THE SIMPLEX: " + FitLeft(FitNumber(m_setup.stepPercent), 3) +
               " [%]");
    m_log.Line();
}

void FitRun::CollectTargets()
{
    const FitPropertyPage& p = m_setup.properties;
    // A target or accuracy that is no number (a "nan" typed or taken over)
    // could be met by nothing; the page holds it, and says so.
    auto number = [](bool on, std::initializer_list<double> values) {
        for (double v : values)
            if (on && !std::isfinite(v))
                throw FitError {kFitPropertyPage};
    };
    number(p.density, {p.densityTarget, p.densityPercent});
    number(p.compressibility, {p.compressibilityTarget, p.compressibilityPercent});
    number(p.dielectric, {p.dielectricTarget, p.dielectricPercent});
    number(p.diffusion, {p.diffusionTarget, p.diffusionPercent});
    number(p.viscosity, {p.viscosityTarget, p.viscosityPercent});
    number(p.cell,
           {p.lengths[0], p.lengths[1], p.lengths[2], p.angles[0], p.angles[1], p.angles[2], p.lengthPercent,
            p.anglePercent});
    CZepDoc& doc = Doc();
    FitTargetBlock& t = m_targets;
    t = FitTargetBlock {};
    // Zero counts as a fixed cell below, so the item tests also refuse if the exchange leaves the
    // variable unset.
    int ensemble = 0;
    doc.ExchangeItem(7100, &ensemble, nullptr, nullptr, TRUE);
    // In these two ensembles the cell is taken as fixed, so its density and dimensions cannot
    // respond to the parameters and are refused as targets.
    const bool fixedCell = ensemble == 0 || ensemble == 1;
    if (p.density) {
        if (fixedCell)
            throw FitError {kFitDensityItem};
        t.density = true;
        t.densityTarget = p.densityTarget;
        // Accuracies are typed in percent and kept as fractions: 2 becomes 0.02.
        t.densityAccuracy = p.densityPercent * 0.01;
        ++t.count;
    }
    if (p.compressibility) {
        t.compressibility = true;
        t.compressibilityTarget = p.compressibilityTarget;
        t.compressibilityAccuracy = p.compressibilityPercent * 0.01;
        ++t.count;
    }
    if (p.dielectric) {
        t.dielectric = true;
        t.dielectricTarget = p.dielectricTarget;
        t.dielectricAccuracy = p.dielectricPercent * 0.01;
        ++t.count;
    }
    if (p.diffusion) {
        // No index is known before a trajectory has been evaluated; the merit evaluation receives
        // this block by reference and can fill it in.
        t.diffusionTypeIndex = -1;
        if (p.diffusionType.IsEmpty())
            throw FitError {kFitNoDiffusionType};
        t.diffusionType = p.diffusionType;
        t.diffusionAccuracy = p.diffusionPercent * 0.01;
        if (p.diffusionTarget < 0.0)
            throw FitError {kFitNegativeDiffusion};
        t.diffusion = true;
        t.diffusionTarget = p.diffusionTarget;
        ++t.count;
    }
    if (p.viscosity) {
        t.viscosity = true;
        t.viscosityTarget = p.viscosityTarget;
        t.viscosityAccuracy = p.viscosityPercent * 0.01;
        ++t.count;
    }
    if (p.cell) {
        if (fixedCell)
            throw FitError {kFitCellItem};
        t.lengthAccuracy = p.lengthPercent * 0.01;
        t.angleAccuracy = p.anglePercent * 0.01;
        for (int i = 0; i < 3; ++i) {
            // Zero is allowed for lengths and angles, and 180 for angles; values outside these
            // limits refuse the fit.
            if (p.lengths[i] < 0.0 || p.angles[i] < 0.0 || p.angles[i] > 180.0)
                throw FitError {kFitCellRange};
            t.lengths[i] = p.lengths[i];
            t.angles[i] = p.angles[i];
        }
        // The item is switched on only after all three axes have passed.
        t.cell = true;
        ++t.count;
    }
    if (t.count == 0)
        throw FitError {kFitNoTarget};
}

float FitRun::EvaluatePoint(const CString& pointName)
{
    const FitHooks& hooks = m_setup.hooks;
    // Pending events are handled first, so a cancel already clicked is seen by the test that
    // follows.
    if (hooks.pumpEvents)
        hooks.pumpEvents();
    if (hooks.cancelRequested && hooks.cancelRequested())
        throw FitError {kFitCancelled};

    CZepDoc& doc = Doc();
    const CString folder = m_outFolder + "/iter" + pointName;
    // Unlike the output folder, a point folder that already exists is accepted and used again.
    if (::mkdir(folder.GetString(), 0777) != 0 && errno != EEXIST)
        throw FitError {kFitPointFolder};
    // From here on RemoveUnusedOutput keeps the output, because a point has left something in it.
    m_pointFolder = folder;
    if (hooks.pointFolder)
        hooks.pointFolder(folder);
    m_log.Line("***                OUTPUT FILE FOLDER PATH                ***");
    m_log.Line(folder.str());
    m_log.Line();

    // Besides writing the files, this stores the trial values in the document's own terms. Both it
    // and ApplyCharges must therefore come before the save, or the MD would run with the previous
    // point's values.
    WriteParameterFiles();
    ApplyCharges();
    // The run converts the file on disk: a save that failed must not run
    // the previous point's input again.
    const CString input = folder + "/" + m_inputName + velt::db::KesEnv::GetTail(velt::db::KesEnv::TAIL_ZEP);
    if (!doc.DoSave(input.GetString(), TRUE))
        PointFailed("The input of the point cannot be saved as " + input.str() + ".");
    if (!m_runs.RunMd(doc))
        PointFailed("The MD run of the point was refused or failed." + EngineWords(doc));
    // Only a run that ended normally has a trajectory worth evaluating.
    if (!CZepDoc::RunEndedNormally(doc.GetZeputFolder(), doc.GetZeputName()))
        PointFailed("The MD run of the point did not end normally." + EngineWords(doc));
    if (hooks.pumpEvents)
        hooks.pumpEvents();
    // The targets are handed over as a modifiable block that stays with the run from point to
    // point.
    return m_merit.EvaluateMerit(doc, m_targets, m_log);
}

// This function always leaves by an exception, and EvaluatePoint relies on that: it has no return
// after the calls. The reason is logged first so that it is kept for a cancelled fit too.
void FitRun::PointFailed(const std::string& why)
{
    m_log.Line(why);
    // A cancel asked for while the point was saved or run is the user's
    // word, whatever became of the run meanwhile.
    if (m_setup.hooks.cancelRequested && m_setup.hooks.cancelRequested()) {
        m_log.Line("The fit was cancelled during the point.");
        throw FitError {kFitCancelled};
    }
    throw FitError {kFitRunFailed};
}

std::string FitRun::EngineWords(const CZepDoc& doc)
{
    // The error file says why a run failed; the status file how it ended.
    for (const char* tail : {velt::db::EngineFiles::kErrorTail, velt::db::EngineFiles::kStatusTail}) {
        // A file that cannot be read, or holds nothing but blank lines, gives way to the next one;
        // if neither helps, the result is empty.
        const CString path = doc.GetZeputFolder() + "/" + doc.GetZeputName() + tail;
        std::string text;
        if (!platform::ReadWholeFile(platform::ToNativePath(path.str()), text, velt::db::EngineFiles::kReportLimit))
            continue;
        const std::vector<std::string_view> lines = platform::SplitLines(text);
        // Read from the end, so the last line with visible text is quoted. The leading blank in
        // the result lets it be appended directly to a sentence.
        for (auto line = lines.rbegin(); line != lines.rend(); ++line)
            if (line->find_first_not_of(" \t\r") != std::string_view::npos)
                return " The engine: " + std::string(*line);
    }
    return {};
}

// The charge list runs opposite to the document's atoms, so its rows are taken from the last to
// the first. With types of 3 and 2 atoms and five rows, the first atom of the first type takes row
// 4 and the last atom of the second takes row 0. An empty list changes nothing, and atoms left
// over when the rows run out keep their charges.
void FitRun::ApplyCharges()
{
    const FitCellList& list = m_setup.charges;
    int row = list.RowCount() - 1;
    if (row < 0)
        return;
    for (MolTypeRec* type = Doc().m_molTypes.head; type && row >= 0; type = type->next) {
        // The type's atom count limits the walk even if its atom list is longer.
        int left = type->atoms;
        for (MolTypeAtom* a = type->atomList.head; a && left > 0 && row >= 0; a = a->next, --left, --row)
            a->charge = FitCellValue(list.Cell(row, 2));
    }
}

void FitRun::WriteParameterFiles()
{
    CZepDoc& doc = Doc();
    // The inverse of the column layout: a last column of 5 gives (5 - 1) / 2 = 2 parameters.
    const int pairCount = (m_setup.lastColumn - 1) / 2;
    for (int j = 0; j < doc.m_interCount; ++j) {
        MolTypeRec* type1 = nullptr;
        MolTypeRec* type2 = nullptr;
        GetInterMolTypes(doc, j, type1, type2);
        const CString name1 = type1 ? CString(type1->name) : CString();
        const CString name2 = type2 ? CString(type2->name) : CString();
        // A like row is named after its type, as in "Water.ppf", an unlike one after both, as in
        // "Water_Methanol.ppf".
        const CString stem = type1 == type2 ? name1 : name1 + "_" + name2;
        const CString path = m_pointFolder + "/" + SafeStem(stem) + ".ppf";

        PotLibFile file;
        // The potential table holds the intramolecular rows first, hence the offset.
        const PotTableEntry* entry = GetPotEntry(doc, doc.m_intraCount + j);
        // A row combined from its types' own rows keeps its rule.
        const int ruleIndex = IsCombinedRow(entry) ? CombiningRuleOfRow(entry->libName) : -1;
        const CombiningRule* rule = ruleIndex >= 0 ? &CombiningRules()[static_cast<size_t>(ruleIndex)] : nullptr;
        for (const PotEntryTerm* use = entry ? entry->terms.head : nullptr; use; use = use->next) {
            // The same test for a function in use as in PairFunctions of the combined rows.
            if (!use->switch2 || use->switch1 != 0)
                continue;
            for (PotAssignLib* lib = doc.m_tree2.head; lib; lib = lib->next) {
                if (lib->id != entry->libIndex)
                    continue;
                for (PotAssignFunc* func = lib->funcs.head; func; func = func->next) {
                    if (func->kind != use->id)
                        continue;
                    file.funcType = func->kind;
                    file.atomCount = func->atomCount;
                    file.bondCount = 0;
                    file.paramCount = func->paramCount;
                    file.recordCount = 0;
                    file.headerExtra = 100;
                    CString title(func->formula);
                    // A line end at the end of the formula becomes a blank, so the title stays on
                    // one line.
                    if (!title.IsEmpty() && (title.Right(1) == "\n" || title.Right(1) == "\r"))
                        title.SetAt(title.GetLength() - 1, ' ');
                    file.title = title;
                    for (int k = 0; k < func->paramCount && func->paramNames; ++k)
                        file.paramNames.push_back(CString(func->paramNames[k].text));
                    for (PotAssignGroup* group = func->groups.head; group; group = group->next) {
                        // A function can hold groups of several rows; only the one with this row's
                        // index belongs in the file.
                        if (group->id != entry->index)
                            continue;
                        for (PotAssignTerm* term = group->terms.head; term; term = term->next) {
                            // The atom is looked up only if the function has that many atoms and
                            // the term has an atom array; otherwise the name is written as four
                            // blanks.
                            const MolTypeAtom* a1 = func->atomCount >= 1 && term->atoms
                                                        ? GetKindAtom(doc, term->atoms[0])
                                                        : nullptr;
                            const MolTypeAtom* a2 = func->atomCount >= 2 && term->atoms
                                                        ? GetKindAtom(doc, term->atoms[1])
                                                        : nullptr;
                            PotLibRecord record;
                            record.atomNames = {Padded4(a1 ? a1->name : ""), Padded4(a2 ? a2->name : "")};
                            // A term without parameters of its own still gets a record, with names
                            // but no values.
                            if (term->ownParams == 1 && term->params) {
                                // The smaller count keeps the reading within the list's columns
                                // and the writing within the term's array.
                                const int count = std::min(pairCount, func->paramCount);
                                // The trial values go straight into the term's array. The rule's
                                // means are passed only for the function type they are meant for;
                                // other functions fall back to geometric means.
                                const FitPairSource how =
                                    FitTrialValues(m_setup.parameters, count, name1, Trimmed(a1 ? a1->name : ""),
                                                   name2, Trimmed(a2 ? a2->name : ""), term->params,
                                                   rule && rule->funcType == func->kind ? &rule->means : nullptr);
                                // Values from the pair's own row need no remark; combined or kept
                                // ones are logged, because the list does not show them for this
                                // pair.
                                if (how != FitPairSource::ownRow) {
                                    const std::string combined = rule && rule->funcType == func->kind
                                        ? std::string("the like pairs by ") + rule->how
                                        : "geometric mean of the like pairs";
                                    const std::string said = how == FitPairSource::likeRows ? combined
                                        : how == FitPairSource::negativeProduct
                                        ? combined + "; values of a negative product kept"
                                        : "current values kept: a like-pair row is missing";
                                    m_log.Line("Pair " + name1.str() + "," + Trimmed(a1 ? a1->name : "").str() + " - " +
                                               name2.str() + "," + Trimmed(a2 ? a2->name : "").str() + ": " + said);
                                }
                                // All the function's parameters are written, including those
                                // beyond the list's columns, which keep their current values.
                                record.params.assign(term->params, term->params + func->paramCount);
                            }
                            file.records.push_back(std::move(record));
                            ++file.recordCount;
                        }
                    }
                }
            }
        }
        file.Write(path.GetString());
    }
}

} // namespace velt::ff

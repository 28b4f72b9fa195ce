#pragma once
// What the four pages of the parameter-fitting tool hold and check, without
// a window: the parameter list of the intermolecular pair terms with their
// O/F flags, the charge list, the property targets with their accuracies,
// the cell rules of the in-place editors, the log blocks the pages write,
// and the plain data a fit is started with.
#include "platform/Types.h"

#include <iosfwd>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::doc {
class CZepDoc;
}

namespace velt::ff {

// Messages of the tool's tab change and of the charge page's editor.
inline constexpr UINT kMsgOptChargeNotReal = 703, kMsgOptChargeNotFlag = 704;
inline constexpr UINT kMsgOptNotReal = 705, kMsgOptNotFlag = 706;
inline constexpr UINT kMsgOptParamData = 707, kMsgOptPropertyData = 708;
inline constexpr UINT kMsgOptFinished = 729;

// The parameter page's own texts.
extern const char* const kOptTextWrongFormat; // not a bulk two-body input
extern const char* const kOptTextBadPotential; // potential missing or mixed
extern const char* const kOptTextEnterOF;
extern const char* const kOptTextNotReal;
// The text shown for one of the four above: English, or the Japanese text
// itself for a user whose language is Japanese.
const char* OptPageMessage(const char* text);

// ---- cells of the in-place editors ---------------------------------------
enum class OptCellVerdict { Empty, Accepted, NotFlag, NotReal };

// A number the whole text spells (C locale, leading blanks allowed). A
// value too small for a double reads as 0 and is taken; one too large, or
// infinity or NaN, is not a number the fit can use.
bool IsOptRealText(const char* text);
OptCellVerdict CheckOptCell(const char* text, bool flagColumn);
// Parameter list: value columns 2, 4, 6 …, flag columns 3, 5, 7 ….
inline bool IsParamFlagColumn(int column) { return column >= 3 && column % 2 == 1; }
inline bool IsParamValueColumn(int column) { return column >= 2 && column % 2 == 0; }
// Charge list: column 2 the charge, column 3 the flag.
inline constexpr int kChargeValueColumn = 2, kChargeFlagColumn = 3;
inline bool IsOptimiseFlag(const std::string& flag) { return flag == "O" || flag == "o"; }

// A list as the pages show it: header texts and rows of cell texts, top
// row first.
struct OptCellTable {
    std::vector<std::string> headers;
    std::vector<int> widths;
    std::vector<std::vector<std::string>> rows;
};

// ---- parameter page ------------------------------------------------------
// The stored formats the tool works on: bulk inputs of version 2 and the
// current one.
bool IsOptDocumentFormat(const velt::doc::CZepDoc& doc);
// "Atom1", "Atom2", then per parameter of the first intermolecular function
// its name (width 120) and an empty flag header (width 30).
OptCellTable OptParamColumns(const velt::doc::CZepDoc& doc);
// Fills the rows (like pairs only, or all pairs) into table, each new row
// on top. false when the assignment cannot be listed; rows found before
// stay.
bool FillOptParamRows(const velt::doc::CZepDoc& doc, bool likeOnly, OptCellTable& table);
// The index of the last column (1 with no parameter columns).
inline int OptLastColumn(const OptCellTable& table) { return static_cast<int>(table.headers.size()) - 1; }
void WriteParamLogBlock(std::ostream& out, const OptCellTable& table);

// ---- charge page ---------------------------------------------------------
// "Molecule", "Atom", "Charge", " ", one row per atom, the document's first
// atom at the bottom; charges "%f", flags "F".
OptCellTable OptChargeColumns();
void FillOptChargeRows(const velt::doc::CZepDoc& doc, OptCellTable& table);
void WriteChargeLogBlock(std::ostream& out, const OptCellTable& table);

// ---- property-target page ------------------------------------------------
struct OptTargets {
    enum Accuracy { kAccDensity, kAccCompress, kAccDielectric, kAccViscosity, kAccDiffusion, kAccCellLength,
                    kAccCellAngle, kAccCount };
    int useDensity = 0, useCompress = 0, useDielectric = 0, useViscosity = 0, useDiffusion = 0, useCell = 0;
    double density = 0.0, compress = 0.0, dielectric = 0.0, viscosity = 0.0, diffusion = 0.0;
    double cell[6] = {}; // a, b, c (Å), alpha, beta, gamma (degrees)
    double accuracy[kAccCount] = {5.0, 5.0, 5.0, 5.0, 5.0, 5.0, 5.0}; // percent
    int diffusionType = -1; // position in the molecule-type box
    std::string diffusionTypeName;
};

// One step of the page's data exchange: a value with its edit, then its
// range check when it has one. The order is the page's.
struct OptTargetField {
    UINT id;
    double OptTargets::*scalar; // null: the array element below
    int cellIndex; // >= 0: OptTargets::cell[cellIndex]
    int accuracyIndex; // >= 0: OptTargets::accuracy[accuracyIndex]
    bool exchange; // false: only the range check of a value exchanged before
    bool checked;
    double min, max;
};
const std::vector<OptTargetField>& OptTargetFields();
double& OptTargetValue(OptTargets& t, const OptTargetField& f);
// The edit of the first value outside its range, in exchange order; 0 when
// every value is in range.
UINT FirstOptTargetOutOfRange(const OptTargets& t);

// The last valid result of the physical-properties dialog, as the property
// page reads it.
struct OptPropertiesResult {
    bool computed = false;
    std::string simPath;
    double cell[6] = {};
    double density = 0.0, compressibility = 0.0, dielectric = 0.0, viscosity = 0.0;
    std::vector<double> kindCoefficients;
};
// The trajectory a run of the document writes: folder, name and ".sim".
std::string OptDocumentSimPath(const velt::doc::CZepDoc& doc);
struct OptEditText {
    UINT id;
    std::string text;
};
// The edit texts ("%f") a result gives when it was made for simPath (same
// path, character for character), and its per-type self-diffusion values;
// nothing when it was not.
bool OptPresetFromProperties(const OptPropertiesResult& result, const std::string& simPath,
                             std::vector<OptEditText>& edits, std::vector<double>& kindValues);
void WriteTargetLogBlock(std::ostream& out, const OptTargets& t);

// ---- what a fit starts with ----------------------------------------------
struct FitPagesData {
    OptCellTable parameters; // the parameter list as shown
    int lastColumn = 1;
    double stepPercent = 10.0;
    double stepFraction = 0.1; // step percentage × 0.01
    bool chargesIncluded = false; // charge box ticked
    OptCellTable charges; // the charge list as shown
    OptTargets targets; // with the accuracies in percent
    struct Variable {
        bool charge; // a charge row, or a parameter cell
        int row;
        int column; // the value column
    };
    // Flagged values, parameter cells first (row by row, left to right),
    // then the flagged charges of a ticked charge list.
    std::vector<Variable> variables;
};
FitPagesData MakeFitPagesData(const OptCellTable& parameters, double stepPercent, bool chargesIncluded,
                              const OptCellTable& charges, const OptTargets& targets);

} // namespace velt::ff

#pragma GCC visibility pop

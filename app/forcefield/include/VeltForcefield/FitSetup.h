#pragma once
// Everything a fit of potential parameters takes from the optimisation
// tool's pages, and the hooks through which the fit reports back to them.
// The cell lists are the only copy of the trial values: the simplex writes
// each new value into its cell as text and the evaluation reads it back.
#include "platform/CString.h"

#include <functional>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::doc {
class CZepDoc;
}

namespace velt::ff {

// Rows of cell texts as a list control shows them. A cell past the end of
// its row reads as empty.
struct FitCellList {
    std::vector<std::vector<CString>> rows;

    int RowCount() const { return static_cast<int>(rows.size()); }
    CString Cell(int row, int column) const;
    void SetCell(int row, int column, const CString& text);
};

// The property page's switches, targets and accuracies (percent), as the
// page holds them.
struct FitPropertyPage {
    bool density = false;
    double densityTarget = 0.0, densityPercent = 0.0; // g/cm3
    bool compressibility = false;
    double compressibilityTarget = 0.0, compressibilityPercent = 0.0; // 1/GPa
    bool dielectric = false;
    double dielectricTarget = 0.0, dielectricPercent = 0.0;
    bool diffusion = false;
    double diffusionTarget = 0.0, diffusionPercent = 0.0; // 1e-5 cm2/s
    CString diffusionType; // chosen molecule type; empty when none is chosen
    bool viscosity = false;
    double viscosityTarget = 0.0, viscosityPercent = 0.0; // cP
    bool cell = false;
    double lengths[3] = {}; // a, b, c (A)
    double angles[3] = {}; // alpha, beta, gamma (degree)
    double lengthPercent = 0.0, anglePercent = 0.0;
};

// The switched-on targets of one fit, accuracies as fractions.
struct FitTargetBlock {
    int count = 0;
    bool density = false;
    double densityTarget = 0.0, densityAccuracy = 0.0;
    bool compressibility = false;
    double compressibilityTarget = 0.0, compressibilityAccuracy = 0.0;
    bool dielectric = false;
    double dielectricTarget = 0.0, dielectricAccuracy = 0.0;
    bool diffusion = false;
    double diffusionTarget = 0.0, diffusionAccuracy = 0.0;
    CString diffusionType;
    int diffusionTypeIndex = -1; // found by name when the merit is computed
    bool viscosity = false;
    double viscosityTarget = 0.0, viscosityAccuracy = 0.0;
    bool cell = false;
    double lengths[3] = {}, angles[3] = {};
    double lengthAccuracy = 0.0, angleAccuracy = 0.0;
};

enum class FitLogBlock {
    parameters, // "CURRENT POTENTIAL PARAMETER LIST"
    charges, // "CURRENT ATOMIC CHARGE LIST"
    targets, // "TARGET PHYSICAL PROPERTY AND ACCURACY"
};

// What the fit tells the tool while it runs, and how the tool can stop it.
// Every hook may be left empty.
struct FitHooks {
    // The control page's message list.
    std::function<void()> clearList;
    std::function<void(const CString& line)> addListLine;
    // Stage word with counter, and the merit the control page shows.
    std::function<void(const CString& stage, const CString& counter, float merit)> progress;
    // The folder of the point being evaluated (the control page's folder).
    std::function<void(const CString& folder)> pointFolder;
    // The fit has started its first simplex: show the control page.
    std::function<void()> showControlPage;
    // Trial values were written into the cells.
    std::function<void()> cellsChanged;
    // Called before every point and while waiting: lets windows paint.
    std::function<void()> pumpEvents;
    // True when the user asked to stop; checked before every point.
    std::function<bool()> cancelRequested;
    // The pages' data exchange at the run start; false fails the run (codes
    // 3 and 4). Left empty, the data count as read.
    std::function<bool()> readParameterPage;
    std::function<bool()> readPropertyPage;
    // The pages' log blocks, appended to text (each line ending in "\n").
    std::function<void(FitLogBlock block, std::string& text)> writeLogBlock;
};

struct FitSetup {
    velt::doc::CZepDoc* doc = nullptr;
    // Output folders go below this folder (the private data folder).
    CString workFolder;

    // Parameter page: columns 0 and 1 "type,atom", then per parameter a
    // value column (2, 4, …) and a flag column (3, 5, …).
    FitCellList parameters;
    int lastColumn = 1; // index of the last column
    double stepPercent = 10.0; // first simplex step

    // Charge page: type, atom, charge (column 2) and flag (column 3), the
    // atoms in reverse document order; empty unless the box is ticked.
    bool chargeBox = false;
    FitCellList charges;

    FitPropertyPage properties;

    // Expansion steps tried per iteration before the last improving point
    // is taken.
    int maxExpansionSteps = 3;

    FitHooks hooks;
};

} // namespace velt::ff

#pragma GCC visibility pop

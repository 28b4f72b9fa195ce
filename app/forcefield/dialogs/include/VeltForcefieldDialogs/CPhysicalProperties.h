#pragma once
// The physical properties of the open document's own trajectory: density,
// isothermal compressibility, static dielectric constant, shear viscosity,
// the self-diffusion coefficient of each molecule kind and the mean cell,
// each with its statistical error. Which stored steps are evaluated is
// chosen here, never by editing the input. The last result that passed
// the result check stays, with the trajectory path it came from, for the
// fitting tool's property page.
#include "VeltForcefield/PropertyEvaluation.h"
#include "platform/ui/Dialog.h"

#include <functional>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::doc {
class CZepDoc;
}

namespace velt::ffdlg {

class CPhysicalProperties : public CDialog {
public:
    enum { IDD = 293 };
    enum : UINT {
        IDC_DENSITY = 1310,
        IDC_COMPRESSIBILITY = 1312,
        IDC_DIELECTRIC = 1313,
        IDC_VISCOSITY = 1314,
        IDC_SELF_DIFFUSION = 1315,
        IDC_CELL_A = 1316, // 1316 to 1321: a, b, c, alpha, beta, gamma
        IDC_KINDS = 1368,
        IDC_COMPUTE = 1375,
        IDC_NOTES = 1376, // the steps read, each value with its error and halves, why a value is not given
        IDC_FROM = 1377, // the stored steps evaluated: from this step
        IDC_TO = 1378, // to this one
        IDC_WHOLE_RUN = 1379, // a joined trajectory: from the start of the runs it joins
        IDC_ERROR_OFFSET = 70, // each value's error box: its id plus this
    };
    // The trajectory cannot be opened or read; it is not of the current
    // bulk layout; the result cannot be used; it reads, but cannot be
    // evaluated as asked (the steps chosen, the input's conditions or types).
    static constexpr UINT kMsgCannotRead = 700, kMsgWrongLayout = 701, kMsgUnusable = 702, kMsgCannotEvaluate = 8204;
    // A value's box when the run cannot give it, or gives one that means
    // nothing; the notes say why.
    static constexpr UINT kStrNotAvailable = ff::kStrNotAvailable, kStrNotInEquilibrium = ff::kStrNotInEquilibrium,
                          kStrNotTrusted = ff::kStrNotTrusted;
    // Why a trajectory of another layout cannot be evaluated (message 701).
    static constexpr UINT kStrSupplyRun = 2708, kStrOtherLayout = 2709;

    // document: the main view's document at the moment of asking.
    explicit CPhysicalProperties(std::function<velt::doc::CZepDoc*()> document, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id, UINT code) override;

    void OnCompute();
    void OnKindSelChange();
    // Whether the result in the members fails the result check.
    int ResultsInvalid() const;

    // Read by the fitting tool's property page.
    int m_bComputed = 0;
    CString m_strSimPath;
    double m_dCell[6] = {};
    double m_dDensity = 0.0;
    double m_dCompressibility = 0.0;
    double m_dDielectric = 0.0;
    double m_dViscosity = 0.0;
    int m_nKinds = 0;
    std::vector<double> m_pKindCoefficients; // 10⁻⁵ cm²/s, one per kind
    CString m_strMessage; // the text of the last message shown

private:
    // Which stored steps the document's trajectory holds, into the From
    // and To boxes; nothing when it cannot be read.
    void ShowStoredSteps();
    void OnWholeRun();
    // The value (or why none is given) and its error; the value kept, or 0.
    double ShowEstimate(UINT id, const ff::Estimate& e);
    void Message(UINT id, const std::string& detail = {}, const std::string& reason = {});

    std::function<velt::doc::CZepDoc*()> m_document;
    ff::ComputedProperties m_result; // the last computation, for the notes
    ff::StoredSteps m_stored; // the document's trajectory, when the dialog opened
    bool m_haveStored = false;
};

} // namespace velt::ffdlg

#pragma GCC visibility pop

#pragma once
// The MD condition wizard: summary, time, output, ensemble, temperature,
// pressure and others. It works on its own copies of the conditions; only
// Execute, when the user finishes, writes the document.
#include "VeltConditions/NaviCondPages.h"
#include "VeltWD/SuperWizDlg.h"

#pragma GCC visibility push(default)

namespace velt::doc {
class CZepDoc;
}

namespace velt::cond {

class CNaviCondDlg : public velt::wd::CSuperWizDlg {
public:
    enum Step { kSummary = 0, kTime, kOutput, kEnsemble, kTemperature, kPressure, kOthers };
    static constexpr UINT kTitle = 6000;

    explicit CNaviCondDlg(velt::doc::CZepDoc* doc, CWnd* parent = nullptr);

    int Preset() override;
    int Execute() override;
    int KillActive(int step) override;
    int SetActive(int step) override;

    // Fields from the summary page's items and back.
    void PullFields();
    void PushFields();

    velt::doc::CZepDoc* GetDocument() const { return m_doc; }

    // --- the wizard's copies ---
    int m_nTotalSteps = 0;
    double m_dTimeStep = 0.0;
    int m_nFirstOutput = 0;
    int m_nInterval = 0;
    int m_nEnsemble = -1;
    NaviStageFields m_temp;
    NaviStageFields m_press;
    int m_nShape = -1;
    int m_bExtraOutput = 0;
    int m_nContinuation = 0;

    CNaviCondTopPg m_top;
    CNaviCondTimePg m_time;
    CNaviCondOutputPg m_output;
    CNaviCondEnsemblePg m_ensemble;
    CNaviCondTempPg m_tempPage;
    CNaviCondTempPg m_pressPage;
    CNaviCondOthersPg m_others;

private:
    velt::doc::CZepDoc* m_doc;
    // The fields as Preset read them, to tell a page left alone.
    NaviStageFields m_tempRead, m_pressRead;
    int m_nTotalRead = 0;
};

} // namespace velt::cond

#pragma GCC visibility pop

#pragma once
// The potential assignment sheet: intramolecular, intermolecular and charge
// pages, the constraint options, the intermolecular cut-off and the
// potential options. The entry and charge pages change the document at
// once; the cut-off and the two option pages are written on Apply or OK.
// CNaviPotDlg offers the first three pages as the navigator's wizard.
#include "VeltForcefieldDialogs/CAssignPotChargePg.h"
#include "VeltForcefieldDialogs/CAssignPotEntryPg.h"
#include "VeltWD/SuperWizDlg.h"
#include "platform/ui/PropertySheet.h"

#pragma GCC visibility push(default)

namespace velt::cond {
class CMdOptionShakePg;
class CMdOptionPotentialPg;
} // namespace velt::cond

namespace velt::ffdlg {

class CAssignPotCommonPg : public CPropertyPage {
public:
    enum { IDD = 145 };
    enum : UINT { IDC_CUTOFF = 1241 };

    explicit CAssignPotCommonPg(const PotPageContext& context);
    void LoadFromDocument();
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnKillActive() override;
    BOOL OnApply() override;
    BOOL OnCommand(UINT id, UINT code) override;

    BOOL m_bModified = FALSE;
    double m_dCutoff = 10.0;

private:
    PotPageContext m_context;
    bool m_loading = false;
};

class CAssignPotDlg : public CPropertySheet {
public:
    static constexpr UINT kStrCaption = 6200;
    enum : UINT { ID_HELP = 57670 };

    CAssignPotDlg(const PotPageContext& context, UINT captionId = kStrCaption, CWnd* parent = nullptr,
                  UINT firstPage = 0);
    ~CAssignPotDlg() override;
    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id, UINT code) override;
    void LoadPages();
    // The help page of the page shown (context 0x20000 + its template id).
    void OnHelp();

    CAssignPotIntraPg* m_pIntraPg;
    CAssignPotInterPg* m_pInterPg;
    CAssignPotChargePg* m_pChargePg;
    velt::cond::CMdOptionShakePg* m_pShakePg;
    CAssignPotCommonPg* m_pCommonPg;
    velt::cond::CMdOptionPotentialPg* m_pPotentialPg;

private:
    PotPageContext m_context;
};

class CNaviPotDlg : public velt::wd::CSuperWizDlg {
public:
    explicit CNaviPotDlg(const PotPageContext& context);
    ~CNaviPotDlg() override;

    CNaviPotIntraPg* m_pIntraPg;
    CNaviPotInterPg* m_pInterPg;
    CNaviPotChargePg* m_pChargePg;
};

} // namespace velt::ffdlg

#pragma GCC visibility pop

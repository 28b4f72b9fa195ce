#include "VeltForcefieldDialogs/CAssignPotDlg.h"

#include "VeltConditions/CMdOptionPotentialPg.h"
#include "VeltConditions/CMdOptionShakePg.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltWD/ChkEdit.h"
#include "platform/Resources.h"
#include "platform/ui/Application.h"

namespace velt::ffdlg {

namespace {

using platform::ui::Ctl;

const bool registeredAssignPotDlg = platform::ui::RegisterDialogTemplate(
    "VeltForcefieldDialogs",
    {CAssignPotCommonPg::IDD,
     "Cut-off",
     true,
     {{{0, Ctl::Static, "Intermolecular cut-off (Angstrom):"}, {CAssignPotCommonPg::IDC_CUTOFF, Ctl::Edit}},
      {{0, Ctl::Stretch}}}});

constexpr UINT kStrStepIntra = 6201, kStrStepInter = 6202, kStrStepCharge = 6203;
constexpr UINT kStrDescIntra = 6211, kStrDescInter = 6212, kStrDescCharge = 6213;

void SetStep(velt::wd::CSuperPropDlg& page, int n, UINT title, UINT desc)
{
    const CString t = platform::LoadResourceString(title);
    page.SetPage(n, t, t, platform::LoadResourceString(desc));
}

} // namespace

CAssignPotCommonPg::CAssignPotCommonPg(const PotPageContext& context) : CPropertyPage(IDD), m_context(context)
{
}

void CAssignPotCommonPg::LoadFromDocument()
{
    if (m_context.doc)
        m_dCutoff = m_context.doc->m_interCutoff;
}

void CAssignPotCommonPg::DoDataExchange(CDataExchange* dx)
{
    CPropertyPage::DoDataExchange(dx);
    m_loading = !dx->m_bSaveAndValidate;
    DDX_Rounded(dx, IDC_CUTOFF, m_dCutoff);
    m_loading = false;
}

BOOL CAssignPotCommonPg::OnCommand(UINT id, UINT code)
{
    if (id == IDC_CUTOFF && code == EN_CHANGE) {
        if (!m_loading) {
            m_bModified = TRUE;
            SetModified(TRUE);
        }
        return TRUE;
    }
    return CPropertyPage::OnCommand(id, code);
}

BOOL CAssignPotCommonPg::OnKillActive()
{
    velt::wd::CChkEdit check(GetDlgItemAs<CEdit>(IDC_CUTOFF));
    if (!(check > 0.0))
        return FALSE;
    return CPropertyPage::OnKillActive();
}

BOOL CAssignPotCommonPg::OnApply()
{
    if (m_bModified && m_context.doc) {
        m_context.doc->SetInterCutoff(m_dCutoff);
        m_bModified = FALSE;
        if (m_context.redraw)
            m_context.redraw();
    }
    return TRUE;
}

CAssignPotDlg::CAssignPotDlg(const PotPageContext& context, UINT captionId, CWnd* parent, UINT firstPage)
    : CPropertySheet(platform::LoadResourceString(captionId), parent, firstPage), m_context(context)
{
    m_pIntraPg = new CAssignPotIntraPg(context);
    m_pInterPg = new CAssignPotInterPg(context);
    m_pChargePg = new CAssignPotChargePg(context);
    m_pShakePg = new velt::cond::CMdOptionShakePg(context.doc);
    m_pCommonPg = new CAssignPotCommonPg(context);
    m_pPotentialPg = new velt::cond::CMdOptionPotentialPg(context.doc);
    AddPage(m_pIntraPg);
    AddPage(m_pInterPg);
    AddPage(m_pChargePg);
    AddPage(m_pShakePg);
    AddPage(m_pCommonPg);
    AddPage(m_pPotentialPg);
}

CAssignPotDlg::~CAssignPotDlg()
{
    delete m_pIntraPg;
    delete m_pInterPg;
    delete m_pChargePg;
    delete m_pShakePg;
    delete m_pCommonPg;
    delete m_pPotentialPg;
}

INT_PTR CAssignPotDlg::DoModal()
{
    SetStartPage(m_context.doc && m_context.doc->m_intraCount > 0 ? 0 : 1);
    return CPropertySheet::DoModal();
}

BOOL CAssignPotDlg::OnInitDialog()
{
    LoadPages();
    const BOOL result = CPropertySheet::OnInitDialog();
    AddSheetButton(ID_HELP, "&Help", false);
    return result;
}

BOOL CAssignPotDlg::OnCommand(UINT id, UINT code)
{
    if (id == ID_HELP && code == BN_CLICKED) {
        OnHelp();
        return TRUE;
    }
    return CPropertySheet::OnCommand(id, code);
}

void CAssignPotDlg::OnHelp()
{
    if (CPropertyPage* page = GetActivePage())
        page->WinHelp(0x20000 + page->GetTemplateId(), HELP_CONTEXT);
}

void CAssignPotDlg::LoadPages()
{
    m_pShakePg->LoadFromDocument();
    m_pCommonPg->LoadFromDocument();
    m_pCommonPg->m_bModified = FALSE;
    m_pPotentialPg->LoadFromDocument();
}

CNaviPotDlg::CNaviPotDlg(const PotPageContext& context) : CSuperWizDlg(nullptr)
{
    m_strTitle = platform::LoadResourceString(CAssignPotDlg::kStrCaption);
    m_pIntraPg = new CNaviPotIntraPg(context);
    m_pInterPg = new CNaviPotInterPg(context);
    m_pChargePg = new CNaviPotChargePg(context);
    SetStep(*m_pIntraPg, 1, kStrStepIntra, kStrDescIntra);
    SetStep(*m_pInterPg, 2, kStrStepInter, kStrDescInter);
    SetStep(*m_pChargePg, 3, kStrStepCharge, kStrDescCharge);
    InsertPage(0, m_pIntraPg, CNaviPotIntraPg::IDD);
    InsertPage(1, m_pInterPg, CNaviPotInterPg::IDD);
    InsertPage(2, m_pChargePg, CNaviPotChargePg::IDD);
}

CNaviPotDlg::~CNaviPotDlg()
{
    delete m_pIntraPg;
    delete m_pInterPg;
    delete m_pChargePg;
}

} // namespace velt::ffdlg

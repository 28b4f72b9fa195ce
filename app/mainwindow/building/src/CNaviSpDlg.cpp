/*
 * Turns a molecule or a single element into a KesDbMolecule that carries a temperature, two
 * integers and three angles. The wizard's first page picks the component and the second takes the
 * settings; SetActive tells the second page which caption fits the component. CheckSpSettingEdits
 * judges the edits when the second page is saved. Execute then builds the molecule from both
 * pages, and TakeResult hands it to the caller.
 */
#include "VeltBuildingDialogs/CNaviSpDlg.h"

#include "VeltBuilding/MolGenerator.h"
#include "VeltDB/KesDbAtomV.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltWD/ChkEdit.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "platform/ui/DataValidation.h"
#include "platform/ui/DialogTemplate.h"

namespace velt::builddlg {

namespace {

using platform::ui::Ctl;

const bool registeredNaviSpDlg = platform::ui::RegisterDialogTemplate(
    "VeltBuildingDialogs",
    {CNaviSpCondPg::IDD,
     "Settings",
     true,
     {{{CNaviSpCondPg::IDC_CAPTION, Ctl::Static, "", 0, {}, 320}},
      {{0, Ctl::Static, kSpTemperatureLabel, 0, {}, kSpLabelWidth},
       {CNaviSpCondPg::IDC_TEMPERATURE, Ctl::Edit, "", 0, {}, 100}},
      {{0, Ctl::Static, kSpKindLabel, 0, {}, kSpLabelWidth}, {CNaviSpCondPg::IDC_KIND, Ctl::Edit, "", 0, {}, 100}},
      {{0, Ctl::Static, kSpCountLabel, 0, {}, kSpLabelWidth}, {CNaviSpCondPg::IDC_COUNT, Ctl::Edit, "", 0, {}, 100}},
      {{0, Ctl::Static, kSpFirstAngleLabel, 0, {}, kSpLabelWidth},
       {CNaviSpCondPg::IDC_FIRST_ANGLE, Ctl::Edit, "", 0, {}, 100}},
      {{0, Ctl::Static, kSpSecondAngleLabel, 0, {}, kSpLabelWidth},
       {CNaviSpCondPg::IDC_SECOND_ANGLE, Ctl::Edit, "", 0, {}, 100}},
      {{0, Ctl::Static, kSpThirdAngleLabel, 0, {}, kSpLabelWidth},
       {CNaviSpCondPg::IDC_THIRD_ANGLE, Ctl::Edit, "", 0, {}, 100}},
      {{0, Ctl::Stretch}}}});

CString SpText(UINT id)
{
    return platform::LoadResourceString(id);
}

} // namespace

// Reads the edits of dlg directly and not the page's members, so it also works for another window
// that has the three angle edits under the CNaviSpCondPg ids. The id of the count edit may differ
// and is passed in.
bool CheckSpSettingEdits(CWnd& dlg, UINT countId)
{
    using velt::building::SpSettingsFault;
    const velt::wd::CChkEdit count(dlg.GetDlgItemAs<CEdit>(countId));
    const velt::wd::CChkEdit second(dlg.GetDlgItemAs<CEdit>(CNaviSpCondPg::IDC_SECOND_ANGLE));
    const velt::wd::CChkEdit first(dlg.GetDlgItemAs<CEdit>(CNaviSpCondPg::IDC_FIRST_ANGLE));
    const velt::wd::CChkEdit third(dlg.GetDlgItemAs<CEdit>(CNaviSpCondPg::IDC_THIRD_ANGLE));
    velt::building::SpSettings s;
    s.secondInteger = count.Int();
    s.secondAngle = second.Double();
    s.firstAngle = first.Double();
    s.thirdAngle = third.Double();
    const SpSettingsFault fault = velt::building::CheckSpSettings(s);
    const UINT id = velt::building::SpSettingsFaultId(fault);
    switch (fault) {
    case SpSettingsFault::None: return true;
    case SpSettingsFault::SecondInteger: return count >= 0; // the checker's own message
    case SpSettingsFault::SecondAngle: second.ErrorMessage(SpText(id), id); return false;
    case SpSettingsFault::FirstAngle: first.ErrorMessage(SpText(id), id); return false;
    case SpSettingsFault::ThirdAngle: third.ErrorMessage(SpText(id), id); return false;
    // This fault is not tied to one edit, so it is shown in a plain message box instead of through
    // an edit's checker.
    case SpSettingsFault::AngleGap: AfxMessageBox(id, MB_OK | MB_ICONEXCLAMATION); return false;
    }
    return false;
}

CNaviSpCondPg::CNaviSpCondPg(CWnd* parent) : CSuperPropDlg(IDD, parent)
{
}

BOOL CNaviSpCondPg::OnInitDialog()
{
    CSuperPropDlg::OnInitDialog();
    return TRUE;
}

void CNaviSpCondPg::DoDataExchange(CDataExchange* dx)
{
    CSuperPropDlg::DoDataExchange(dx);
    DDX_Text(dx, IDC_FIRST_ANGLE, m_dFirstAngle);
    // A range check has to follow the exchange of its own control directly, because the framework
    // puts the focus back on the control exchanged last. The bounds belong to the range: 90 and
    // 180 pass, 89.9 does not.
    DDV_MinMaxDouble(dx, IDC_FIRST_ANGLE, m_dFirstAngle, 90.0, 180.0);
    DDX_Text(dx, IDC_SECOND_ANGLE, m_dSecondAngle);
    DDV_MinMaxDouble(dx, IDC_SECOND_ANGLE, m_dSecondAngle, 0.0, 360.0);
    DDX_Text(dx, IDC_THIRD_ANGLE, m_dThirdAngle);
    DDV_MinMaxDouble(dx, IDC_THIRD_ANGLE, m_dThirdAngle, 0.0, 90.0);
    DDX_Text(dx, IDC_TEMPERATURE, m_dTemperature);
    DDX_Text(dx, IDC_KIND, m_nFirstInteger);
    DDX_Text(dx, IDC_COUNT, m_nSecondInteger);
}

int CNaviSpCondPg::UpdateDataEx(int save)
{
    // The caption is written at each load because SetActive may have changed m_nCaption since the
    // last visit.
    if (!save) {
        SetDlgItemText(IDC_CAPTION, SpText(m_nCaption));
        return 1;
    }
    return CheckSpSettingEdits(*this, IDC_COUNT) ? 1 : 0;
}

CNaviSpDlg::CNaviSpDlg(CWnd* parent) : CSuperWizDlg(parent)
{
    SetDialogTitle(SpText(IDS_TITLE));
    m_componentPage.SetPage(1, SpText(6171), SpText(6171), SpText(6181));
    m_condPage.SetPage(2, SpText(6172), SpText(6172), SpText(6182));
    // The component page shows the chosen component itself.
    m_componentPage.m_nPreview = 0;
    // The wizard gets pointers to member pages, which belong to this dialog. Steps count from 0,
    // while the numbers given to SetPage count from 1.
    InsertPage(0, &m_componentPage, CNaviCellComponentPg::IDD);
    InsertPage(1, &m_condPage, CNaviSpCondPg::IDD);
}

CNaviSpDlg::~CNaviSpDlg()
{
    // The window goes while the member pages still exist; members are destroyed only after this
    // body has run.
    DestroyWindow();
}

int CNaviSpDlg::SetActive(int step)
{
    // The caption id is set before the base class switches pages, so that the settings page finds
    // it when it loads.
    if (step == 1)
        m_condPage.m_nCaption = m_componentPage.m_nMode == CNaviWidgetCompList::MODE_MOLECULE
                                    ? CNaviSpCondPg::IDS_MOLECULE
                                    : CNaviSpCondPg::IDS_ATOM;
    return CSuperWizDlg::SetActive(step);
}

int CNaviSpDlg::Execute()
{
    std::unique_ptr<velt::db::KesDbMolecule> mol;
    if (m_componentPage.m_nMode == CNaviWidgetCompList::MODE_MOLECULE) {
        // Working on a copy keeps the settings below out of the molecule held by the page.
        mol.reset(static_cast<velt::db::KesDbMolecule*>(m_componentPage.m_molecule.Copy()));
    } else {
        // An element stands alone: a molecule of that one atom, named by
        // the element symbol and two blanks.
        CString name = m_componentPage.m_atom.GetName();
        // Trimming first makes the name come out the same whether or not it already ends in
        // blanks: "Na  " becomes "Na" and then "Na  " again.
        name.TrimRight(' ');
        name += "  ";
        mol = std::make_unique<velt::db::KesDbMolecule>(name);
        mol->SetName(name);
        mol->AppendAtom(static_cast<velt::db::DbAtomV*>(m_componentPage.m_atom.Copy()));
        // The type list is updated once the atom is in the set. The qualified name calls the
        // DbAtomVSet version directly, even if a derived class overrides it.
        mol->DbAtomVSet::UpdateTypeList();
    }
    mol->m_spTemperature = m_condPage.m_dTemperature;
    mol->m_spFirstInteger = m_condPage.m_nFirstInteger;
    mol->m_spSecondInteger = m_condPage.m_nSecondInteger;
    mol->m_spFirstAngle = m_condPage.m_dFirstAngle;
    mol->m_spSecondAngle = m_condPage.m_dSecondAngle;
    mol->m_spThirdAngle = m_condPage.m_dThirdAngle;
    m_result = std::move(mol);
    return TRUE;
}

// Ownership passes to the caller, so a second call returns null until Execute has run again.
std::unique_ptr<velt::db::KesDbMolecule> CNaviSpDlg::TakeResult()
{
    return std::move(m_result);
}

} // namespace velt::builddlg

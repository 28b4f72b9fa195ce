#include "VeltMdRun/CFileEstimateDlg.h"

#include "VeltBS/Calc.h"
#include "VeltDocument/CZepDoc.h"

using namespace velt::base;
using namespace velt::doc;

namespace velt::mainwin {

namespace {

using platform::ui::Ctl;

const bool registeredFileEstimateDlg = platform::ui::RegisterDialogTemplate(
    "VeltMdRun",
    {CFileEstimateDlg::IDD,
     "Trajectory Size",
     false,
     {{{0, Ctl::Static, "This run's trajectory:", 0, {}, 260},
       {CFileEstimateDlg::IDC_SIZE, Ctl::Static, "", 0, {}, 100},
       {CFileEstimateDlg::IDC_UNIT, Ctl::Static, ""}},
      {{CFileEstimateDlg::IDC_TOTAL_LABEL, Ctl::Static, "Joined to the previous run's trajectory:", 0, {}, 260},
       {CFileEstimateDlg::IDC_TOTAL, Ctl::Static, "", 0, {}, 100},
       {CFileEstimateDlg::IDC_TOTAL_UNIT, Ctl::Static, ""}},
      {{CFileEstimateDlg::IDC_SP_NOTE, Ctl::Static,
        "The number of molecules changes during the run: the size is an estimate."}},
      {{CFileEstimateDlg::IDC_DONT_SHOW, Ctl::Check, "Do not show this again"}},
      {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "Run"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});

void ShowSize(CWnd& dlg, UINT valueId, UINT unitId, std::int64_t bytes)
{
    double value = 0;
    CString unit, text;
    Calc::DispFileSize(bytes, value, unit);
    text.Format("%.4f", value);
    dlg.SetDlgItemText(valueId, text);
    text.Format("[%s]", unit.GetString());
    dlg.SetDlgItemText(unitId, text);
}

} // namespace

CFileEstimateDlg::CFileEstimateDlg(CZepDoc* doc, CWnd* parent, std::function<void(int)> setSimFileSize)
    : CDialog(IDD, parent), m_doc(doc), m_setSimFileSize(std::move(setSimFileSize))
{
}

BOOL CFileEstimateDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const std::int64_t expected = m_doc->EstimateSimSize();
    ShowSize(*this, IDC_SIZE, IDC_UNIT, expected);
    // The joined size only where a previous trajectory is joined to this one.
    const std::int64_t joined = m_doc->JoinedSimSize();
    if (joined > 0)
        ShowSize(*this, IDC_TOTAL, IDC_TOTAL_UNIT, joined);
    for (UINT id : {UINT(IDC_TOTAL_LABEL), UINT(IDC_TOTAL), UINT(IDC_TOTAL_UNIT)})
        if (CWnd* w = GetDlgItem(id))
            w->ShowWindow(joined > 0 ? SW_SHOW : SW_HIDE);
    if (CWnd* note = GetDlgItem(IDC_SP_NOTE))
        note->ShowWindow(m_doc->m_spSupplies.IsEmpty() ? SW_HIDE : SW_SHOW);
    return TRUE;
}

void CFileEstimateDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_DONT_SHOW, m_dontShow);
}

void CFileEstimateDlg::TakeCheckBox()
{
    UpdateData(TRUE);
    if (m_dontShow && m_setSimFileSize)
        m_setSimFileSize(0);
}

void CFileEstimateDlg::OnOK()
{
    TakeCheckBox();
    EndDialog(IDOK);
}

void CFileEstimateDlg::OnCancel()
{
    TakeCheckBox();
    EndDialog(IDCANCEL);
}

} // namespace velt::mainwin

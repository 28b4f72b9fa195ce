#include "VeltWD/SuperPropDlg.h"
#include "VeltWD/VeltWD.h"

namespace velt::wd {

CSuperPropDlg::CSuperPropDlg(UINT templateId, CWnd* parent) : CDialog(templateId, parent)
{
}

int CSuperPropDlg::UpdateDataEx(int)
{
    return 1;
}

BOOL CSuperPropDlg::OnInitDialog()
{
    BOOL a = CDialog::OnInitDialog();
    BOOL b = UpdateDataEx(FALSE);
    return a && b;
}

void CSuperPropDlg::SetPage(int n, CString title, CString label, CString desc)
{
    m_strTitle = title;
    m_strDesc = desc;
    m_strLabel = n > 0 ? FormatString("%d. %s", n, label.GetString()) : label;
}

void CSuperPropDlg::SetPage(int n, UINT titleId, UINT labelId, UINT descId)
{
    SetPage(n, VwdLoadString(titleId), VwdLoadString(labelId), VwdLoadString(descId));
}

void CSuperPropDlg::SetPage(int n, UINT titleId, UINT descId)
{
    CString title = VwdLoadString(titleId);
    SetPage(n, title, title, VwdLoadString(descId));
}

} // namespace velt::wd

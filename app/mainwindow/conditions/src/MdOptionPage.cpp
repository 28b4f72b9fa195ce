#include "VeltConditions/MdOptionPage.h"
#include "VeltWD/ChkEdit.h"
#include "platform/ui/Application.h"

using namespace velt::wd;
using namespace velt::doc;

namespace velt::cond {

CMdOptionPage::CMdOptionPage(UINT templateId, CZepDoc* doc) : CPropertyPage(templateId), m_doc(doc)
{
}

BOOL CMdOptionPage::OnInitDialog()
{
    ShowFields();
    return TRUE;
}

void CMdOptionPage::ShowFields()
{
    m_quiet = true;
    UpdateData(FALSE);
    ShowDependencies();
    m_quiet = false;
}

void CMdOptionPage::MarkModified()
{
    m_bModified = TRUE;
    SetModified(TRUE);
}

BOOL CMdOptionPage::OnCommand(UINT id, UINT code)
{
    if (!m_quiet && id != IDOK && id != IDCANCEL) {
        CWnd* control = GetDlgItem(id);
        const bool edit = dynamic_cast<CEdit*>(control) != nullptr;
        const bool button = dynamic_cast<CButton*>(control) != nullptr;
        if ((edit && code == EN_CHANGE) || (button && code == BN_CLICKED)) {
            MarkModified();
            return TRUE;
        }
    }
    return CPropertyPage::OnCommand(id, code);
}

void CMdOptionPage::OnHelp()
{
    WinHelp(GetTemplateId() + 0x20000, HELP_CONTEXT);
}

CChkEdit CMdOptionPage::Check(UINT id) const
{
    return CChkEdit(GetDlgItemAs<CEdit>(id));
}

void CMdOptionPage::Enable(UINT id, bool enable)
{
    if (CWnd* w = GetDlgItem(id))
        w->EnableWindow(enable ? TRUE : FALSE);
}

void CMdOptionPage::EnableAll(std::initializer_list<UINT> ids, bool enable)
{
    for (UINT id : ids)
        Enable(id, enable);
}

} // namespace velt::cond

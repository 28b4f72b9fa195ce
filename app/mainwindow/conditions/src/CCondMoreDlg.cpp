/*
 * Lists the active condition items with ids from 7150 up and lets the user deactivate several at
 * once. The candidates come from CCondTemplateDlg::ItemIds, and the top page says which of them
 * are active. Each row carries its item id as data, and removal hands that id back to the top
 * page. Removal acts on the page at once, so closing the dialog has nothing left to commit.
 */
#include "VeltConditions/CCondMoreDlg.h"
#include "VeltConditions/CCondTemplateDlg.h"
#include "VeltConditions/NaviCondPages.h"

namespace velt::cond {

namespace {

using platform::ui::Ctl;

// The registration runs as the initializer of a namespace-scope constant, so it needs no call from
// the dialog; the constant's own value is not read here.
const bool registeredCondMoreDlg =
    platform::ui::RegisterDialogTemplate("VeltConditions",
                                         {CCondMoreDlg::IDD,
                                          "Further Items",
                                          false,
                                          {{{CCondMoreDlg::IDC_LIST, Ctl::List, "", LBS_MULTIPLESEL, {}, 360, 200}},
                                           {{CCondMoreDlg::IDC_REMOVE, Ctl::Button, "&Remove"},
                                            {CCondMoreDlg::IDC_SELECT_ALL, Ctl::Button, "Select &All"},
                                            {CCondMoreDlg::IDC_SELECT_NONE, Ctl::Button, "Select &None"},
                                            {0, Ctl::Stretch},
                                            {IDOK, Ctl::DefButton, "Close"}}}});

} // namespace

CCondMoreDlg::CCondMoreDlg(CNaviCondTopPg* owner, CWnd* parent) : CDialog(IDD, parent), m_topPage(owner)
{
}

BOOL CCondMoreDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto* list = GetDlgItemAs<CListBox>(IDC_LIST);
    if (!list)
        return TRUE;
    list->ResetContent();
    // Ids 7100 to 7122 stay out of this list even when they are active.
    for (int id : CCondTemplateDlg::ItemIds())
        if (id >= 7150 && m_topPage->IsActive(id)) {
            const int line = list->AddString(m_topPage->FindItem(id)->Describe());
            list->SetItemData(line, static_cast<LPARAM>(id));
        }
    return TRUE;
}

BOOL CCondMoreDlg::OnCommand(UINT id, UINT code)
{
    auto* list = GetDlgItemAs<CListBox>(IDC_LIST);
    if (list && code == BN_CLICKED) {
        if (id == IDC_REMOVE) {
            // Last to first, so that deleting keeps the earlier indices.
            for (int i = list->GetCount() - 1; i >= 0; --i)
                if (list->GetSel(i) > 0) {
                    // The id has to be read before the row is deleted, because the row's data goes
                    // with it.
                    m_topPage->SetActive(static_cast<int>(list->GetItemData(i)), 0);
                    list->DeleteString(i);
                }
            return TRUE;
        }
        if (id == IDC_SELECT_ALL || id == IDC_SELECT_NONE) {
            for (int i = 0; i < list->GetCount(); ++i)
                list->SetSel(i, id == IDC_SELECT_ALL);
            return TRUE;
        }
    }
    return CDialog::OnCommand(id, code);
}

} // namespace velt::cond

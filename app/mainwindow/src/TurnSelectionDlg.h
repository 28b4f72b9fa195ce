#pragma once
// The local rotation dialog of the main view: a turn it applies changed the
// system, so it is committed as the Shift-drag's turn is.
#include "CZepView.h"
#include "VeltWD/ViewingLocalDlg.h"

namespace velt::mainwin {

class TurnSelectionDlg : public velt::wd::CViewingLocalDlg {
public:
    explicit TurnSelectionDlg(CZepView* view) : velt::wd::CViewingLocalDlg(view), m_zepView(view) { }

    BOOL OnCommand(UINT id, UINT code) override
    {
        if (id != IDC_APPLY)
            return velt::wd::CViewingLocalDlg::OnCommand(id, code);
        ApplyAndCommit();
        return TRUE;
    }
    void OnOK() override { ApplyAndCommit(); }

private:
    void ApplyAndCommit()
    {
        const int before = m_zepView->GetUndo()->GetCount();
        OnApply();
        if (m_zepView->GetUndo()->GetCount() != before)
            m_zepView->CommitSystemChange(FALSE);
    }
    CZepView* m_zepView;
};

} // namespace velt::mainwin

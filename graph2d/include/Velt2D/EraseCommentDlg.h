#pragma once
// Lists the comments placed on a view and erases the chosen ones.
#include "Velt2D/GraphToolDlg.h"

#pragma GCC visibility push(default)

namespace velt::g2d {

class CEraseCommentDlg : public CGraphToolDlg {
public:
    enum { IDD = 503 };
    enum : UINT { IDC_LIST = 3049 };

    explicit CEraseCommentDlg(CGLView* view);
    explicit CEraseCommentDlg(CWnd* parent);
    ~CEraseCommentDlg() override;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;
    // Erases the comments chosen in the list from the view and the list,
    // then redraws the view.
    void OnApply();
    // A placed comment's numbered text, at the end of the list.
    void AddComment(const CString& numbered);
    // Empties the list (the comments themselves stay).
    void ClearList();

    CListBox m_list;
};

} // namespace velt::g2d

#pragma GCC visibility pop

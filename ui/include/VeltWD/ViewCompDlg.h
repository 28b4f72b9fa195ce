#pragma once
// The components of the editing view's system (bonded molecules and loose
// atoms) as a list whose selection follows the view's and back, with the
// view's replace, delete and property commands on the selection.
#include "platform/ui/Dialog.h"

#include <utility>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::wd {

class SystemView;

class CViewCompDlg : public CDialog {
public:
    enum { IDD = 508 };
    enum : UINT {
        IDC_LIST = 8027,
        IDC_REPLACE = 8028,
        IDC_DELETE = 8029,
        IDC_PROPERTY = 8030,
        IDC_ALL = 8031,
        IDC_NONE = 8032,
        IDC_EACH = 8033
    };

    explicit CViewCompDlg(SystemView* view, CWnd* parent = nullptr);

    void EnableReplace(int on) { m_bReplace = on; }
    void Update(int refill, int onlySelected, const char* kindName);

    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id, UINT code) override;

    int m_bChanged = 0;
    int m_bReplace = 0;

private:
    // (molecule, atom) of each line; atom -1 for a bonded molecule.
    std::vector<std::pair<int, int>> Walk() const;
    void EnableCommands(bool any, bool replace);
    void RunCommand(int (SystemView::*command)());

    SystemView* m_view;
    bool m_updating = false;
};

} // namespace velt::wd

#pragma GCC visibility pop

#pragma once
// The property bar docked beside the view: tabs for the selected
// component, the cell and the component list.
#include "platform/ui/Wnd.h"

#include <QPointer>
#include <QTabWidget>

#include <memory>

class QWidget;

namespace velt::builddlg {
class CCompListPg;
}

namespace velt::mainwin {

class CPropCellPg;
class CPropCompPg;
class CZepView;

class CPropDialogBar : public CWnd {
public:
    enum { IDD = 223, IDC_TAB = 1180 };
    enum : UINT { IDS_TAB_COMPONENT = 5334, IDS_TAB_CELL = 5335, IDS_TAB_LIST = 5336 };
    enum { kTabComponent = 0, kTabCell = 1, kTabList = 2 };

    CPropDialogBar();
    ~CPropDialogBar() override;

    // Makes the tabs and their pages in host; the cell page shows first.
    BOOL Create(QWidget* host, CZepView* view);
    // Shows the page of the selected tab (and refreshes it).
    void OnSelChange();
    void SelectTab(int tab);
    int GetCurSel() const;
    // Every page shows the view's model again.
    void Refresh();
    QWidget* GetListArea() const { return m_listArea; }
    velt::builddlg::CCompListPg* GetListPage() const { return m_list.get(); }

    CPropCellPg& GetCellPage() const { return *m_cell; }
    CPropCompPg& GetCompPage() const { return *m_comp; }

private:
    std::unique_ptr<CPropCompPg> m_comp;
    std::unique_ptr<CPropCellPg> m_cell;
    std::unique_ptr<velt::builddlg::CCompListPg> m_list;
    QPointer<QTabWidget> m_tabs;
    QWidget* m_listArea = nullptr;
};

} // namespace velt::mainwin

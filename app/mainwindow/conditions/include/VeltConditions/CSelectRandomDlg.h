#pragma once
// Selects a number of randomly chosen components of the view's system (whole
// molecules, or single atoms of molecules without bonds), optionally only
// among some molecule types, adding them to what is selected already. OK
// selects and leaves the dialog open; Cancel closes it.
#include "platform/ui/Dialog.h"

#include <functional>

#pragma GCC visibility push(default)

namespace velt::gc {
class GcMolCrystal;
}

namespace velt::cond {

class CSelectRandomDlg : public CDialog {
public:
    enum { IDD = 290 };
    enum : UINT { IDC_TYPES = 1126, IDC_COUNT = 1299 };

    // system gives the view's system drawable; redraw re-initialises and
    // redraws the view.
    CSelectRandomDlg(std::function<velt::gc::GcMolCrystal*()> system, std::function<void()> redraw,
                     CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

    int m_nCount = 0;
    // How many components the last OK selected.
    int GetLastSelected() const { return m_lastSelected; }

private:
    std::function<velt::gc::GcMolCrystal*()> m_system;
    std::function<void()> m_redraw;
    int m_lastSelected = 0;
};

} // namespace velt::cond

#pragma GCC visibility pop

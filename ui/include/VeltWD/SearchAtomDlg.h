#pragma once
// Selects atoms of the molecular-crystal view by number from a list such
// as "1,3,5-8".
#include "platform/ui/Dialog.h"

#include <vector>

#pragma GCC visibility push(default)

namespace velt::gc {
class GcMolCrystal;
}
namespace velt::gc {
class GcAtomV;
}

namespace velt::wd {

class CMcrView;

class CSearchAtomDlg : public CDialog {
public:
    enum { IDD = 613 };
    // IDC_CLOSE is the system close command (IDCLOSE).
    enum : UINT { IDC_LIST = 8000, IDC_APPLY = 1143, IDC_CLOSE = 8 };

    explicit CSearchAtomDlg(CMcrView* view, CWnd* parent = nullptr);

    int IsShown() const { return m_shown; }
    void Show();
    void Hide();
    // Creates the window hidden when needed and empties the list.
    void Update();
    // Selects exactly the listed atoms and redraws.
    void OnApply();

    // flags[0 .. count-1] := '1' for every listed number, 0 otherwise.
    // 0 for a null or empty list, a count of 0 or no flags.
    static int GetPageFlag(const char* list, int count, char* flags);
    static velt::gc::GcAtomV* FindGcAtomV(velt::gc::GcMolCrystal* crystal, int number);
    static velt::gc::GcAtomV* FindGcAtomV(velt::gc::GcMolCrystal* crystal, CEdit* edit);

    BOOL OnCommand(UINT id, UINT code) override;
    void OnOK() override { Hide(); }
    void OnCancel() override { Hide(); }

private:
    CMcrView* m_view;
    int m_shown = 0;
};

} // namespace velt::wd

#pragma GCC visibility pop

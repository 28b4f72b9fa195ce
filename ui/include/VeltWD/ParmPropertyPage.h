#pragma once
// What the five pages of the preferences sheet share: the sheet they belong
// to, a modified flag that enables Apply, and the two copies between the
// settings (KesEnv, TblAtom, TblBond) and the page.
#include "platform/ui/PropertySheet.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class CParmPropertySheet;

class CParmPropertyPage : public CPropertyPage {
public:
    explicit CParmPropertyPage(UINT templateId) : CPropertyPage(templateId) { }

    // Settings into the page; nothing while the page has no window.
    virtual void GetValues() = 0;
    // The page into the settings, only while the modified flag is set.
    virtual void SetValues() = 0;
    void SetModified(int on)
    {
        m_bModified = on;
        CPropertyPage::SetModified(on);
    }

    BOOL OnInitDialog() override
    {
        CPropertyPage::OnInitDialog();
        GetValues();
        return TRUE;
    }

    CParmPropertySheet* m_pSheet = nullptr;
    int m_bModified = 0;

protected:
    // Texts written by GetValues are no change of the user's.
    bool m_bLoading = false;
    struct Loading {
        explicit Loading(bool& flag) : m_flag(flag) { m_flag = true; }
        ~Loading() { m_flag = false; }
        bool& m_flag;
    };
};

} // namespace velt::wd

#pragma GCC visibility pop

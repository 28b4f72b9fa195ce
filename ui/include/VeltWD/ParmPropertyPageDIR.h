#pragma once
// The five working folders of the user.
#include "VeltWD/ParmPropertyPage.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class CParmPropertyPageDIR : public CParmPropertyPage {
public:
    enum { IDD = 802 };
    static constexpr int kKinds[5] = {13, 14, 16, 17, 18};
    static constexpr UINT kEditIds[5] = {1020, 3042, 3043, 3044, 3045};
    static constexpr UINT kBrowseIds[5] = {1015, 1016, 1017, 1018, 1019};

    CParmPropertyPageDIR() : CParmPropertyPage(IDD) { }

    void GetValues() override;
    void SetValues() override;
    // An empty folder keeps the user on the page, without a message.
    BOOL OnKillActive() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;

    CString m_dir[5];
};

} // namespace velt::wd

#pragma GCC visibility pop

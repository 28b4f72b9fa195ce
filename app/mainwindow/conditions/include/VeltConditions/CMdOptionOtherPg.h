#pragma once
// Other page of the MD option sheet: the output method and the values that
// go with it.
#include "VeltConditions/MdOptionPage.h"

#pragma GCC visibility push(default)

namespace velt::cond {

class CMdOptionOtherPg : public CMdOptionPage {
public:
    enum { IDD = 141 };
    enum : UINT {
        IDC_METHOD1 = 1344, // item 7260 = 0
        IDC_METHOD2 = 1343, // item 7260 = 1
        IDC_LIST = 1194,
        IDC_CHOICE1 = 1279,
        IDC_CHOICE2 = 1280,
        IDC_COUNT = 1281,
        IDC_SCALE1 = 1195,
        IDC_SCALE2 = 1196,
        IDC_OPTION6 = 1181, // 1181, 1182
        IDC_OPTION7 = 1205, // 1205, 1206
        IDC_SWITCH8 = 1315,
        IDC_SWITCH9 = 1303,
        IDC_FIELD0 = 1068,
        IDC_LINK = 1291
    };
    static constexpr UINT kMsgLink = 1050;

    explicit CMdOptionOtherPg(velt::doc::CZepDoc* doc);
    void LoadFromDocument() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnKillActive() override;
    BOOL OnApply() override;
    BOOL OnCommand(UINT id, UINT code) override;

    int m_nMethod = 0; // item 7260
    int m_nListIndex = 2; // item 7252 - 3
    int m_nChoice = 1; // item 7250
    int m_nCount = 1; // item 7251
    double m_dScale1 = 1.0; // item 7253
    double m_dScale2 = 1.0; // item 7254
    int m_nOption6 = 0; // item 7256
    int m_nOption7 = 0; // item 7257
    int m_bSwitch8 = FALSE; // item 7255
    int m_bSwitch9 = FALSE; // item 7259
    double m_dField0 = 1.5; // item 7258
    int m_nContinuation = 0;

protected:
    void ShowDependencies() override;

private:
    void ApplyMethod();
};

} // namespace velt::cond

#pragma GCC visibility pop

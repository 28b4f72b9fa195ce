#pragma once
// File page of the MD option sheet: three output switches.
#include "VeltConditions/MdOptionPage.h"

#pragma GCC visibility push(default)

namespace velt::cond {

class CMdOptionFilePg : public CMdOptionPage {
public:
    enum { IDD = 261 };
    enum : UINT { IDC_RESTART = 1341, IDC_APPEND = 1342, IDC_MERGE = 1124 };

    explicit CMdOptionFilePg(velt::doc::CZepDoc* doc);
    void LoadFromDocument() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnApply() override;

    int m_bRestart = FALSE; // item 7200
    int m_bAppend = FALSE; // item 7202 (-1 when on)
    int m_bMerge = TRUE; // item 7201
};

} // namespace velt::cond

#pragma GCC visibility pop

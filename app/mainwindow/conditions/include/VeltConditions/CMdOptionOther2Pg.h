#pragma once
// External-field page of the MD option sheet: a symmetric 3x3 tensor (the
// lower triangle is typed, the upper follows) and thirteen field values.
#include "VeltConditions/MdOptionPage.h"

#include <functional>

#pragma GCC visibility push(default)

namespace velt::cond {

class CMdOptionOther2Pg : public CMdOptionPage {
public:
    enum { IDD = 203 };
    enum : UINT { IDC_TENSOR = 1185 }; // 1185 … 1193, row by row
    // The edits of the thirteen values, in the document's order.
    static const UINT kValueIds[13];

    explicit CMdOptionOther2Pg(velt::doc::CZepDoc* doc);
    void LoadFromDocument() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnApply() override;
    BOOL OnCommand(UINT id, UINT code) override;

    double m_tensor[3][3] = {};
    double m_values[13] = {};
    // The view re-initialises and redraws after the fields changed.
    std::function<void()> m_viewRefresh;
};

} // namespace velt::cond

#pragma GCC visibility pop

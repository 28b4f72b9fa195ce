#pragma once
// The preferences sheet: element and bond kinds, lights, folders, sphere
// slices and radius scale. OK and Apply write the changed pages back, save
// the per-user settings file and refresh the view.
#include "VeltWD/ParmPropertyPageATOM.h"
#include "VeltWD/ParmPropertyPageBOND.h"
#include "VeltWD/ParmPropertyPageDIR.h"
#include "VeltWD/ParmPropertyPageLIGHT.h"
#include "VeltWD/ParmPropertyPageOTHER.h"

#include <memory>

#pragma GCC visibility push(default)

namespace velt::wd {

class SystemView;

class CParmPropertySheet : public CPropertySheet {
public:
    // The tab of each page.
    enum PAGETYPE { PAGE_ATOM = 0, PAGE_BOND = 1, PAGE_LIGHT = 2, PAGE_DIR = 3, PAGE_OTHER = 4 };
    enum : UINT { IDC_DEFAULT = 8192 };
    enum : UINT { IDS_CAPTION = 40041, IDS_DEFAULT = 40010, IDS_ASK_DEFAULT = 40042, IDS_SAVE_FAILED = 40101 };

    CParmPropertySheet(UINT captionId, SystemView* view, CWnd* parent = nullptr, UINT selectPage = 0);
    CParmPropertySheet(const char* caption, SystemView* view, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CParmPropertySheet() override;

    // Opens the sheet on a page, as the views' preference commands do.
    static INT_PTR Run(SystemView* view, int page);

    void AddControlPages();
    void SetFirstPage(int page) { m_nFirstPage = page; }
    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    // Applies every page, saves the settings and refreshes the view.
    void OnApply();
    void OnDefault();
    void OnCancel() { }
    BOOL OnCommand(UINT id, UINT code) override;

    CParmPropertyPageOTHER m_pageOther;
    CParmPropertyPageDIR m_pageDir;
    CParmPropertyPageLIGHT m_pageLight;
    CParmPropertyPageBOND m_pageBond;
    CParmPropertyPageATOM m_pageAtom;

private:
    void Save();
    CParmPropertyPage* Page(int index);

    std::unique_ptr<CButton> m_btnDefault;
    SystemView* m_pView;
    int m_nFirstPage = 0;
};

} // namespace velt::wd

#pragma GCC visibility pop

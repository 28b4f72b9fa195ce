#pragma once
// The one-page frame: the title band of the wizard over one page, with an
// OK or a Next button.
#include "VeltWD/Separator.h"
#include "VeltWD/SuperPropDlg.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class CSuperDlgDlg : public CDialog {
public:
    enum { IDD = 609, IDC_NEXT = 8099 };
    explicit CSuperDlgDlg(CWnd* parent = nullptr);

    int InsertPage(CSuperPropDlg* page, UINT templateId);
    int DeletePage();
    CSuperPropDlg* GetPage() const { return m_pPage; }
    void SetDialogTitle(const char* title) { m_strTitle = title; }
    void SetTopFgColor(COLORREF c) { m_clrTopFg = c; }
    void SetTopBgColor(COLORREF c) { m_clrTopBg = c; }
    // 1 shows Next (8099) in place of OK.
    int m_nButtonMode = 0;

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(UINT id, UINT code) override;
    void OnPaint() override;
    void OnHelp();
    void WinHelp(DWORD data, UINT command) override;

protected:
    CSuperPropDlg* m_pPage = nullptr;
    UINT m_nTemplateId = 0;
    CString m_strTitle;
    COLORREF m_clrTopFg = 0;
    COLORREF m_clrTopBg = 0xFFFFFF;

private:
    CSeparator m_separator;
};

} // namespace velt::wd

#pragma GCC visibility pop

#pragma once
// The wizard frame: up to ten pages listed as links on a coloured band at
// the left, the current page's title and description on a band at the top,
// Back and Next, and hooks for presetting, executing and switching steps.
#include "VeltWD/Separator.h"
#include "VeltWD/SuperPropDlg.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class CSuperWizDlg : public CDialog {
public:
    enum { IDD = 608, MAX_STEP = 10 };
    explicit CSuperWizDlg(CWnd* parent = nullptr);

    int InsertPage(int step, CSuperPropDlg* page, UINT templateId);
    int DeletePage(int step);
    void SetDialogTitle(const char* title) { m_strTitle = title; }
    void SetTopFgColor(COLORREF c) { m_clrTopFg = c; }
    void SetTopBgColor(COLORREF c) { m_clrTopBg = c; }
    void SetLeftBgColor(COLORREF c) { m_clrLeftBg = c; }

    virtual int Preset();
    virtual int Execute();
    virtual int Select(int step);
    virtual int KillActive(int step);
    virtual int SetActive(int step);

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(UINT id, UINT code) override;
    void OnPaint() override;
    void OnYes();
    void OnNo();
    void OnHelp();

    int GetCurrentStep() const { return m_nStep; }
    CSuperPropDlg* GetPage(int step) const;

    // Control ids of the frame.
    static const UINT kLinkIds[MAX_STEP];
    static const UINT kMarkerIds[MAX_STEP];

protected:
    struct Step {
        CSuperPropDlg* page = nullptr;
        UINT templateId = 0;
        CLabel* link = nullptr;
        CLabel* marker = nullptr;
    } m_steps[MAX_STEP];
    CString m_strTitle;
    COLORREF m_clrTopFg = 0;
    COLORREF m_clrTopBg = 0xFFFFFF;
    COLORREF m_clrLeftFg = 0xFFFFFF;
    COLORREF m_clrLeftBg = 0x7F4040;
    int m_nStep = -1;

private:
    void UpdateButtons();
    CSeparator m_separator;
};

} // namespace velt::wd

#pragma GCC visibility pop

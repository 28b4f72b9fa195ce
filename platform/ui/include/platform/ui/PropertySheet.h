#pragma once
// Property sheets: pages (child templates) shown as tabs, or one after
// another with Back, Next and Finish in wizard mode. A page is made when it
// is first shown; OnKillActive (with its data exchange) may refuse leaving.
#include "platform/ui/Dialog.h"

#include <vector>

class CPropertySheet;

enum : DWORD { PSWIZB_BACK = 1, PSWIZB_NEXT = 2, PSWIZB_FINISH = 4, PSWIZB_DISABLEDFINISH = 8 };
enum : int { ID_WIZBACK = 0x3023, ID_WIZNEXT = 0x3024, ID_WIZFINISH = 0x3025, ID_APPLY_NOW = 0x3021 };

class CPropertyPage : public CDialog {
public:
    explicit CPropertyPage(UINT templateId, const char* caption = nullptr);
    virtual BOOL OnSetActive();
    // Default: the data exchange; FALSE keeps the page.
    virtual BOOL OnKillActive();
    virtual BOOL OnApply();
    // Wizard: 0 goes to the neighbour page, -1 stays.
    virtual LRESULT OnWizardBack();
    virtual LRESULT OnWizardNext();
    virtual BOOL OnWizardFinish();
    void OnOK() override { }
    void OnCancel() override { }
    void SetModified(BOOL changed = TRUE);
    CPropertySheet* GetSheet() const { return sheet_; }
    CString GetCaption() const { return caption_; }

private:
    friend class CPropertySheet;
    CPropertySheet* sheet_ = nullptr;
    CString caption_;
};

class CPropertySheet : public CWnd {
public:
    explicit CPropertySheet(const char* caption, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CPropertySheet() override;

    void AddPage(CPropertyPage* page);
    void RemovePage(int index);
    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    CPropertyPage* GetPage(int index) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const { return active_; }
    BOOL SetActivePage(int index);
    // The page DoModal shows first (OnInitDialog may still change it).
    void SetStartPage(UINT index) { start_ = index; }
    void SetWizardMode() { wizard_ = true; }
    BOOL IsWizard() const { return wizard_; }
    void SetWizardButtons(DWORD flags);
    void SetTitle(const char* title) { caption_ = title; }

    virtual INT_PTR DoModal();
    virtual BOOL OnInitDialog();
    void EndDialog(int result);
    // Adds a push button of the sheet's own to the button row (from
    // OnInitDialog on): at its left end, or right of the standard buttons.
    // A click arrives as OnCommand(id, BN_CLICKED).
    CButton* AddSheetButton(UINT id, const char* text, bool left = true);
    // Presses a button of the sheet: IDOK, IDCANCEL, ID_WIZBACK, ID_WIZNEXT,
    // ID_WIZFINISH, ID_APPLY_NOW.
    BOOL PressButton(int button);
    BOOL OnCommand(UINT id, UINT code) override;

private:
    bool Leave();
    bool Activate(int index);

    CString caption_;
    CWnd* parent_;
    std::vector<CPropertyPage*> pages_;
    int active_ = -1;
    UINT start_;
    bool wizard_ = false;
    int result_ = IDCANCEL;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

#pragma once
// The priority rule editor: the ordered rules as a list with New, Edit,
// Delete, Up and Down; everything stays in memory until OK saves the set.
// CPotRuleNewDlg edits one rule: kind, atom list and library.
#include "VeltForcefield/PotPriorEnv.h"
#include "VeltWD/ListCtrlEx.h"
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::ffdlg {

class CPotRulesDlg : public CDialog {
public:
    enum { IDD = 272 };
    enum : UINT { IDC_EDIT = 1041, IDC_DOWN = 1068, IDC_UP = 1067, IDC_DELETE = 1084, IDC_NEW = 1076, IDC_RULES = 1126 };

    explicit CPotRulesDlg(CWnd* parent = nullptr);
    // The bound list belongs to this class: the window goes first.
    ~CPotRulesDlg() override { DestroyWindow(); }
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(UINT id, UINT code) override;
    void DoDataExchange(CDataExchange* dx) override;

    void OnNew();
    void OnEdit();
    void OnDelete();
    void OnUp();
    void OnDown();
    void UpdateButtons();
    velt::ff::PotPriorEnv& Rules() { return m_env; }
    velt::wd::CListCtrlEx& List() { return m_list; }

private:
    void FillList();
    void SetRuleRow(int index, const velt::ff::PotPriorRule& rule, bool insert);
    CString GetKindText(const CString& kind) const;

    velt::ff::PotPriorEnv m_env;
    velt::wd::CListCtrlEx m_list;
    CString m_kindTexts[3];
};

class CPotRuleNewDlg : public CDialog {
public:
    enum { IDD = 273 };
    enum : UINT { IDC_LIBRARY = 1179, IDC_ATOMS = 1245, IDC_KIND = 1331, IDC_SELECT_LIBRARY = 1041 };
    // The atom list holds a colon or is empty: it would not read back.
    static constexpr UINT kMsgBadAtomList = 1017;

    explicit CPotRuleNewDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(UINT id, UINT code) override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnSelectLibrary();
    void ShowLibrary();

    velt::ff::PotPriorRule m_rule;
    velt::ff::PotPriorRule m_work;
    int m_nKind = 0;
    CString m_strAtoms;
};

} // namespace velt::ffdlg

#pragma GCC visibility pop

#pragma once
// The pages that list the potential table's entries, one row per molecule
// type with bonds (intramolecular) or per pair or triple of types
// (intermolecular): in the assignment sheet and as the wizard's first two
// steps. Both forms share PotEntryPageCore; the rows come from
// velt::ff::PotEntryPageModel.
#include "VeltForcefield/PotAssignPages.h"
#include "VeltForcefieldDialogs/PotPageContext.h"
#include "VeltWD/ListCtrlEx.h"
#include "VeltWD/SuperPropDlg.h"
#include "platform/ui/PropertySheet.h"

#include <memory>

#pragma GCC visibility push(default)

namespace velt::ffdlg {

class PotEntryPageCore {
public:
    enum : UINT {
        IDC_MODIFY = 1041,
        IDC_SELECT_ALL = 1234,
        IDC_DESELECT_ALL = 1044,
        IDC_SHOW_TRACE = 1125,
        IDC_ENTRIES = 1083,
        IDC_APPLY_RULES = 1043,
        IDC_RULES = 1129,
        IDC_INFO = 1179
    };

    PotEntryPageCore(CDialog& host, const PotPageContext& context, bool intra, bool wizard);
    void Init();
    BOOL OnCommand(UINT id, UINT code);

    void ShowEntryInfo(int row);
    void ShowFocusedEntryInfo();
    void SelectAllRows(BOOL on);
    void OnModify();
    void OnApplyRules();
    void OnShowTrace();
    void OnRules();
    std::vector<int> SelectedRows() const;

    velt::wd::CListCtrlEx m_listEntries;
    CString m_strNone;
    velt::ff::PotEntryPageModel* Model() const { return m_model.get(); }

private:
    void ShowRow(int row);

    CDialog& m_host;
    PotPageContext m_context;
    bool m_intra;
    bool m_wizard;
    std::unique_ptr<velt::ff::PotEntryPageModel> m_model;
};

class CAssignPotEntryPg : public CPropertyPage {
public:
    CAssignPotEntryPg(UINT templateId, const PotPageContext& context, bool intra);
    // The bound list belongs to this class: the window goes first.
    ~CAssignPotEntryPg() override { DestroyWindow(); }
    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id, UINT code) override;
    void DoDataExchange(CDataExchange* dx) override;
    PotEntryPageCore& Core() { return m_core; }

private:
    PotEntryPageCore m_core;
};

class CAssignPotIntraPg : public CAssignPotEntryPg {
public:
    enum { IDD = 142 };
    explicit CAssignPotIntraPg(const PotPageContext& context) : CAssignPotEntryPg(IDD, context, true) { }
};

class CAssignPotInterPg : public CAssignPotEntryPg {
public:
    enum { IDD = 143 };
    explicit CAssignPotInterPg(const PotPageContext& context) : CAssignPotEntryPg(IDD, context, false) { }
};

class CNaviPotEntryPg : public velt::wd::CSuperPropDlg {
public:
    CNaviPotEntryPg(UINT templateId, const PotPageContext& context, bool intra);
    ~CNaviPotEntryPg() override { DestroyWindow(); }
    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id, UINT code) override;
    void DoDataExchange(CDataExchange* dx) override;
    PotEntryPageCore& Core() { return m_core; }

private:
    PotEntryPageCore m_core;
};

class CNaviPotIntraPg : public CNaviPotEntryPg {
public:
    enum { IDD = 268 };
    explicit CNaviPotIntraPg(const PotPageContext& context) : CNaviPotEntryPg(IDD, context, true) { }
};

class CNaviPotInterPg : public CNaviPotEntryPg {
public:
    enum { IDD = 269 };
    explicit CNaviPotInterPg(const PotPageContext& context) : CNaviPotEntryPg(IDD, context, false) { }
};

} // namespace velt::ffdlg

#pragma GCC visibility pop

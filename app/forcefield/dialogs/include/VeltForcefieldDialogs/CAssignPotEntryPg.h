/*
 * Gives four property pages one common body: a core object that holds the entry list, handles the
 * commands and owns the model behind the rows. Each page class adds only its base class, its
 * template id and two flags, which it hands to PotPageShell with the context. A change to the core
 * therefore reaches the sheet and the wizard alike.
 */
#pragma once
// The pages that list the potential table's entries, one row per molecule
// type with bonds (intramolecular) or per pair or triple of types
// (intermolecular): in the assignment sheet and as the wizard's first two
// steps. Both forms share PotEntryPageCore; the rows come from
// velt::ff::PotEntryPageModel.
#include "VeltForcefield/PotAssignPages.h"
#include "VeltForcefieldDialogs/PotPageContext.h"
#include "VeltForcefieldDialogs/PotPageShell.h"
#include "VeltWD/ListCtrlEx.h"
#include "VeltWD/SuperPropDlg.h"
#include "platform/ui/PropertySheet.h"

#include <memory>

#pragma GCC visibility push(default)

namespace velt::ffdlg {

class PotEntryPageCore {
public:
    // One set of ids serves templates 142, 143, 268 and 269, because the same core works with each
    // of them.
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
    void Bind(CDataExchange* dx);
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
    // The page keeps ownership: the pointer is null while m_model is empty and dangles once the
    // core is gone, so callers must not delete or store it.
    velt::ff::PotEntryPageModel* Model() const { return m_model.get(); }

private:
    void ShowRow(int row);

    // Held by reference, so the dialog must outlive the core.
    CDialog& m_host;
    PotPageContext m_context;
    bool m_intra;
    bool m_wizard;
    std::unique_ptr<velt::ff::PotEntryPageModel> m_model;
};

class CAssignPotIntraPg : public PotPageShell<CPropertyPage, PotEntryPageCore> {
public:
    enum { IDD = 142 };
    // The flags follow the core's constructor, intra then wizard: true, false here means
    // intramolecular in the sheet.
    explicit CAssignPotIntraPg(const PotPageContext& context) : PotPageShell(IDD, context, true, false) { }
};

class CAssignPotInterPg : public PotPageShell<CPropertyPage, PotEntryPageCore> {
public:
    enum { IDD = 143 };
    explicit CAssignPotInterPg(const PotPageContext& context) : PotPageShell(IDD, context, false, false) { }
};

class CNaviPotIntraPg : public PotPageShell<velt::wd::CSuperPropDlg, PotEntryPageCore> {
public:
    enum { IDD = 268 };
    explicit CNaviPotIntraPg(const PotPageContext& context) : PotPageShell(IDD, context, true, true) { }
};

class CNaviPotInterPg : public PotPageShell<velt::wd::CSuperPropDlg, PotEntryPageCore> {
public:
    enum { IDD = 269 };
    // With false, true this is the intermolecular list as a wizard step.
    explicit CNaviPotInterPg(const PotPageContext& context) : PotPageShell(IDD, context, false, true) { }
};

} // namespace velt::ffdlg

#pragma GCC visibility pop

#pragma once
// The charge page of the assignment sheet and the wizard's third step: the
// molecule types, the atoms of the chosen type with charge and mass, edits
// in the charge dialog and the copy from the molecule viewer. The work is
// velt::ff::PotChargeModel's.
#include "VeltForcefield/PotChargeModel.h"
#include "VeltForcefieldDialogs/PotPageContext.h"
#include "VeltForcefieldDialogs/PotPageShell.h"
#include "VeltWD/ListCtrlEx.h"
#include "VeltWD/SuperPropDlg.h"
#include "platform/ui/PropertySheet.h"

#include <memory>

#pragma GCC visibility push(default)

namespace velt::ffdlg {

class PotChargePageCore {
public:
    enum : UINT { IDC_ATOMS = 1245, IDC_MOL_TYPES = 1223, IDC_VIEWER = 1049, IDC_EDIT_CHARGE = 1048 };

    PotChargePageCore(CDialog& host, const PotPageContext& context);
    void Init();
    void Bind(CDataExchange* dx);
    BOOL OnCommand(UINT id, UINT code);
    void FillAtomList();
    void OnEditCharge();
    void OnChargeFromViewer();

    velt::wd::CListCtrlEx m_listAtoms;
    CListBox m_listMolTypes;

private:
    std::vector<int> SelectedAtomRows() const;

    CDialog& m_host;
    PotPageContext m_context;
    std::unique_ptr<velt::ff::PotChargeModel> m_model;
};

class CAssignPotChargePg : public PotPageShell<CPropertyPage, PotChargePageCore> {
public:
    enum { IDD = 144 };
    explicit CAssignPotChargePg(const PotPageContext& context) : PotPageShell(IDD, context) { }
};

class CNaviPotChargePg : public PotPageShell<velt::wd::CSuperPropDlg, PotChargePageCore> {
public:
    enum { IDD = 263 };
    explicit CNaviPotChargePg(const PotPageContext& context) : PotPageShell(IDD, context) { }
};

} // namespace velt::ffdlg

#pragma GCC visibility pop

#pragma once
// A page of the assignment sheet or of the potential wizard around its
// window-free core: the sheet's pages and the wizard's steps differ only in
// their base class and template.
#include "VeltForcefieldDialogs/PotPageContext.h"
#include "platform/ui/Dialog.h"

namespace velt::ffdlg {

template <class PageBase, class PageCore>
class PotPageShell : public PageBase {
public:
    template <class... CoreArgs>
    PotPageShell(UINT templateId, const PotPageContext& context, CoreArgs... args)
        : PageBase(templateId), m_core(*this, context, args...)
    {
    }
    // The bound controls belong to the core: the window goes first.
    ~PotPageShell() override { this->DestroyWindow(); }
    BOOL OnInitDialog() override
    {
        PageBase::OnInitDialog();
        m_core.Init();
        return TRUE;
    }
    BOOL OnCommand(UINT id, UINT code) override { return m_core.OnCommand(id, code) || PageBase::OnCommand(id, code); }
    void DoDataExchange(CDataExchange* dx) override
    {
        PageBase::DoDataExchange(dx);
        m_core.Bind(dx);
    }
    PageCore& GetCore() { return m_core; }

private:
    PageCore m_core;
};

} // namespace velt::ffdlg

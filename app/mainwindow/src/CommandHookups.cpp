#include "CommandHookups.h"

#include "CZepView.h"
#include "CommandIds.h"
#include "VeltConditions/CMdOptionDlg.h"

namespace velt::mainwin {

namespace {

// The MD option sheet edits the open document; the view follows what it changed.
void RegisterConditionCommands(MainContext& context)
{
    CZepView& view = context.view;
    context.commands.Add(ID_MD_OPTION, [&view] {
        CMdOptionDlg sheet(view.GetDocument(), CMdOptionDlg::kCaption, &view);
        sheet.SetViewRefresh([&view] {
            view.Init();
            view.Draw();
        });
        sheet.DoModal();
    });
}

} // namespace

void HookUpCommands(MainContext& context)
{
    RegisterConditionCommands(context);
}

} // namespace velt::mainwin

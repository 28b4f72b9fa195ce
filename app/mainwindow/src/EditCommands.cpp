#include "EditCommandHookups.h"

#include "CZepView.h"
#include "CommandIds.h"
#include "VeltWD/EditMirrorDlg.h"

namespace velt::mainwin {

// The structure commands of the main view whose dialogs exist (the view's
// own dialogs, the random selection and the continuation are hooked with
// the view's and the navigator's commands).
// Their enable rules are the rule table's.
void RegisterEditCommands(MainContext& context)
{
    CZepView& view = context.view;
    CommandRegistry& c = context.commands;
    c.Add(ID_MIRROR, [&view] {
        if (velt::wd::CEditMirrorDlg::Run(view))
            view.CommitSystemChange(FALSE);
    });
    c.Add(ID_AXIS_FORWARD, [&view] { view.CycleAxes(true); });
    c.Add(ID_AXIS_BACKWARD, [&view] { view.CycleAxes(false); });
    c.Add(ID_REPEAT_CELL, [&view] { view.OnEditSymmetry(); });
    c.Add(ID_SAVE_TEMPLATE, [&view] { view.OnSaveTemplate(); });
}

} // namespace velt::mainwin

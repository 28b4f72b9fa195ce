#include "EditCommandHookups.h"

#include "CZepView.h"
#include "CommandIds.h"
#include "VeltConditions/CSelectRandomDlg.h"
#include "VeltWD/EditMirrorDlg.h"

namespace velt::mainwin {

// The structure and viewing commands of the main view whose dialogs exist.
// Their enable rules are the rule table's.
void RegisterEditCommands(MainContext& context)
{
    CZepView& view = context.view;
    CommandRegistry& c = context.commands;
    c.Add(ID_VIEW_VIEWING_DLG, [&view] { view.GetViewing()->Show(); });
    c.Add(ID_VIEW_ATTRIBUTES, [&view] { view.ViewAttributes(); });
    c.Add(ID_PREFERENCE, [&view] { view.Preference(); });
    c.Add(ID_IMAGE_CELL, [&view] { view.ImageCell(); });
    c.Add(ID_MIRROR, [&view] {
        if (velt::wd::CEditMirrorDlg::Run(view))
            view.CommitSystemChange(FALSE);
    });
    c.Add(ID_AXIS_FORWARD, [&view] { view.CycleAxes(true); });
    c.Add(ID_AXIS_BACKWARD, [&view] { view.CycleAxes(false); });
    c.Add(ID_REPEAT_CELL, [&view] { view.OnEditSymmetry(); });
    c.Add(ID_SELECT_RANDOM, [&view] {
        CSelectRandomDlg dlg([&view] { return view.GetGcMcr(); },
                             [&view] {
                                 view.Init();
                                 view.Draw();
                             },
                             &view);
        dlg.DoModal();
    });
    c.Add(ID_PREPARE_RESTART, [&view] { view.OnPrepareRestart(); });
    c.Add(ID_SAVE_TEMPLATE, [&view] { view.OnSaveTemplate(); });
}

} // namespace velt::mainwin

// The dialog templates of the views library.
#include "platform/ui/DialogTemplate.h"

namespace velt::wd {

namespace {

using platform::ui::Ctl;
using platform::ui::DlgItem;

std::vector<std::vector<DlgItem>> StepLinks()
{
    const UINT links[] = {1202, 1203, 1204, 1205, 1206, 1207, 1208, 1209, 1222, 1224};
    const UINT markers[] = {1210, 1211, 1212, 1213, 1214, 1215, 1216, 1217, 1221, 1223};
    std::vector<std::vector<DlgItem>> rows;
    for (int i = 0; i < 10; ++i)
        rows.push_back({{markers[i], Ctl::Label, "", 0, {}, 6, 32}, {links[i], Ctl::Label, "", 0, {}, 140, 32}});
    return rows;
}

std::vector<std::vector<DlgItem>> TitleBand()
{
    return {{{1200, Ctl::Label, "", 0, {}, 0, 28}}, {{1201, Ctl::Label, "", 0, {}, 0, 36}}};
}

const bool registeredTemplates = [] {
    // 608: the wizard frame.
    auto wizard = TitleBand();
    wizard.push_back(
        {{0, Ctl::Columns, "", 0, {{{0, Ctl::Pane, "", 0, StepLinks()}}, {{1225, Ctl::Pane, "", 0, {}, 420, 300}}}}});
    wizard.push_back({{1218, Ctl::Separator, ""}});
    wizard.push_back({{9, Ctl::Button, "&Help"},
                      {0, Ctl::Stretch},
                      {7, Ctl::Button, "< &Back"},
                      {6, Ctl::Button, "&Next >"},
                      {IDOK, Ctl::DefButton, "&Finish"},
                      {IDCANCEL, Ctl::Button, "Cancel"}});
    platform::ui::RegisterDialogTemplate("VeltWD", {608, "Wizard", false, wizard});

    // 609: the one-page frame.
    auto single = TitleBand();
    single.push_back({{1225, Ctl::Pane, "", 0, {}, 420, 300}});
    single.push_back({{1218, Ctl::Separator, ""}});
    single.push_back({{9, Ctl::Button, "&Help"},
                      {0, Ctl::Stretch},
                      {8099, Ctl::Button, "&Next >"},
                      {IDOK, Ctl::DefButton, "OK"},
                      {IDCANCEL, Ctl::Button, "Cancel"}});
    platform::ui::RegisterDialogTemplate("VeltWD", {609, "Dialog", false, single});

    // 503 and 504: the fixed message dialogs. 503 asks before a molecule
    // is read: OK unites each hydrogen with its heavy atom, so keeping
    // every atom is the default answer.
    platform::ui::RegisterDialogTemplate("VeltWD",
                                         {503,
                                          "United atoms",
                                          false,
                                          {{{1000, Ctl::Static,
                                             "Unite each hydrogen with the heavy atom it is bonded to?\n"
                                             "United atoms carry the hydrogens' mass; the hydrogens are not kept."}},
                                           {{0, Ctl::Stretch},
                                            {IDOK, Ctl::Button, "Unite hydrogens"},
                                            {IDCANCEL, Ctl::DefButton, "Keep all atoms"}}}});
    platform::ui::RegisterDialogTemplate("VeltWD",
                                         {504,
                                          "Partial charges",
                                          false,
                                          {{{1000, Ctl::Static,
                                             "Partial charges were assigned by the charge-equalisation method.\n"
                                             "Check them before running a simulation."}},
                                           {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}}}});
    return true;
}();

} // namespace

} // namespace velt::wd

#pragma once
// Where the features of the main program add their commands: each feature
// writes one function that fills the registry and calls it from
// HookUpCommands. The frame, the view and the application exist then.
#include "CommandRegistry.h"

namespace velt::mainwin {

class CZepApp;
class CMainFrame;
class CZepView;

struct MainContext {
    CZepApp& app;
    CMainFrame& frame;
    CZepView& view;
    CommandRegistry& commands;
};

void HookUpCommands(MainContext& context);

} // namespace velt::mainwin

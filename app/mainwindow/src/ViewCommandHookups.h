#pragma once
// The main view's tools, dialogs and printing as commands of the main program.
#include "CommandHookups.h"

namespace velt::mainwin {

void RegisterViewCommands(MainContext& context);

} // namespace velt::mainwin

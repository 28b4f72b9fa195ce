#pragma once
// The structure, selection and viewing commands of the main view.
#include "CommandHookups.h"

namespace velt::mainwin {

void RegisterEditCommands(MainContext& context);

} // namespace velt::mainwin

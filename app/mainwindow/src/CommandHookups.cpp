#include "CommandHookups.h"

namespace velt::mainwin {

void HookUpCommands(MainContext& context)
{
    // One line per feature, e.g. RegisterRunCommands(context);
    (void)context;
}

} // namespace velt::mainwin

#pragma once
// The navigator in the main program: the view's steps, the navigator bar's
// commands with their pressed buttons, the frame's chain, the navigator's
// start, and the condition dialogs' hooks into the program.
#include "CommandHookups.h"

class CWnd;

namespace velt::mainwin {

class MdRunRoad;

void RegisterNavigatorCommands(MainContext& context, MdRunRoad& road);

// Shows the image table's bitmap (or icon) bitmapId in a picture control,
// scaled into the control; a missing image leaves the control empty.
void ShowImageTableBitmap(CWnd& picture, UINT bitmapId);

} // namespace velt::mainwin

#pragma once
// The navigator's step commands: the ids of the navigator bar's buttons,
// its drop-down and the view's step call, read by the main program's
// command table and by the navigator alike.
#include "platform/Types.h"

namespace velt::cond::navi {

enum : UINT {
    kRestart = 32900,
    kStartViewer = 32901,
    kRunMd = 32902,
    kNoStep = 32903,
    kAssignPotentials = 32904,
    kSetConditions = 32905,
    kBuildSystem = 32906,
    kStartNavigator = 32916
};

} // namespace velt::cond::navi

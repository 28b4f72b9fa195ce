#pragma once
// Command ids of the monitoring and result viewers (menus, tool bars).
#include "platform/Types.h"

namespace velt::gauge {

enum : UINT {
    ID_FILE_OPEN = 57601,
    ID_FILE_CLOSE_ALL = 57602,
    ID_FILE_EXPORT = 57604,
    ID_FILE_PRINT = 57607,
    ID_APP_EXIT = 57665,
    ID_APP_ABOUT = 57664,
    ID_HELP_INDEX = 57667,
    ID_OPEN_SLOT1 = 32771,
    ID_OPEN_SLOT2 = 32772,
    ID_OPEN_SLOT3 = 32773,
    ID_GRAPH_SETTINGS = 32776,
    ID_ADD_COMMENT = 32777,
    ID_CLEAR_GRAPHS = 32778,
    ID_ERASE_COMMENT = 32779,
    ID_CLEAR_ALL = 32780,
    ID_POINT = 32781,
    ID_STATISTICS = 32782,
    ID_VIEWING = 32784,
    ID_ZOOM = 32785,
    ID_UNZOOM = 32786,
    ID_BACK_BLACK = 32795,
    ID_BACK_WHITE = 32796,
    ID_SUPERPOSE = 32799,
    ID_MOVE_COMMENT = 32800,
    ID_COMMENT_FONT = 32801,
    ID_LINE_ATTRIBUTES = 32802,
    ID_MARKERS = 32803,
    ID_LIVE_FIRST = 32804, // the live window's eight graph switches
    ID_CURVIST_LINE_ATTRIBUTES = 32805,
    ID_CURVIST_MARKERS = 32806,
};

} // namespace velt::gauge

#pragma once
// Numbers of the trajectory viewer's texts, menus and commands in its
// language file "atomscope".
#include "platform/Types.h"

namespace velt::atomscope {

// Texts.
inline constexpr UINT IDP_OLE_INIT_FAILED = 100;
inline constexpr UINT IDS_OPEN_FAILED = 10000; // a stored step cannot be read: the file cannot be opened
inline constexpr UINT IDS_READ_ERROR = 10001;
inline constexpr UINT IDS_RECORD_LENGTH = 10002;
inline constexpr UINT IDS_CLOSE_WHILE_BUSY = 10003;
inline constexpr UINT IDS_RECORDING_FAILED = 10004;
inline constexpr UINT IDS_HELP_MISSING = 10005;
inline constexpr UINT IDS_ABOUT = 10006;
inline constexpr UINT IDS_STATE_STOPPED = 200; // 200..204: stopped, forward, fast forward, backward, fast backward
inline constexpr UINT IDS_END_MODE_0 = 205; // 205..208: end modes 0..3
inline constexpr UINT IDS_ATOM_COUNT = 209; // status pane 1
inline constexpr UINT IDS_DENSITY = 210; // status pane 2
inline constexpr UINT IDS_OPEN_FILTER = 151;
inline constexpr UINT IDS_SAVE_FILTER = 152;

} // namespace velt::atomscope

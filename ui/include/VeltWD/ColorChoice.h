#pragma once
// The colour choice of the preference editors: the colour dialog shows 48
// basic colours of ours and 16 custom colours shared by every colour dialog
// of the process (white when free). A colour that is neither goes into the
// first free custom colour, searched column by column through two rows of
// eight (entries 0, 8, 1, 9 ... 7, 15); when none is free it is not kept.
// Colours are Windows RGB values (0x00BBGGRR).
#include "platform/Types.h"

#pragma GCC visibility push(default)

class CWnd;

namespace velt::wd {

inline constexpr int kBasicColorCount = 48;
inline constexpr int kCustomColorCount = 16;
extern const COLORREF kBasicColors[kBasicColorCount];

// Custom colour entry 0 to 15 (row by row, eight to a row).
COLORREF GetCustomColor(int entry);
void SetCustomColor(int entry, COLORREF colour);
// Remembers colour among the custom colours by the rule above.
void KeepCustomColor(COLORREF colour);
// Runs the colour dialog on colour; TRUE, with colour changed, on OK.
BOOL ChooseColor(COLORREF& colour, CWnd* parent);

} // namespace velt::wd

#pragma GCC visibility pop

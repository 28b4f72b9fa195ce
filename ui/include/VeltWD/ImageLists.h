#pragma once
// The 16 x 16 icons of the program's tree and list controls: the file
// history of MD inputs, and the potential libraries and folder lists. The
// icons come from the image table of the language file; a missing icon
// leaves its slot out, so the later icons move up.
#include "platform/ui/Controls.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class CImageListZep : public CImageList {
public:
    static constexpr UINT kIcons[] = {294, 295};
    BOOL CreateIcons();
};

class CImageListPot : public CImageList {
public:
    static constexpr UINT kIcons[] = {292, 290, 291, 293, 296};
    BOOL CreateIcons();
};

} // namespace velt::wd

#pragma GCC visibility pop

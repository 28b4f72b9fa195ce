#pragma once
// A flat tool bar whose buttons show a short name under their images: the
// piece after the last "\n" of each command's string.
#include "platform/ui/Frame.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class CTextToolBar : public CToolBar {
public:
    BOOL LoadToolBar(const char* name) override;
};

} // namespace velt::wd

#pragma GCC visibility pop

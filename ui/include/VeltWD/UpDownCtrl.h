#pragma once
// Up and down arrows beside a buddy edit: a click steps the buddy's number
// by one within the range and notifies the owner (BN_CLICKED). Templates
// declare it as {id, Ctl::Custom, "UpDown"}.
#include "platform/ui/Controls.h"

namespace velt::wd {

class CUpDownCtrl : public CWnd {
public:
    void SetBuddy(CEdit* edit) { buddy_ = edit; }
    CEdit* GetBuddy() const { return buddy_; }
    void SetRange(int lower, int upper);
    void SetPos(int pos);
    int GetPos() const;
    // Steps as a click on an arrow would (+1 up, -1 down).
    void Step(int delta);

    static constexpr const char* kKind = "UpDown";

private:
    CEdit* buddy_ = nullptr;
    int lower_ = 0, upper_ = 100;
};

} // namespace velt::wd

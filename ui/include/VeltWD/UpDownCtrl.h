#pragma once
// Up and down arrows beside a buddy edit: a click steps the buddy's number
// by one within the range and notifies the owner (BN_CLICKED); a number
// typed into the buddy within the range notifies the same way, and one
// outside it is brought into the range when the edit is left. Templates
// declare it as {id, Ctl::Custom, "UpDown"}.
#include "platform/ui/Controls.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class CUpDownCtrl : public CWnd {
public:
    void SetBuddy(CEdit* edit);
    CEdit* GetBuddy() const { return m_buddy; }
    void SetRange(int lower, int upper);
    void SetPos(int pos);
    int GetPos() const;
    // Steps as a click on an arrow would (+1 up, -1 down).
    void Step(int delta);

    static constexpr const char* kKind = "UpDown";

private:
    CEdit* m_buddy = nullptr;
    int m_lower = 0, m_upper = 100;
};

} // namespace velt::wd

#pragma GCC visibility pop

#pragma once
// A view with the complete set of display and viewing commands by command
// id; it numbers its drawable before every frame.
#include "VeltWD/KesView.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class CGcView : public CKesView {
public:
    // The command ids (the molecule viewer uses the same).
    enum : UINT {
        ID_NUMBER = 33771,
        ID_SYMBOL = 33772,
        ID_VIEWING_DLG = 33773,
        ID_SKELETON = 33774,
        ID_WIREFRAME = 33775,
        ID_SOLID = 33776,
        ID_SPACEFILL = 33777,
        ID_DEPTHCUE = 33778,
        ID_BACK_BLACK = 33779,
        ID_BACK_WHITE = 33780,
        ID_NAME = 33781,
        ID_SCALE = 33788,
        ID_RESET = 33789,
        ID_TOP = 33790,
        ID_BOTTOM = 33791,
        ID_LEFT = 33792,
        ID_RIGHT = 33793,
        ID_ROTATE_F = 33794,
        ID_ROTATE_H = 33795,
        ID_ROTATE_V = 33796,
        ID_ROTATE_D = 33797,
        ID_MOVE_F = 33798,
        ID_MOVE_H = 33799,
        ID_MOVE_V = 33800,
        ID_MOVE_D = 33801,
        ID_XY = 33802,
        ID_YZ = 33803,
        ID_ZX = 33804
    };

    CGcView();
    void Draw() override;
    BOOL OnCommand(UINT id, UINT code) override;
    // Whether a command's menu entry is checked now (name, number, the five
    // styles, depth cueing and the backgrounds); -1 for other commands.
    int IsCommandChecked(UINT id) const;
};

} // namespace velt::wd

#pragma GCC visibility pop

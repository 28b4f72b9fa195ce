#pragma once
// The sixteen named line colours of the graphs. getColor answers in one
// buffer shared by every WinColor of the process, overwritten by the next
// call: copy the three values at once.

#pragma GCC visibility push(default)

namespace velt::g2d {

class WinColor {
public:
    enum COLOR {
        BLACK,
        WHITE,
        RED,
        GREEN,
        BLUE,
        YELLOW,
        MAGENTA,
        CYAN,
        GREY,
        LIGHT_GREY,
        DARK_RED,
        DARK_GREEN,
        DARK_BLUE,
        OLIVE,
        PURPLE,
        TEAL
    };
    static constexpr int kColors = 16;

    WinColor();
    // Red, green, blue 0..255 of colour i (0..15; others give black).
    int* getColor(int i) const;
    int* getColor(COLOR c) const { return getColor(static_cast<int>(c)); }
    bool setColor(int i, int r, int g, int b);

private:
    int m_rgb[kColors][3];
};

} // namespace velt::g2d

#pragma GCC visibility pop

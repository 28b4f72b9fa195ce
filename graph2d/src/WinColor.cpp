#include "Velt2D/WinColor.h"

namespace velt::g2d {

namespace {

constexpr int kTable[WinColor::kColors][3] = {{0, 0, 0},       {255, 255, 255}, {255, 0, 0},   {0, 255, 0},
                                              {0, 0, 255},     {255, 255, 0},   {255, 0, 255}, {0, 255, 255},
                                              {128, 128, 128}, {192, 192, 192}, {128, 0, 0},   {0, 128, 0},
                                              {0, 0, 128},     {128, 128, 0},   {128, 0, 128}, {0, 128, 128}};

int shared[3];

} // namespace

WinColor::WinColor()
{
    for (int i = 0; i < kColors; ++i)
        for (int c = 0; c < 3; ++c)
            m_rgb[i][c] = kTable[i][c];
}

int* WinColor::getColor(int i) const
{
    for (int c = 0; c < 3; ++c)
        shared[c] = i >= 0 && i < kColors ? m_rgb[i][c] : 0;
    return shared;
}

bool WinColor::setColor(int i, int r, int g, int b)
{
    if (i < 0 || i >= kColors)
        return false;
    m_rgb[i][0] = r;
    m_rgb[i][1] = g;
    m_rgb[i][2] = b;
    return true;
}

} // namespace velt::g2d

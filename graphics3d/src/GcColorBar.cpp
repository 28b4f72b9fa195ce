/*
 * Maps values to colours running from blue through green to red, and draws the scale as a bar of
 * bands with numbers beside it. In CONTINUOUS mode a colour is computed for each query from m_min
 * and m_step, while LEVELS and STEPS look it up in tables built by makeScale(). Mode, limits, step
 * and band count must therefore be set before makeScale() runs. The four tables belong to the bar
 * and have m_n + 1 entries each. While they are absent, the banded getters leave their outputs
 * untouched.
 */
#include "VeltGC/GcColorBar.h"

#include "VeltGC/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

using namespace velt::base;

namespace velt::gc {

GcColorBar::GcColorBar() = default;

// Reports through err: 0 for success, -1 for equal limits with two or more bands, and 2 for an
// unusable count or mode or a failed allocation. A null err is allowed.
GcColorBar::GcColorBar(double min, double max, int n, GCTYPE mode, int* err)
{
    int dummy = 0;
    if (!err)
        err = &dummy;
    // Equal limits are refused before anything is stored, so the bar keeps its default values.
    // set() widens such a range instead.
    if (min == max && n >= 2) {
        *err = -1;
        return;
    }
    m_min = min;
    m_max = max;
    m_mode = mode;
    // ComputeStep reads the mode and both limits, so they are stored first, while m_n is taken
    // only once the count has been accepted.
    if (ComputeStep(n) != 0) {
        *err = 2;
        return;
    }
    m_n = n;
    *err = mode == LEVELS || mode == STEPS ? makeScale() : 0;
}

GcColorBar::GcColorBar(const GcColorBar& other)
{
    CopyFrom(other);
}

GcColorBar& GcColorBar::operator=(const GcColorBar& other)
{
    if (this != &other) {
        // CopyFrom overwrites the table pointers without freeing them, so the old tables must go
        // first. This also leaves the pointers null when the other bar has no tables.
        clear();
        CopyFrom(other);
    }
    return *this;
}

GcColorBar::~GcColorBar()
{
    clear();
}

void GcColorBar::CopyFrom(const GcColorBar& other)
{
    // Each bar owns its bands: a copy gets arrays of its own.
    std::memcpy(m_title, other.m_title, sizeof m_title);
    m_left = other.m_left;
    m_bottom = other.m_bottom;
    m_width = other.m_width;
    m_height = other.m_height;
    m_flag = other.m_flag;
    m_n = other.m_n;
    m_min = other.m_min;
    m_max = other.m_max;
    m_step = other.m_step;
    m_mode = other.m_mode;
    if (other.m_levels) {
        const size_t count = static_cast<size_t>(other.m_n) + 1;
        m_levels = new double[count];
        m_red = new float[count];
        m_green = new float[count];
        m_blue = new float[count];
        std::copy_n(other.m_levels, count, m_levels);
        std::copy_n(other.m_red, count, m_red);
        std::copy_n(other.m_green, count, m_green);
        std::copy_n(other.m_blue, count, m_blue);
    }
}

int GcColorBar::ComputeStep(int n)
{
    switch (m_mode) {
    // Here the step is a reciprocal that scales a value to 0..1: limits 0 and 20 give 0.05, so the
    // value 5 maps to 0.25. Equal limits give 0 instead of a division by zero.
    case CONTINUOUS: m_step = m_max == m_min ? 0 : 1 / (m_max - m_min); return 0;
    case LEVELS:
        // A band count below 1 has no levels to make.
        if (n < 1)
            return 2;
        // The levels include both limits, so five levels from 0 to 10 lie 2.5 apart. A single
        // level has no spacing, and n - 1 would be zero.
        m_step = n == 1 ? 0 : (m_max - m_min) / (n - 1);
        return 0;
    case STEPS:
        if (n < 1)
            return 2;
        // Here the step is the height of a band: five bands from 0 to 10 are 2 high each.
        m_step = (m_max - m_min) / n;
        return 0;
    default: return 2;
    }
}

void GcColorBar::set(double a, double b, int n, int* err)
{
    int dummy = 0;
    if (!err)
        err = &dummy;
    double min, max;
    adjustMinMax(a, b, min, max);
    // ComputeStep works on the members, so the new limits go in before the check and the old ones
    // are put back on failure. A rejected count does not touch m_step or the tables, so the
    // previous scale stays whole.
    const double oldMin = m_min, oldMax = m_max;
    m_min = min;
    m_max = max;
    if (ComputeStep(n) != 0) {
        m_min = oldMin;
        m_max = oldMax;
        *err = 2;
        return;
    }
    m_n = n;
    *err = m_mode == LEVELS || m_mode == STEPS ? makeScale() : 0;
}

void GcColorBar::adjustMinMax(double a, double b, double& min, double& max)
{
    min = std::min(a, b);
    max = std::max(a, b);
    // Equal limits are spread by half their size to each side, so 4 and 4 become 2 to 6. Zero has
    // no size to go by and gets -0.5 to 0.5.
    if (min == max) {
        const double v = min;
        if (v == 0) {
            min = -0.5;
            max = 0.5;
        } else {
            min = v - std::abs(v) / 2;
            max = v + std::abs(v) / 2;
        }
    }
}

void GcColorBar::clear()
{
    delete[] m_levels;
    delete[] m_red;
    delete[] m_green;
    delete[] m_blue;
    // With the pointers reset, a second clear() does nothing, and other methods can test m_levels
    // to see whether tables exist.
    m_levels = nullptr;
    m_red = m_green = m_blue = nullptr;
}

int GcColorBar::makeScale()
{
    clear();
    if ((m_mode != LEVELS && m_mode != STEPS) || m_n < 1)
        return 2;
    // The extra entry holds the top edge of the last band in STEPS mode.
    const size_t count = static_cast<size_t>(m_n) + 1;
    // A failed allocation gives null here instead of throwing, so the arrays already obtained can
    // be freed and the failure returned as a code.
    m_levels = new (std::nothrow) double[count];
    m_red = new (std::nothrow) float[count];
    m_green = new (std::nothrow) float[count];
    m_blue = new (std::nothrow) float[count];
    if (!m_levels || !m_red || !m_green || !m_blue) {
        clear();
        return 2;
    }
    std::fill_n(m_levels, count, 0.0);
    std::fill_n(m_red, count, 0.0f);
    std::fill_n(m_green, count, 0.0f);
    std::fill_n(m_blue, count, 0.0f);
    // One band would divide by m_n - 1 = 0 below. It takes the middle colour, green, with the
    // lower limit as its level in STEPS mode and the midpoint in LEVELS mode.
    if (m_n == 1) {
        setColorlev(0.5, &m_red[0], &m_green[0], &m_blue[0]);
        m_levels[0] = m_mode == STEPS ? m_min : (m_min + m_max) / 2;
    } else {
        for (int i = 0; i < m_n; ++i) {
            // The first band is pure blue and the last pure red. Five bands get 0, 0.25, 0.5, 0.75
            // and 1: blue, cyan, green, yellow and red.
            setColorlev(static_cast<double>(i) / (m_n - 1), &m_red[i], &m_green[i], &m_blue[i]);
            m_levels[i] = m_min + i * m_step;
        }
    }
    // The top of the last band, which the bar prints, for any band count.
    if (m_mode == STEPS)
        m_levels[m_n] = m_max;
    return 0;
}

// Moves one colour component per quarter of the range 0..1, so neighbouring pieces meet without a
// jump: 0.1 gives green 0.4 with full blue. Values beyond the ends stay blue or red.
void GcColorBar::setColorlev(double v, float* r, float* g, float* b)
{
    double red, green, blue;
    if (v < 0) {
        red = 0, green = 0, blue = 1;
    } else if (v < 0.25) {
        red = 0, green = 4 * v, blue = 1;
    } else if (v < 0.5) {
        red = 0, green = 1, blue = 2 - 4 * v;
    } else if (v < 0.75) {
        red = 4 * v - 2, green = 1, blue = 0;
    } else if (v < 1) {
        red = 1, green = 4 - 4 * v, blue = 0;
    } else {
        red = 1, green = 0, blue = 0;
    }
    *r = static_cast<float>(red);
    *g = static_cast<float>(green);
    *b = static_cast<float>(blue);
}

int GcColorBar::getColord(double x, float* r, float* g, float* b) const
{
    // The result only reports that x lies outside the limits. A colour is still delivered, that of
    // the nearer end.
    const int outside = x < m_min || x > m_max ? 1 : 0;
    if (m_mode == CONTINUOUS) {
        setColorlev((x - m_min) * m_step, r, g, b);
        return outside;
    }
    if (!m_levels)
        return outside;
    // Bands 0 .. n - 1 carry colours in both banded modes.
    int band = 0;
    // Searching from the top finds the highest level not above x, and an x below every level stays
    // in band 0. In STEPS mode with five bands from 0 to 10, x = 5 passes 8 and 6 and stops at
    // level 4, band 2.
    for (int i = m_n - 1; i >= 0; --i)
        if (m_levels[i] <= x) {
            band = i;
            break;
        }
    *r = m_red[band];
    *g = m_green[band];
    *b = m_blue[band];
    return outside;
}

void GcColorBar::getColori(int i, float* r, float* g, float* b) const
{
    if (m_mode == CONTINUOUS || !m_levels)
        return;
    // An index outside the bands takes the first or last colour.
    i = std::clamp(i, 0, m_n - 1);
    *r = m_red[i];
    *g = m_green[i];
    *b = m_blue[i];
}

void GcColorBar::getBorder(int i, double* level) const
{
    if (m_mode == CONTINUOUS || !m_levels)
        return;
    i = std::max(i, 0);
    // STEPS has one border more than it has bands, so index m_n is valid there and gives the upper
    // limit. LEVELS ends at m_n - 1.
    if (m_mode == STEPS)
        i = std::min(i, m_n);
    else
        i = std::min(i, m_n - 1);
    *level = m_levels[i];
}

void GcColorBar::getBorderColor(int i, double* level, float* r, float* g, float* b) const
{
    if (m_mode == CONTINUOUS || !m_levels)
        return;
    i = std::clamp(i, 0, m_n - 1);
    *level = m_levels[i];
    *r = m_red[i];
    *g = m_green[i];
    *b = m_blue[i];
}

void GcColorBar::setTitle(const char* title)
{
    // Clearing the buffer gives strncat an empty string to append to. A longer title is cut so
    // that the terminating zero still fits.
    std::memset(m_title, 0, sizeof m_title);
    if (title)
        std::strncat(m_title, title, sizeof m_title - 1);
}

void GcColorBar::drawBar(platform::Painter2D* painter, Renderer* renderer) const
{
    int vx, vy, vw, vh;
    renderer->GetViewport(vx, vy, vw, vh);
    // The bar stands where its owner placed it: two bars side by side
    // must not cover each other.
    const double left = vx + m_left * vw;
    // Painter y grows downwards, so the bar's foot has the larger y. A viewport at 0 with height
    // 500 puts the foot at 450 and the top at 50, with the title above it at 30.
    const double bottom = 2.0 * vy + vh - (vy + 0.1 * vh);
    const double width = 0.03 * vw;
    const double height = 0.8 * vh;
    platform::FontDesc font;
    font.height = static_cast<int>(height / -40);
    font.weight = 700;
    font.family = platform::FontDesc::FAMILY_SANS;
    font.face = "FONT";
    painter->SetFont(font);
    const platform::ColorRef foreground = static_cast<platform::ColorRef>(renderer->GetForegroundColor().GetRgb());
    painter->SetBkColor(static_cast<platform::ColorRef>(renderer->GetBackgroundColor().GetRgb()));
    painter->SetTextColor(foreground);
    // A bar without tables shows only its title.
    if (m_levels && m_n >= 1) {
        const double band = height / m_n;
        for (int i = 0; i < m_n; ++i) {
            const Color4V colour(m_red[i], m_green[i], m_blue[i], 1.0f);
            const int l = static_cast<int>(left), r = static_cast<int>(left + width);
            // The top of one band and the foot of the next come from the same expression, so
            // rounding to pixels leaves no gap between them.
            const int t = static_cast<int>(bottom - (i + 1) * band), b = static_cast<int>(bottom - i * band);
            painter->FillRect(l, t, r, b, static_cast<platform::ColorRef>(colour.GetRgb()));
            painter->FrameRect(l, t, r, b, foreground);
        }
        for (int i = 0; i <= m_n; ++i) {
            double level = 0;
            getBorder(i, &level);
            CString text;
            text.Format("%5.3e", level);
            const platform::TextExtent extent = painter->GetTextExtent(text);
            // Subtracting half the text height centres each number on its band edge.
            painter->TextOut(static_cast<int>(left + 1.1 * width), static_cast<int>(bottom - i * band) - extent.cy / 2,
                             text);
        }
    }
    painter->TextOut(static_cast<int>(left), static_cast<int>(bottom - 1.05 * height), m_title);
}

} // namespace velt::gc

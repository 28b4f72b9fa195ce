#include "Velt2D/GlExports.h"

#include "platform/NumericLocale.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

int area[4];

// The exponent as "%+8.1e" prints it: rounded to two significant digits.
int ExponentOf(float v)
{
    char text[64];
    platform::FormatCInto(text, sizeof text, "%+8.1e", static_cast<double>(v));
    return std::strlen(text) > 5 ? std::atoi(text + 5) : 0;
}

// Characters of a whole number printed as an integer.
int WholeLength(float v)
{
    char text[64];
    return platform::FormatCInto(text, sizeof text, "%.0f", static_cast<double>(v));
}

bool IsWhole(float v)
{
    return v - std::floor(v) == 0;
}

} // namespace

extern "C" {

void com_GLClear(int)
{
}
void com_GLFrontBuffer()
{
}
void com_GLBackBuffer()
{
}
void com_GLFlush()
{
}
void com_GLCallView()
{
}

void com_GLInitBuffers()
{
    com_GLBackBuffer();
    com_GLClear(0);
}

void com_GLInitView()
{
    com_GLDrawingArea(0, 0, 1, 1);
}

void com_GLDrawingArea(int x, int y, int w, int h)
{
    area[0] = x;
    area[1] = y;
    area[2] = w;
    area[3] = h;
}

void com_GLDrawingAreaSize(int w, int h)
{
    com_GLDrawingArea(0, 0, w, h);
}

int* com_GLGetDrawingArea()
{
    return area;
}

void com_GLInit(int w, int h)
{
    com_GLInitView();
    com_GLInitBuffers();
    com_GLDrawingAreaSize(w, h);
}

double com_GLManInt(double x)
{
    if (x > 0) {
        const double f = std::floor(x);
        return x - f >= 0.5 ? f + 1 : f;
    }
    const double c = std::ceil(x);
    return c - x >= 0.5 ? c - 1 : c;
}

int com_GLCalcGraphIndex(float a, float b, float* scale)
{
    int e;
    if (a == 0)
        e = ExponentOf(b);
    else if (b == 0)
        e = ExponentOf(a);
    else {
        const int ea = ExponentOf(a), eb = ExponentOf(b);
        e = ea > eb ? ea : eb;
    }
    if (scale)
        *scale = static_cast<float>(std::pow(10.0, e));
    return e;
}

int com_GLIsGraphGradInt(float first, float step)
{
    if (!IsWhole(step) || !IsWhole(first))
        return 0;
    // Whole values print as "%d" would, without going through an int.
    if (WholeLength(step) > 7)
        return 0;
    return WholeLength(first) <= 7 ? 1 : 0;
}

} // extern "C"

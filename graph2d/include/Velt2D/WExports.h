#pragma once
// C entry points that draw on a device context, with colours as three
// floats 0..1 (each times 255, cut to 0..255). Pen styles: 1 dash, 2 dot,
// 3 dash-dot, 4 dash-dot-dot, anything else solid.
#include "platform/ui/Gdi.h"

#pragma GCC visibility push(default)

extern "C" {

void com_WBkColor(CDC* dc, float r, float g, float b);
void com_WTextOut(CDC* dc, const char* text, int x, int y, float r, float g, float b);
void com_WFillRect(CDC* dc, int x1, int y1, int x2, int y2, float r, float g, float b);
void com_WFrameRect(CDC* dc, int x1, int y1, int x2, int y2, float r, float g, float b);
void com_WPolyline(CDC* dc, int x1, int y1, int x2, int y2, float r, float g, float b);
// A one-pixel line; when flag is 0 an asterisk is first written centred on
// (x1, y1).
void com_WPolylineA(CDC* dc, int x1, int y1, int x2, int y2, float r, float g, float b, int style, int flag);
// Markers at the n points (unless marker is -1: 0 asterisk, 1 filled
// circle, 2 filled square, 3 filled triangle, each 11 pixels across), then
// a one-pixel line through them.
void com_WPolylineB(CDC* dc, int* x, int* y, int n, float r, float g, float b, int style, int marker);

} // extern "C"

#pragma GCC visibility pop

#pragma once
// C entry points of the graph library: a drawing-area record, kept for
// callers of the old drawing interface (the buffer and view calls do
// nothing), and the numeric helpers of the axis labels.

#pragma GCC visibility push(default)

extern "C" {

void com_GLClear(int);
void com_GLFrontBuffer();
void com_GLBackBuffer();
void com_GLFlush();
void com_GLCallView();
void com_GLInitBuffers();
// Drawing area 0, 0, 1, 1.
void com_GLInitView();
void com_GLDrawingArea(int x, int y, int w, int h);
void com_GLDrawingAreaSize(int w, int h);
// The process-wide drawing area: x, y, w, h.
int* com_GLGetDrawingArea();
void com_GLInit(int w, int h);

// x rounded to the nearest whole number, halves away from zero.
double com_GLManInt(double x);
// The decimal exponent shared by the labels of an axis from a to b: that
// of the larger of the two ends' exponents, each end first rounded to two
// significant digits (the exponent of b when a is 0, of a when b is 0);
// *scale is 10 to that power.
int com_GLCalcGraphIndex(float a, float b, float* scale);
// 1 when first and step are whole numbers that print in at most seven
// characters each, so the labels can be shown as integers.
int com_GLIsGraphGradInt(float first, float step);

} // extern "C"

#pragma GCC visibility pop

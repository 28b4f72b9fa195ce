#pragma once
// The colour scale of the trajectory views: maps a value to a rainbow
// colour, continuously or in bands, and paints the scale as a column of
// bands with their levels and a title over the 3D picture.
#include "platform/Painter2D.h"

#pragma GCC visibility push(default)

namespace velt::gc {

class Renderer;

class GcColorBar {
public:
    enum GCTYPE { CONTINUOUS = 0, LEVELS = 1, STEPS = 2 };

    GcColorBar();
    GcColorBar(double min, double max, int n, GCTYPE mode, int* err);
    GcColorBar(const GcColorBar& other);
    GcColorBar& operator=(const GcColorBar& other);
    ~GcColorBar();

    void set(double a, double b, int n, int* err);
    static void adjustMinMax(double a, double b, double& min, double& max);
    // 0 when done; 2 in mode 0 (no bands).
    int makeScale();
    // 1 when x lies outside min..max.
    int getColord(double x, float* r, float* g, float* b) const;
    void getColori(int i, float* r, float* g, float* b) const;
    void getBorder(int i, double* level) const;
    void getBorderColor(int i, double* level, float* r, float* g, float* b) const;
    void setTitle(const char* title);
    const char* getTitle() const { return m_title; }
    void clear();
    void drawBar(platform::Painter2D* painter, Renderer* renderer) const;

    int getDivisions() const { return m_n; }
    GCTYPE getMode() const { return m_mode; }
    void setMode(GCTYPE mode) { m_mode = mode; }
    double getMin() const { return m_min; }
    double getMax() const { return m_max; }
    double getStep() const { return m_step; }

    // The rainbow over 0..1: blue, cyan, green, yellow, red.
    static void setColorlev(double v, float* r, float* g, float* b);

    float m_left = 0.85f, m_bottom = 0.1f, m_width = 0.03f, m_height = 0.8f;
    int m_flag = 1;

private:
    void CopyFrom(const GcColorBar& other);
    int ComputeStep(int n);

    char m_title[21] = {};
    int m_n = 0;
    double m_min = 0, m_max = 0, m_step = 0;
    double* m_levels = nullptr;
    float* m_red = nullptr;
    float* m_green = nullptr;
    float* m_blue = nullptr;
    GCTYPE m_mode = STEPS;
};

} // namespace velt::gc

#pragma GCC visibility pop

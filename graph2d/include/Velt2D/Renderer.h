#pragma once
// The painter of a graph view: draws an attached configuration onto a
// device context (frame, band separators, titles, graduated axes with a
// shared "x10" exponent, curves or histogram bars clipped to their band,
// legend), keeps the view's zoom and text comments, finds the curve or
// point under the mouse and writes the configuration as CSV.
//
// Coordinates are device pixels, x to the right, y down. The plot is the
// viewport less the configuration's margins; with stacked graphs each
// takes an equal band of it, graph 0 at the bottom. The painter refers to
// its configuration and never frees it.
#include "Velt2D/CommentList.h"
#include "Velt2D/GcGraphConfig.h"
#include "Velt2D/GlDraw.h"

#include <cstdio>
#include <memory>
#include <string>

#pragma GCC visibility push(default)

namespace velt::g2d {

class Renderer : public GlDraw {
public:
    enum BKTYPE { BLACK = 0, WHITE = 1 };

    Renderer();
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Viewport 0, 0, w, h.
    void init(int w, int h);
    void setViewport(int x, int y, int w, int h);
    void getViewport(int v[4]) const;

    // White for 1, black for anything else.
    void setBackground(int b);
    BKTYPE getBackground() const { return m_background; }
    void setBackgroundBlack() { setBackground(BLACK); }
    void setBackgroundWhite() { setBackground(WHITE); }
    // Fills r with the background colour.
    void clear(CDC* dc, const CRect* r);

    // Attaches a configuration (not taken over); deleteGraph detaches it.
    void set(GcGraphConfig* c);
    void deleteGraph();
    GcGraphConfig* getGcGraphConfig() const { return m_config; }

    // Nothing is drawn without a configuration, without graphs, or when
    // graph 0 has no lines. Points, steps and ranges that are not finite
    // draw nothing.
    void drawGraph(CDC* dc);

    // Zooms so that the rectangle (window pixels) fills the plot; zooms
    // compound. A rectangle of no width or height changes nothing.
    void zoomGraph(float x1, float y1, float x2, float y2);
    void resetGraph();
    float getZoomX() const { return m_zoomX; }
    float getZoomY() const { return m_zoomY; }

    // The curve under (x, y): the nearest segment less than 10 pixels
    // above or below it (on histograms, the bar under it). 1 with the
    // graph and line on a hit, else 0 and both left alone. With a dc, a
    // curve hit is highlighted there (drawPickedLine).
    int pickGraph(CDC* dc, int x, int y, int& graph, int& line);
    // The point within about 3 pixels of (x, y) (on histograms, the bar
    // under it): 1 with graph, line and vertex on a hit. With a dc, a point
    // hit is circled there (drawPickedPoint).
    int pickGraph(CDC* dc, int x, int y, int& graph, int& line, int& vertex) const;
    // The highlights of a curve hit (every point marked in the line's
    // complementary colour) and of a point hit (a magenta circle).
    void drawPickedLine(CDC* dc, int graph, int line) const;
    void drawPickedPoint(CDC* dc, int graph, int line, int vertex) const;

    // Comments, drawn over the graph after it.
    void drawComments(CDC* dc);
    // Draws one new comment (when dc is given) and adds it; returns its
    // numbered text.
    CString drawComment(CDC* dc, const CString& text, const LOGFONT& font, COLORREF colour, CPoint pos);
    // The oldest comment whose text box (measured on dc in its font)
    // holds (x, y), edges included: its numbered text, with size, font and
    // colour filled in. Without one: an empty text and a 0 x 0 size.
    CString getComment(CDC* dc, int x, int y, CSize& size, LOGFONT& font, COLORREF& colour);
    void moveComment(int x, int y, const CString& numbered);
    void changeFont(const CString& numbered, const LOGFONT& font, COLORREF colour);
    void deleteComment(const CString& numbered);
    void deleteComments();
    CommentList* getComments() const { return m_comments.get(); }

    // The attached configuration as CSV (once for every set since the last
    // deleteGraph; nothing when none is attached). The path form answers 1
    // when the file was written, 0 (an older file kept) when it could not.
    void writeCsv(FILE* f);
    int writeCsv(const char* path);

protected:
    // Removes trailing zeros, then a trailing point.
    void trimZeros(CString& s) const;
    // The horizontal axis counts histogram classes.
    int isIcg() const;

private:
    struct Geometry;
    struct Band;
    bool MakeGeometry(Geometry& g) const;
    bool MakeBand(const Geometry& g, int graph, Band& band) const;
    // visit(graph, band, line, GcGLine) for every line with points of every
    // graph whose band shows in the plot.
    template <class Visit>
    void ForEachShownLine(const Geometry& g, Visit visit) const;
    // The line of a pick, when it is there to be highlighted.
    const GcGLine* PickedLine(int graph, int line, Geometry& g, Band& band) const;
    void AppendCsv(std::string& text) const;
    double Px(const Geometry& g, double x) const;
    double Py(const Geometry& g, const Band& band, double v) const;
    CString Label(double value, bool integral, float scale, double step) const;
    void DrawExponent(CDC* dc, CFont& exponentFont, CFont& labelFont, int e, double x0, double y0, int rgb[3]);
    void DrawHorizontalAxis(CDC* dc, const Geometry& g, CFont& f1, CFont& f2, int fg[3]);
    void DrawVerticalAxis(CDC* dc, const Geometry& g, int i, CFont& f1, CFont& f2, int fg[3]);
    void DrawCurves(CDC* dc, const Geometry& g);
    void DrawLegend(CDC* dc, const Geometry& g, CFont& f2);

    int m_viewport[4] = {0, 0, 1, 1};
    BKTYPE m_background = BLACK;
    std::unique_ptr<CommentList> m_comments;
    int m_attached = 0;
    GcGraphConfig* m_config = nullptr;
    float m_zoomX = 1, m_zoomY = 1;
    float m_offX = 0, m_offY = 0;
    double m_legendMargin = 0; // the right margin the last drawing's legend needed; 0: the configured one
};

} // namespace velt::g2d

#pragma GCC visibility pop

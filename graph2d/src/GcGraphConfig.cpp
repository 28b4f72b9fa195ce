#include "Velt2D/GcGraphConfig.h"

#include "CsvText.h"

#include <cstring>

namespace velt::g2d {

GcGraphConfig::GcGraphConfig(TYPE t)
    : type(t), histType(0), superpose(0), commonAxis(1), ngraph(0), graph(nullptr), vtitle {}, htitle {},
      marginLeft(0.15), marginRight(0.2), marginBottom(0.2), marginTop(0.05)
{
}

GcGraphConfig::GcGraphConfig(int n, GcGraph* g, char* vt, char* ht, double left, double right, double bottom,
                             double top, TYPE t)
    : GcGraphConfig(t)
{
    set(n, g, vt, ht, left, right, bottom, top, t);
}

void GcGraphConfig::set(int n, GcGraph* g, char* vt, char* ht, double left, double right, double bottom, double top,
                        TYPE t)
{
    type = t;
    setGraph(n, g);
    setVtitle(vt);
    setHtitle(ht);
    setMargin(left, right, bottom, top);
}

void GcGraphConfig::setGraph(int n, GcGraph* g)
{
    if (n < 1 || !g) {
        ngraph = 0;
        graph = nullptr;
    } else {
        ngraph = n;
        graph = g;
    }
}

void GcGraphConfig::setVtitle(char* t)
{
    if (t) {
        std::strncpy(vtitle, t, kTitleChars);
        vtitle[kTitleChars] = '\0';
    }
}

void GcGraphConfig::setHtitle(char* t)
{
    if (t) {
        std::strncpy(htitle, t, kTitleChars);
        htitle[kTitleChars] = '\0';
    }
}

void GcGraphConfig::setMargin(double left, double right, double bottom, double top)
{
    auto fraction = [](double m) { return m >= 0 && m < 1; };
    if (fraction(left) && fraction(right) && fraction(bottom) && fraction(top) && left + right < 1 &&
        bottom + top < 1) {
        marginLeft = left;
        marginRight = right;
        marginBottom = bottom;
        marginTop = top;
    } else
        marginLeft = marginRight = marginBottom = marginTop = 0.15;
}

void GcGraphConfig::deleteContents()
{
    for (int i = 0; graph && i < ngraph; ++i) {
        GcGraph& g = graph[i];
        for (int j = 0; g.line && j < g.nline; ++j)
            delete[] g.line[j].vertex;
        delete[] g.line;
        g.line = nullptr;
        g.nline = 0;
    }
    delete[] graph;
    graph = nullptr;
    ngraph = 0;
}

void GcGraphConfig::appendCsv(std::string& out) const
{
    const std::string horizontal = Bounded(htitle, kTitleChars);
    for (int i = 0; graph && i < ngraph; ++i) {
        graph[i].appendCsv(out, horizontal.c_str());
        out += '\n';
    }
}

void GcGraphConfig::writeCsv(FILE* f)
{
    WriteCsvTo(f, [this](std::string& text) { appendCsv(text); });
}

int GcGraphConfig::writeCsv(const char* path)
{
    return WriteCsvTo(path, [this](std::string& text) { appendCsv(text); });
}

} // namespace velt::g2d

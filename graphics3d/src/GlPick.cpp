/*
 * Finds what is drawn near a point or inside a rectangle with OpenGL's selection mode. BeginPick
 * or MBeginPick allocates the buffers and narrows the projection to the region, the caller draws
 * while setting pick names, and the matching EndPick or MEndPick reads the hit records into
 * m_names. The projection stays narrowed afterwards, until the view is loaded again.
 */
#include "VeltGC/GlPick.h"

#include "GlMatrix.h"
#include "VeltGC/GlView.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace velt::gc {

GlPick::GlPick()
{
    Init();
}

GlPick::~GlPick()
{
    FreeBuffers();
}

void GlPick::Init()
{
    // Frees what an earlier pick left, so that a renderer set up again in a
    // new context does not leak its buffers.
    FreeBuffers();
    m_pickRange = 15;
    m_nameCount = 0;
}

void GlPick::FreeBuffers()
{
    delete[] m_select;
    delete[] m_names;
    m_select = nullptr;
    m_names = nullptr;
    m_selectSize = 0;
    m_nameSize = 0;
}

void GlPick::Open(GlView* view, double cx, double cy, double w, double h, int selectSize)
{
    view->CallView();
    // GL refuses a new selection buffer once selection mode is on, so this comes before
    // glRenderMode.
    glSelectBuffer(selectSize, reinterpret_cast<GLuint*>(m_select));
    glRenderMode(GL_SELECT);
    glInitNames();
    // glLoadName is an error on an empty name stack, so one bottom entry is pushed here; both
    // readers skip it.
    glPushName(static_cast<GLuint>(-1));
    const int* vp = view->GetViewport();
    // A pick region narrower than a pixel would divide by zero.
    w = std::max(w, 1.0);
    h = std::max(h, 1.0);
    const glmatrix::Mat pick = glmatrix::Pick(cx, cy, w, h, vp);
    // The pick matrix goes on the left: it enlarges the region after the view's own projection.
    const glmatrix::Mat m = glmatrix::Multiply(pick, glmatrix::Load(view->GetProjectionMatrix()));
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(m.data());
}

void GlPick::BeginPick(GlView* view, int x, int y, int hits, int depth)
{
    FreeBuffers();
    hits = std::max(hits, 1);
    depth = std::max(depth, 1);
    // A hit record takes three ints plus its names, so with depth 5 a full buffer has room for two
    // names per hit, the bottom one included.
    m_selectSize = hits * depth;
    m_nameSize = depth;
    m_depth = depth;
    m_select = new int[static_cast<size_t>(m_selectSize)]();
    m_names = new int[static_cast<size_t>(m_nameSize)]();
    m_nameCount = 0;
    const int* vp = view->GetViewport();
    // Window y runs downwards and GL's upwards: in a viewport at 0 of height 100, y = 30 becomes
    // 70.
    Open(view, x, vp[1] + vp[3] - y, m_pickRange, m_pickRange, m_selectSize);
}

void GlPick::EndPick()
{
    glFlush();
    // The count is negative when the selection buffer overflowed; that pick then yields no names.
    const int hits = glRenderMode(GL_RENDER);
    m_nameCount = 0;
    if (hits <= 0 || !m_select)
        return;
    unsigned int best = std::numeric_limits<unsigned int>::max();
    const unsigned int* buf = reinterpret_cast<const unsigned int*>(m_select);
    int pos = 0;
    for (int h = 0; h < hits && pos + 3 <= m_selectSize; ++h) {
        const int n = static_cast<int>(buf[pos]);
        const unsigned int zmin = buf[pos + 1];
        const int first = pos + 3;
        pos = first + n;
        if (n < 0 || pos > m_selectSize)
            break;
        // Only a strictly farther hit is skipped, so of two hits at the same depth the later one
        // wins.
        if (zmin > best)
            continue;
        // The names below the bottom name, which every hit carries.
        const int count = std::min(std::max(n - 1, 0), m_nameSize);
        for (int i = 0; i < count; ++i)
            m_names[i] = static_cast<int>(buf[first + 1 + i]);
        m_nameCount = count;
        best = zmin;
    }
}

void GlPick::MBeginPick(GlView* view, int x1, int y1, int x2, int y2, int hits, int depth)
{
    FreeBuffers();
    hits = std::max(hits, 1);
    depth = std::max(depth, 1);
    m_selectSize = hits * depth;
    m_nameSize = hits * depth;
    m_depth = depth;
    m_select = new int[static_cast<size_t>(m_selectSize)]();
    m_names = new int[static_cast<size_t>(m_nameSize)]();
    m_nameCount = 0;
    const int* vp = view->GetViewport();
    // Corners may come in either order: x from 50 to 10 gives centre 30 and width 40 plus the pick
    // range.
    Open(view, (x1 + x2) / 2, vp[1] + vp[3] - (y1 + y2) / 2, std::abs(x1 - x2) + m_pickRange,
         std::abs(y1 - y2) + m_pickRange, m_selectSize);
}

void GlPick::MEndPick()
{
    glFlush();
    const int hits = glRenderMode(GL_RENDER);
    // Stays 0 or negative on the early return, so an overflow remains distinguishable from no hit.
    m_nameCount = hits;
    if (hits <= 0 || !m_select)
        return;
    const unsigned int* buf = reinterpret_cast<const unsigned int*>(m_select);
    int pos = 0;
    int out = 0;
    int kept = 0;
    for (int h = 0; h < hits && pos + 3 <= m_selectSize; ++h) {
        const int n = static_cast<int>(buf[pos]);
        const int first = pos + 3;
        pos = first + n;
        if (n < 0 || pos > m_selectSize || out + std::max(n, 1) > m_nameSize)
            break;
        // Each hit is stored as its count, then its names without the bottom one: names -1, 7, 4
        // become 3, 7, 4. The count thus still includes the bottom name, and a reader advances by
        // max(count, 1).
        m_names[out++] = n;
        for (int i = 1; i < n; ++i)
            m_names[out++] = static_cast<int>(buf[first + i]);
        ++kept;
    }
    // Counts only the hits stored whole, since the loop stops at the first one that does not fit.
    m_nameCount = kept;
}

void GlPick::LoadPickName(int name)
{
    // GL ignores name stack calls outside selection mode, so the same drawing code can serve
    // rendering and picking.
    glLoadName(static_cast<GLuint>(name));
}

void GlPick::PushPickName(int name)
{
    glPushName(static_cast<GLuint>(name));
}

void GlPick::PopPickName()
{
    glPopName();
}

} // namespace velt::gc

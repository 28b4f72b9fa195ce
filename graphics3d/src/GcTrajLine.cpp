/*
 * Draws one trajectory as line strips. The public draw calls all end in DrawRuns, which differs
 * only in whether it gets a matrix per step and a box to clip against. The point data stays in the
 * DbTrajLine, which is read afresh at each draw and so must still exist then.
 */
#include "VeltGC/GcTrajLine.h"

#include "VeltDB/DbTrajLine.h"
#include "VeltGC/Renderer.h"

#include <algorithm>

using namespace velt::base;
using namespace velt::db;

namespace velt::gc {

GcTrajLine::GcTrajLine(DbTrajLine* line, Color4V colour, SHAPE shape) : GcComp(colour, shape), m_line(line)
{
    m_dbComp = line;
}

void GcTrajLine::Draw(Renderer* renderer)
{
    DrawRuns(renderer, nullptr, 0, nullptr, nullptr);
}

void GcTrajLine::DrawTraj(Renderer* renderer, const double h[][3][3], int steps)
{
    DrawRuns(renderer, h, steps, nullptr, nullptr);
}

void GcTrajLine::DrawTraj(Renderer* renderer, const double h[][3][3], int steps, Vertex3D min, Vertex3D max)
{
    DrawRuns(renderer, h, steps, &min, &max);
}

void GcTrajLine::DrawRuns(Renderer* renderer, const double (*h)[3][3], int steps, const Vertex3D* min,
                          const Vertex3D* max)
{
    if (!m_shown || m_shape == SHAPE_NONE || !m_line || !m_line->points)
        return;
    // A point without a matrix of its own step cannot be placed.
    const int count = h ? std::min(m_line->count, steps) : m_line->count;
    if (count < 2)
        return;
    // The early returns come before this push, so it is always matched by the pop at the end.
    GlObject::PushAttrib();
    // A highlighted line keeps whatever colour is current, so the caller must set it.
    if (m_shape != SHAPE_HIGHLIGHT)
        renderer->Color(m_colour);
    renderer->SetLineShape(0);
    renderer->SetLineWidth(2.0f);
    auto point = [&](int p) {
        Vertex3D v = m_line->points[p].position;
        if (h) {
            double m[3][3];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    m[i][j] = h[p][i][j];
            // Each point is placed by the matrix with its own index, so one strip can pass through
            // differing matrices.
            v = v.Transform(m);
        }
        return v;
    };
    auto strip = [&](int first, int last) {
        renderer->BeginPrim(GlPrimitive::LINE_STRIP);
        for (int p = first; p <= last; ++p) {
            Vertex3D v = point(p);
            renderer->Vertex(v);
        }
        renderer->EndPrim();
    };
    int runStart = -1;
    for (int i = 0; i + 1 < count; ++i) {
        // The flag of point i governs the segment from i to i + 1. Flags 1, 1, 0, 1 on five points
        // give the strips 0 to 2 and 3 to 4; the last point's flag is not read.
        bool counts = m_line->points[i].lineFlag != 0;
        // The box is compared with the stored positions, before any matrix, and both ends of a
        // segment must be inside.
        if (counts && min)
            counts =
                m_line->points[i].position.IsInside(*min, *max) && m_line->points[i + 1].position.IsInside(*min, *max);
        if (counts) {
            if (runStart < 0)
                runStart = i;
        } else if (runStart >= 0) {
            strip(runStart, i);
            runStart = -1;
        }
    }
    if (runStart >= 0)
        strip(runStart, count - 1);
    GlObject::PopAttrib();
}

} // namespace velt::gc

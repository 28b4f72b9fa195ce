/*
 * Draws a unit cell as a wire box with optional lettered axis marks, and edits the cell parameters
 * and the line width with undo. The lengths and angles live in the DbCell, which is not owned
 * here, whereas the width belongs to the drawable. Each edit stores the old values in a record
 * before it changes anything, and ExeUndo sends them back through the same setters.
 */
#include "VeltGC/GcCell.h"

#include "VeltBS/Calc.h"
#include "VeltDB/DbCell.h"
#include "VeltGC/Renderer.h"
#include "VeltGC/UndoGcList.h"

using namespace velt::base;
using namespace velt::db;

namespace velt::gc {

GcCell::GcCell(DbCell* cell, Color4V colour, float width, SHAPE shape)
    : GcComp(colour, shape), m_cell(cell), m_width(width)
{
}

void GcCell::SetDb(DbCell* cell)
{
    m_cell = cell;
    Touch();
}

void GcCell::SetCell(double a, double b, double c, double alpha, double beta, double gamma, UndoGcList* undo)
{
    if (!m_cell)
        return;
    if (undo) {
        auto* record = new Undo;
        // The kind tells ExeUndo which fields are filled: 0 for the six cell parameters, 1 for the
        // width.
        record->kind = 0;
        record->a = m_cell->a;
        record->b = m_cell->b;
        record->c = m_cell->c;
        record->alpha = m_cell->alpha;
        record->beta = m_cell->beta;
        record->gamma = m_cell->gamma;
        undo->Register(this, record);
    }
    m_cell->a = a;
    m_cell->b = b;
    m_cell->c = c;
    m_cell->alpha = alpha;
    m_cell->beta = beta;
    m_cell->gamma = gamma;
    Touch();
}

void GcCell::SetWidth(float width, UndoGcList* undo)
{
    if (undo) {
        auto* record = new Undo;
        record->kind = 1;
        record->width = m_width;
        undo->Register(this, record);
    }
    m_width = width;
}

void GcCell::Draw(Renderer* renderer)
{
    if (m_shape == SHAPE_NONE || !m_cell)
        return;
    double h[3][3];
    // The matrix itself is not used here. The call only tests whether the parameters form a cell
    // that can be drawn.
    if (!m_cell->GetHmatrix(h))
        return;
    Vertex3D c[8];
    m_cell->GetCoord(c);
    GlObject::PushAttrib();
    // A highlighted cell keeps the colour the caller has set.
    if (m_shape != SHAPE_HIGHLIGHT)
        renderer->Color(m_colour);
    renderer->SetLineWidth(m_width);
    renderer->SetLineShape(m_shape == SHAPE_1 ? 1 : (m_shape == SHAPE_2 || m_shape == SHAPE_HIGHLIGHT ? 2 : 0));
    // Corners 0 to 3 and 4 to 7 each form a closed face, and the lines after them join corner i to
    // i + 4, which makes 4 + 4 + 4 = 12 edges.
    for (int loop = 0; loop < 2; ++loop) {
        renderer->BeginPrim(GlPrimitive::LINE_LOOP);
        for (int i = 0; i < 4; ++i)
            renderer->Vertex(c[loop * 4 + i]);
        renderer->EndPrim();
    }
    renderer->BeginPrim(GlPrimitive::LINES);
    for (int i = 0; i < 4; ++i) {
        renderer->Vertex(c[i]);
        renderer->Vertex(c[i + 4]);
    }
    renderer->EndPrim();
    GlObject::PopAttrib();

    // The marks come after PopAttrib, so they are drawn with the caller's colour and line width,
    // not those of the cell.
    if (m_axis) {
        // The order must match the letters below: a runs from corner 0 to corner 3, b to corner 4
        // and c to corner 1.
        const Vertex3D edges[3] = {c[3] - c[0], c[4] - c[0], c[1] - c[0]};
        Vertex3D s = edges[0] + edges[1] + edges[2];
        // The marks start 3% along the body diagonal, clear of the cell's own edges. In a cubic
        // cell of edge 10 with corner 0 at the origin they start at (0.3, 0.3, 0.3), each stroke
        // is 1.5 long and its letter stands 1.8 along the edge.
        s *= 0.03;
        const Vertex3D origin = c[0] + s;
        const char* letters[3] = {"a", "b", "c"};
        // Without the depth test, things drawn earlier do not hide the marks. It has to be
        // switched on again after the loop.
        renderer->DepthBufferOff();
        for (int i = 0; i < 3; ++i) {
            Vertex3D from = origin;
            Vertex3D step = edges[i];
            step *= 0.15;
            Vertex3D to = origin + step;
            renderer->BeginPrim(GlPrimitive::LINES);
            renderer->Vertex(from);
            renderer->Vertex(to);
            renderer->EndPrim();
            Vertex3D label = edges[i];
            label *= 0.18;
            label += origin;
            renderer->DrawBmpString(letters[i], label);
        }
        renderer->DepthBufferOn();
    }
}

void GcCell::Draw(Renderer* renderer, const char*)
{
    Draw(renderer);
}

void GcCell::GetArea(double& size, Vertex3D& centre) const
{
    // These defaults hold when there is no cell. If only the matrix fails, the size stays 1 but
    // the centre still comes from the cell.
    size = 1;
    centre = Vertex3D(0, 0, 0);
    if (!m_cell)
        return;
    double h[3][3];
    if (m_cell->GetHmatrix(h)) {
        size = Calc::MaxDistance(h);
        if (size == 0)
            size = 1;
    }
    centre = m_cell->GetCenter();
}

void GcCell::ExeUndo(CObject* record)
{
    if (auto* undo = dynamic_cast<Undo*>(record)) {
        // The null list keeps a replay from registering another record.
        if (undo->kind == 0)
            SetCell(undo->a, undo->b, undo->c, undo->alpha, undo->beta, undo->gamma, nullptr);
        else if (undo->kind == 1)
            SetWidth(undo->width, nullptr);
        delete undo;
        return;
    }
    GcComp::ExeUndo(record);
}

void GcCell::DelUndo(CObject* record)
{
    delete record;
}

} // namespace velt::gc

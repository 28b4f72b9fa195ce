/*
 * Shows a database trajectory as its first and last cell plus one line object per path. Create
 * builds these objects from the DbTrajectory, and DeleteContents frees them. The object owns the
 * cells and lines but only points to the database data, which must outlive the drawing. Draw first
 * passes the display box to the cells, then uses the same box to choose or clip lines according to
 * m_trajType and m_areaType. Callers can walk the lines through integer positions, optionally
 * limited to one type.
 */
#include "VeltGC/GcTrajectory.h"

#include "VeltDB/DbTrajectory.h"
#include "VeltGC/Renderer.h"

using namespace velt::base;
using namespace velt::db;

namespace velt::gc {

GcTrajectory::GcTrajectory() : GcComp(STYLE_SKELETON)
{
}

GcTrajectory::GcTrajectory(DbTrajectory* trajectory, Color4V firstColour, Color4V lastColour, float width, SHAPE shape,
                           SHAPE)
    : GcComp(STYLE_SKELETON)
{
    Create(trajectory, firstColour, lastColour, width, shape);
}

GcTrajectory::~GcTrajectory()
{
    DeleteContents();
}

void GcTrajectory::DeleteContents()
{
    delete m_firstCell;
    delete m_lastCell;
    // Nulling the pointers lets Create and the destructor both call this without a double delete.
    m_firstCell = m_lastCell = nullptr;
    for (GcTrajLine* line : m_lines)
        delete line;
    m_lines.clear();
}

void GcTrajectory::Create(DbTrajectory* trajectory, Color4V firstColour, Color4V lastColour, float width, SHAPE shape)
{
    // The old objects go first, so a null trajectory leaves this one empty, and Create can be
    // called repeatedly.
    DeleteContents();
    m_trajectory = trajectory;
    m_dbComp = trajectory;
    if (!trajectory)
        return;
    m_firstCell = new GcCell(&trajectory->firstCell, firstColour, width, shape);
    m_lastCell = new GcCell(&trajectory->lastCell, lastColour, width, shape);
    POSITION pos = trajectory->GetTrajHeadPosition();
    // GetTrajNext moves pos on by itself; the loop ends when it becomes zero.
    while (pos)
        m_lines.push_back(new GcTrajLine(trajectory->GetTrajNext(pos), Color4V(1.0f, 0.0f, 0.0f, 1.0f), SHAPE_0));
}

bool GcTrajectory::IsOfType(const GcTrajLine* line, int type) const
{
    // An out-of-range type matches nothing, so the setters that take a type then change no line.
    if (!m_trajectory || type < 0 || type >= m_trajectory->GetTrajTypeCount() || !line->GetDb())
        return false;
    // A type is an index into the trajectory's list of names, and lines belong to it by equal
    // name.
    return line->GetDb()->GetName() == *m_trajectory->GetTrajTypeAt(type);
}

void GcTrajectory::EnableTraj(int on)
{
    m_cellsShown = on;
    for (GcTrajLine* line : m_lines)
        line->EnableTraj(on);
}

void GcTrajectory::EnableTraj(int type, int on)
{
    for (GcTrajLine* line : m_lines)
        if (IsOfType(line, type))
            line->EnableTraj(on);
}

void GcTrajectory::SetColor(int type, Color4V colour)
{
    for (GcTrajLine* line : m_lines)
        if (IsOfType(line, type))
            line->SetColor(colour, nullptr);
}

// Stores the box and also writes it into the database cells behind the two cell objects, so the
// trajectory's own data changes.
void GcTrajectory::SetDispArea(Vertex3D min, Vertex3D max)
{
    m_min = min;
    m_max = max;
    for (GcCell* cell : {m_firstCell, m_lastCell})
        if (cell && cell->GetDb()) {
            cell->GetDb()->lowerCorner = min;
            cell->GetDb()->upperCorner = max;
        }
}

int GcTrajectory::InDispArea(DbTrajLine* line, int i) const
{
    if (!line || !line->points || i < 0 || i >= line->count)
        return 0;
    return line->points[i].position.IsInside(m_min, m_max);
}

int GcTrajectory::GetTrajHeadPosition() const
{
    // Positions count from 1 because 0 means the end. Three lines are walked as 1, 2, 3, 0.
    return m_lines.empty() ? 0 : 1;
}

GcTrajLine* GcTrajectory::GetTrajNext(int& pos) const
{
    if (pos < 1 || pos > static_cast<int>(m_lines.size())) {
        pos = 0;
        return nullptr;
    }
    GcTrajLine* line = m_lines[static_cast<size_t>(pos - 1)];
    pos = pos < static_cast<int>(m_lines.size()) ? pos + 1 : 0;
    return line;
}

int GcTrajectory::GetTrajHeadPosition(int type) const
{
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (IsOfType(m_lines[i], type))
            return static_cast<int>(i) + 1;
    return 0;
}

// Returns the line at pos without testing its type, so pos must come from the head call or a
// previous step for the same type. With types A, B, A, a walk over A starts at 1, moves to 3 and
// then to 0.
GcTrajLine* GcTrajectory::GetTrajNext(int type, int& pos) const
{
    if (pos < 1 || pos > static_cast<int>(m_lines.size())) {
        pos = 0;
        return nullptr;
    }
    GcTrajLine* line = m_lines[static_cast<size_t>(pos - 1)];
    int next = 0;
    for (size_t i = static_cast<size_t>(pos); i < m_lines.size(); ++i)
        if (IsOfType(m_lines[i], type)) {
            next = static_cast<int>(i) + 1;
            break;
        }
    pos = next;
    return line;
}

void GcTrajectory::Draw(Renderer* renderer)
{
    // Create may have made new cells since the box was set, so it is passed on again before they
    // draw.
    SetDispArea(m_min, m_max);
    if (m_cellsShown) {
        if (m_firstCell)
            m_firstCell->Draw(renderer);
        if (m_lastCell)
            m_lastCell->Draw(renderer);
    }
    // Lines need the step matrices; without them only the cells are drawn.
    if (!m_trajectory || !m_trajectory->matrices)
        return;
    for (GcTrajLine* line : m_lines) {
        DbTrajLine* db = line->GetDb();
        if (!db)
            continue;
        // Only the starting point decides here, and a line with no points is left out.
        if (m_trajType == TRAJ_START_IN_BOX && !InDispArea(db, 0))
            continue;
        if (m_trajType == TRAJ_ANY_IN_BOX) {
            bool any = false;
            for (int i = 0; i < db->count && !any; ++i)
                any = InDispArea(db, i) != 0;
            if (!any)
                continue;
        }
        // The tests above select whole lines; this one cuts a selected line down to its segments
        // inside the box.
        if (m_areaType != 0)
            line->DrawTraj(renderer, m_trajectory->matrices, m_trajectory->stepCount, m_min, m_max);
        else
            line->DrawTraj(renderer, m_trajectory->matrices, m_trajectory->stepCount);
    }
}

} // namespace velt::gc

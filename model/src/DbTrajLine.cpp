/*
 * Keeps a named line of trajectory points in one owned array and marks which points join the next
 * one without a change of periodic image.
 */
#include "VeltDB/DbTrajLine.h"

namespace velt::db {

DbTrajLine& DbTrajLine::operator=(const DbTrajLine& other)
{
    if (this == &other)
        return *this;
    name = other.name;
    Create(other.count);
    for (int i = 0; i < count; ++i)
        points[i] = other.points[i];
    return *this;
}

DbComp* DbTrajLine::Copy() const
{
    return new DbTrajLine(*this);
}

void DbTrajLine::Create(int count)
{
    Clear();
    if (count < 1) {
        this->count = 0;
        return;
    }
    points = new Point[static_cast<size_t>(count)];
    this->count = count;
}

void DbTrajLine::Create(const char* name, int count)
{
    this->name = name;
    Create(count);
}

void DbTrajLine::Clear()
{
    delete[] points;
    points = nullptr;
}

// The flag on point i stands for the segment to point i + 1, so the last point is refused. With
// wrapX set, images 0 and 1 in x give 0.
void DbTrajLine::SetLineFlag(int i, int wrapX, int wrapY, int wrapZ)
{
    if (i < 0 || i >= count - 1 || !points)
        return;
    Point& p = points[i];
    const Point& q = points[i + 1];
    p.lineFlag = 1;
    if ((wrapX && p.imageX != q.imageX) || (wrapY && p.imageY != q.imageY) || (wrapZ && p.imageZ != q.imageZ))
        p.lineFlag = 0;
}

} // namespace velt::db

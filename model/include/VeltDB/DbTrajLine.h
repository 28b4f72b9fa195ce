#pragma once
// The sampled path of one traced atom or molecule: one point per sampled
// step with the periodic image it lies in.
#include "VeltBS/Vertex3D.h"
#include "VeltDB/DbComp.h"

#pragma GCC visibility push(default)

namespace velt::db {

class DbTrajLine : public DbComp {
public:
    struct Point {
        velt::base::Vertex3D position; // cell fractions
        int imageX = -9999; // periodic image (cell index) on each axis; -9999 until set
        int imageY = -9999;
        int imageZ = -9999;
        int lineFlag = 0; // 1 when the segment to the next point is drawn
    };

    explicit DbTrajLine(int count = 0) { Create(count); }
    DbTrajLine(const char* name, int count) { Create(name, count); }
    DbTrajLine(const DbTrajLine& other) : DbComp() { *this = other; }
    DbTrajLine& operator=(const DbTrajLine& other);
    ~DbTrajLine() override { Clear(); }
    DbComp* Copy() const override;

    // count fresh points (none when count < 1).
    void Create(int count);
    void Create(const char* name, int count);
    // Frees the points; the count stands until the next Create.
    void Clear();
    // Marks the segment from point i to i + 1 as drawn unless the two points
    // lie in different images along an axis whose wrap flag is set.
    void SetLineFlag(int i, int wrapX, int wrapY, int wrapZ);

    Point* points = nullptr;
    int count = 0;
};

} // namespace velt::db

#pragma GCC visibility pop

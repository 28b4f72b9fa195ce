#pragma once
// The twelve edges of a periodic cell's shown box, with an optional a-b-c
// tripod at its origin; changes the lattice constants with undo.
#include "VeltGC/GcComp.h"

#pragma GCC visibility push(default)

namespace velt::db {
class DbCell;
}

namespace velt::gc {

class GcCell : public GcComp {
public:
    class Undo : public CObject {
    public:
        int kind = 0; // 0 lattice constants, 1 width
        double a = 0, b = 0, c = 0, alpha = 0, beta = 0, gamma = 0;
        float width = 0;
    };

    GcCell(velt::db::DbCell* cell, velt::base::Color4V colour, float width, SHAPE shape);

    void SetDb(velt::db::DbCell* cell);
    velt::db::DbCell* GetDb() const { return m_cell; }
    void EnableAxis(int on) { m_axis = on; }
    int IsAxisEnabled() const { return m_axis; }
    float GetWidth() const { return m_width; }
    void SetCell(double a, double b, double c, double alpha, double beta, double gamma, UndoGcList* undo = nullptr);
    void SetWidth(float width, UndoGcList* undo = nullptr);

    void Draw(Renderer* renderer) override;
    void GetArea(double& size, velt::base::Vertex3D& centre) const override;
    void ExeUndo(CObject* record) override;
    void DelUndo(CObject* record) override;

    // As Draw; the text is not drawn.
    virtual void Draw(Renderer* renderer, const char* text);

private:
    velt::db::DbCell* m_cell = nullptr;
    float m_width = 1;
    int m_axis = 0;
};

} // namespace velt::gc

#pragma GCC visibility pop

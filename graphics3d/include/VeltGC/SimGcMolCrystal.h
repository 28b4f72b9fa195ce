#pragma once
// A trajectory frame: the molecular crystal with molecules, kinds and atom
// names switched on and off, centre markers, velocity arrows and a display
// box (cell fractions centred on 0) that limits what is drawn.
// Iteration positions are 1-based indices, 0 at the end.
#include "VeltGC/GcMolCrystal.h"
#include "VeltGC/SimGcMolecule.h"

#pragma GCC visibility push(default)

namespace velt::db {
class SimDbMolCrystal;
}

namespace velt::gc {

class SimGcMolCrystal : public GcMolCrystal {
public:
    enum AREATYPE { AREA_ALL = 0, AREA_BOX = 1 };

    SimGcMolCrystal() = default;
    SimGcMolCrystal(velt::db::SimDbMolCrystal* crystal, velt::base::Color4V cellColour, float cellWidth,
                    SHAPE cellShape, STYLE style, int nameOn, int numberOn);

    void EnableMol(int on);
    void EnableCenter(int on);
    void EnableVector(int on);
    void SetCenterShape(SHAPE shape);
    void SetVectorShape(SHAPE shape);
    void SetVectorScale(int scale);
    int IsMolEnabled() const { return m_molsShown; }
    int IsCenterEnabled() const { return m_centersShown; }
    int IsVectorEnabled() const { return m_vectorsShown; }
    SHAPE GetCenterShape() const { return m_centerShape; }
    SHAPE GetVectorShape() const { return m_vectorShape; }
    int GetVectorScale() const { return m_vectorScale; }

    // By molecule type of the molecule set's type table.
    void EnableMol(int type, int on);
    void EnableCenter(int type, int on);
    void EnableVector(int type, int on);
    void SetCenterColor(int type, velt::base::Color4V colour);

    int GetMolHeadPosition() const;
    int GetMolHeadPosition(int type) const;
    // Throws std::invalid_argument for a null (0) position.
    SimGcMolecule* GetMolNext(int type, int& pos) const;

    void SetDispAreaType(AREATYPE type) { m_areaType = type; }
    AREATYPE GetDispAreaType() const { return m_areaType; }
    void SetDispArea(velt::base::Vertex3D min, velt::base::Vertex3D max);
    velt::base::Vertex3D GetMaxDispArea() const { return m_max; }
    velt::base::Vertex3D GetMinDispArae() const { return m_min; }

    void Draw(Renderer* renderer) override;
    void GetArea(double& size, velt::base::Vertex3D& centre) const override;
    void DrawMols(Renderer* renderer, double h[3][3]) override;
    void DescendMol(GcMolecule* molecule) override;

protected:
    GcMolecule* CreateGcMolecule(velt::db::DbMolecule* molecule, STYLE style, int nameOn, int numberOn) override;
    // The molecules of type `type` (none outside the type table).
    template <typename F>
    void ForType(int type, F f) const;

private:
    int m_molsShown = 1;
    int m_centersShown = 0;
    int m_vectorsShown = 0;
    SHAPE m_centerShape = SHAPE_SQUARE;
    SHAPE m_vectorShape = SHAPE_0;
    int m_vectorScale = 10;
    AREATYPE m_areaType = AREA_ALL;
    velt::base::Vertex3D m_max {0.5, 0.5, 0.5};
    velt::base::Vertex3D m_min {-0.5, -0.5, -0.5};
};

} // namespace velt::gc

#pragma GCC visibility pop

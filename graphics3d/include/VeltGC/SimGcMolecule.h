#pragma once
// A molecule of a trajectory frame: molecules and atom names switched on
// and off, a centre-of-mass marker, velocity arrows, and drawing limited
// to a display box. Iteration positions are 1-based indices, 0 at the end.
#include "VeltGC/AddGcCenter.h"
#include "VeltGC/GcMolecule.h"
#include "VeltGC/SimGcAtomV.h"
#include "VeltGC/SimGcBondV.h"

#pragma GCC visibility push(default)

namespace velt::db {
class SimDbMolecule;
}

namespace velt::gc {

class SimGcMolecule : public GcMolecule, public AddGcCenter {
public:
    SimGcMolecule();
    SimGcMolecule(velt::db::DbMolecule* molecule, STYLE style, int nameOn, int numberOn);

    void EnableMol(int on);
    // The atoms of atom type `type` of the molecule's atom set.
    void EnableMol(int type, int on);
    void EnableVector(int on);
    void EnableVector(int type, int on);
    void SetVectorShape(SHAPE shape);
    void SetVectorScale(int scale);
    void EnableCenter(int on)
    {
        if (m_centerShown != on)
            Touch();
        m_centerShown = on;
    }
    int IsSpheresOnly() const override { return !m_centerShown && GcMolecule::IsSpheresOnly(); }
    int IsCenterEnabled() const { return m_centerShown; }
    int IsMolEnabled() const { return m_shown; }
    int IsVectorEnabled() const { return m_vectorShown; }
    SHAPE GetVectorShape() const { return m_vectorShape; }
    int GetVectorScale() const { return m_vectorScale; }

    int GetAtomHeadPosition() const;
    SimGcAtomV* GetAtomNext(int& pos) const;
    int GetBondHeadPosition() const;
    SimGcBondV* GetBondNext(int& pos) const;
    int GetAtomHeadPosition(int type) const;
    SimGcAtomV* GetAtomNext(int type, int& pos) const;

    void Draw(Renderer* renderer) override;
    void Draw(Renderer* renderer, double m[3][3]) override;
    int DrawsBondsThenMarks() const override { return 0; }
    virtual void Draw(Renderer* renderer, double m[3][3], velt::base::Vertex3D min, velt::base::Vertex3D max);
    void DrawCenter(Renderer* renderer, double m[3][3]) override;
    using AddGcCenter::DrawCenter;
    void DescendAtom(GcAtomV* atom) override;

protected:
    GcAtomV* CreateGcAtomV(velt::db::DbAtomV* atom, velt::base::Color4V colour, SHAPE shape) override;
    GcBondV* CreateGcBondV(velt::db::DbBondV* bond, velt::db::DbAtomVSet* atoms, velt::base::Color4V colour,
                           float width, SHAPE shape) override;

private:
    // Whether atom i has the name of atom type `type`; false for a type
    // outside the type table.
    bool IsOfType(const GcAtomV* atom, int type) const;
    velt::base::Vertex3D Centre() const;

    int m_shown = 1;
    int m_centerShown = 0;
    int m_vectorShown = 0;
    SHAPE m_vectorShape = SHAPE_0;
    int m_vectorScale = 10;
};

} // namespace velt::gc

#pragma GCC visibility pop

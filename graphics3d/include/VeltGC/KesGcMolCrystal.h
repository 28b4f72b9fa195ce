/*
 * Adds a set of switches, values and colours to the molecular crystal, one group for each outside
 * condition. The inline setters only store what they are given, with no range check and no
 * drawing. A switch is independent of its value and colour, so switching a glyph off and on again
 * keeps both. Values and colours of the stress and the fields sit in parallel arrays, where one
 * index means the same component in both.
 */
#pragma once
// The system of an MD input document: the molecular crystal with glyphs of
// the run's outside conditions (an applied stress as arrows on the cell
// faces, field directions as arrows from the origin, translucent
// containing and cut-off spheres).
#include "VeltGC/GcMolCrystal.h"

#pragma GCC visibility push(default)

namespace velt::db {
class KesDbMolCrystal;
}

namespace velt::gc {

// KesGcZep derives from this class and overrides Draw again. The glyph state is private, so a
// derived class reaches it through the public setters and getters.
class KesGcMolCrystal : public GcMolCrystal {
public:
    KesGcMolCrystal();
    KesGcMolCrystal(velt::db::KesDbMolCrystal* crystal, velt::base::Color4V cellColour, float cellWidth,
                    SHAPE cellShape, STYLE style, int nameOn, int numberOn);

    void EnableElastic(int on) { m_elastic = on; }
    void EnableElectroStatic(int on) { m_electroStatic = on; }
    void EnableMagnetic(int on) { m_magnetic = on; }
    void EnableGravitation(int on) { m_gravitation = on; }
    void EnableContainSphere(int on) { m_containSphere = on; }
    void EnableCutoffSphere(int on) { m_cutoffSphere = on; }
    int IsElasticEnabled() const { return m_elastic; }
    int IsElectroStaticEnabled() const { return m_electroStatic; }
    int IsMagneticEnabled() const { return m_magnetic; }
    int IsGravitationEnabled() const { return m_gravitation; }
    int IsContainSphereEnabled() const { return m_containSphere; }
    int IsCutoffSphereEnabled() const { return m_cutoffSphere; }

    // The three diagonal components take slots 0 to 2 and the off-diagonal ones 3 to 5, so
    // SetElasticGam10 writes m_gam[3], whose colour is m_gamColor[3]. Each off-diagonal pair has
    // one slot: there is no separate Gam01, Gam12 or Gam20.
    void SetElasticGam00(double v) { m_gam[0] = v; }
    void SetElasticGam11(double v) { m_gam[1] = v; }
    void SetElasticGam22(double v) { m_gam[2] = v; }
    void SetElasticGam10(double v) { m_gam[3] = v; }
    void SetElasticGam21(double v) { m_gam[4] = v; }
    void SetElasticGam02(double v) { m_gam[5] = v; }
    // Slot 0 is electrostatic, 1 magnetic and 2 gravitation, the order the field colours follow
    // too.
    void SetElectroStatic(velt::base::Vertex3D v) { m_field[0] = v; }
    void SetMagnetic(velt::base::Vertex3D v) { m_field[1] = v; }
    void SetGravitation(velt::base::Vertex3D v) { m_field[2] = v; }
    void SetContainSphereR0(double r) { m_r0 = r; }
    void SetContainSphereR1(double r) { m_r1 = r; }
    void SetCutoffSphere(double r) { m_cutoff = r; }
    double GetCutoffSphere() const { return m_cutoff; }
    velt::base::Vertex3D GetElectroStatic() const { return m_field[0]; }
    double GetContainSphereR0() const { return m_r0; }
    double GetContainSphereR1() const { return m_r1; }

    // The slot numbers must stay those of the value setters, or a component would be paired with
    // another one's colour.
    void SetElasticGam00Color(velt::base::Color4V c) { m_gamColor[0] = c; }
    void SetElasticGam11Color(velt::base::Color4V c) { m_gamColor[1] = c; }
    void SetElasticGam22Color(velt::base::Color4V c) { m_gamColor[2] = c; }
    void SetElasticGam10Color(velt::base::Color4V c) { m_gamColor[3] = c; }
    void SetElasticGam21Color(velt::base::Color4V c) { m_gamColor[4] = c; }
    void SetElasticGam02Color(velt::base::Color4V c) { m_gamColor[5] = c; }
    void SetElectroStaticColor(velt::base::Color4V c) { m_fieldColor[0] = c; }
    void SetMagneticColor(velt::base::Color4V c) { m_fieldColor[1] = c; }
    void SetGravitationColor(velt::base::Color4V c) { m_fieldColor[2] = c; }
    void SetContainSphereR0Color(velt::base::Color4V c) { m_r0Color = c; }
    void SetContainSphereR1Color(velt::base::Color4V c) { m_r1Color = c; }
    void SetCutoffSphereColor(velt::base::Color4V c) { m_cutoffColor = c; }
    velt::base::Color4V GetElasticGam00Color() const { return m_gamColor[0]; }
    velt::base::Color4V GetElasticGam11Color() const { return m_gamColor[1]; }
    velt::base::Color4V GetElasticGam22Color() const { return m_gamColor[2]; }
    velt::base::Color4V GetElasticGam10Color() const { return m_gamColor[3]; }
    velt::base::Color4V GetElasticGam21Color() const { return m_gamColor[4]; }
    velt::base::Color4V GetElasticGam02Color() const { return m_gamColor[5]; }
    velt::base::Color4V GetElectroStaticColor() const { return m_fieldColor[0]; }
    velt::base::Color4V GetMagneticColor() const { return m_fieldColor[1]; }
    velt::base::Color4V GetGravitationColor() const { return m_fieldColor[2]; }
    velt::base::Color4V GetContainSphereR0Color() const { return m_r0Color; }
    velt::base::Color4V GetContainSphereR1Color() const { return m_r1Color; }
    velt::base::Color4V GetCutoffSphereColor() const { return m_cutoffColor; }

    void Draw(Renderer* renderer) override;

protected:
    // The points and colour are non-const references, so callers need named variables; a temporary
    // does not bind. The array parameter h is a pointer to the caller's rows, not a copy. The same
    // holds for the two overloads below.
    void DrawField(Renderer* renderer, velt::base::Vertex3D& from, velt::base::Vertex3D& to,
                   velt::base::Color4V& colour, double h[3][3]);
    // The overloads are told apart by their arguments: this one takes a scalar and four points,
    // the next a scalar and six.
    void DrawField(Renderer* renderer, double value, velt::base::Vertex3D& p1, velt::base::Vertex3D& p2,
                   velt::base::Vertex3D& p3, velt::base::Vertex3D& p4, velt::base::Color4V& colour, double h[3][3]);
    void DrawField(Renderer* renderer, double value, velt::base::Vertex3D& p1, velt::base::Vertex3D& p2,
                   velt::base::Vertex3D& p3, velt::base::Vertex3D& p4, velt::base::Vertex3D& p5,
                   velt::base::Vertex3D& p6, velt::base::Color4V& colour, double h[3][3]);
    // One translucent glyph sphere.
    virtual void DrawGlyphSphere(Renderer* renderer, double radius, velt::base::Vertex3D centre,
                                 velt::base::Color4V colour);

private:
    void InitGlyphs();

    // All six start at 0, which means off. The setters store the int unchanged, so the getters
    // return exactly what was passed, not a value reduced to 0 or 1.
    int m_elastic = 0, m_electroStatic = 0, m_magnetic = 0, m_gravitation = 0, m_containSphere = 0, m_cutoffSphere = 0;
    // Gam00, Gam11, Gam22, Gam10, Gam21, Gam02.
    velt::base::Color4V m_gamColor[6];
    // Indexed like m_field: a change of order in one needs the same change in the other and in the
    // accessors of both.
    velt::base::Color4V m_fieldColor[3];
    velt::base::Color4V m_r0Color, m_r1Color, m_cutoffColor;
    // The empty braces set all six components to zero, so a component that is never set reads as
    // no stress.
    double m_gam[6] = {};
    velt::base::Vertex3D m_field[3];
    double m_r0 = 0;
    double m_r1 = 0;
    double m_cutoff = 0;
};

} // namespace velt::gc

#pragma GCC visibility pop

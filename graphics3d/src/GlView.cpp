/*
 * Holds the camera of a 3D view: viewport, projection, rotation, shift and scale. The setters
 * change these parts and rebuild the projection or model-view matrix on the CPU; CallView then
 * loads the result into OpenGL. The same matrices convert between window pixels and model
 * coordinates. The Local methods turn movements given in screen axes into matrices for the model's
 * own axes, and the Gl methods act directly on the context's matrix stack.
 */
#include "VeltGC/GlView.h"

#include "GlMatrix.h"
#include "VeltBS/Calc.h"
#include "VeltBS/Vertex3D.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace velt::base;

namespace velt::gc {

using glmatrix::Mat;

GlView::GlView()
{
    // No GL call is made here, so a view can be built before a context exists.
    InitViewportContents();
    InitProjectionContents();
    InitProjectionMatrixContents();
    InitRotateContents();
    InitShiftContents();
    InitScaleContents();
    InitModelViewMatrixContents();
    InitCoordSysContents();
}

GlView::~GlView() = default;

void GlView::InitViewportContents()
{
    m_viewport[0] = 0;
    m_viewport[1] = 0;
    m_viewport[2] = 100;
    m_viewport[3] = 100;
}

void GlView::InitProjectionContents()
{
    // Kind 0 is orthographic and 2 is perspective; Ortho3D and Perspective set it.
    m_projKind = 0;
    m_areaWidth = 100;
    m_areaHeight = 100;
    m_centre[0] = m_centre[1] = m_centre[2] = 0;
    m_distance = 0;
    m_perspTimes = 20;
    m_perspAngle = 20;
}

void GlView::InitProjectionMatrixContents()
{
    glmatrix::Copy(glmatrix::Identity(), m_projMatrix);
}

void GlView::InitRotateContents()
{
    glmatrix::Copy(glmatrix::Identity(), m_rotMatrix);
    m_angle[0] = m_angle[1] = m_angle[2] = 0;
}

void GlView::InitShiftContents()
{
    m_shift[0] = m_shift[1] = m_shift[2] = 0;
}

void GlView::InitScaleContents()
{
    m_scale = 1;
}

void GlView::InitModelViewMatrixContents()
{
    glmatrix::Copy(glmatrix::Identity(), m_modelViewMatrix);
}

void GlView::InitCoordSysContents()
{
    glmatrix::Copy(glmatrix::Identity(), m_coordSys);
}

void GlView::Viewport(int x, int y, int w, int h)
{
    m_viewport[0] = x;
    m_viewport[1] = y;
    m_viewport[2] = w;
    m_viewport[3] = h;
}

void GlView::ProjectionArea(double w, double h, double cx, double cy, double cz)
{
    m_areaWidth = w;
    m_areaHeight = h;
    m_centre[0] = cx;
    m_centre[1] = cy;
    m_centre[2] = cz;
    // Both projections depend on the area, and both end by rebuilding the model-view matrix, which
    // holds the new centre.
    if (m_projKind == 0)
        Ortho3D();
    else if (m_projKind == 2)
        Perspective();
}

void GlView::GetProjectionArea(double& w, double& h, double& cx, double& cy, double& cz) const
{
    w = m_areaWidth;
    h = m_areaHeight;
    cx = m_centre[0];
    cy = m_centre[1];
    cz = m_centre[2];
}

void GlView::Ortho3D()
{
    m_projKind = 0;
    const double w = m_areaWidth, h = m_areaHeight;
    // An empty area (a hidden or minimised window) keeps the last
    // projection rather than dividing by zero.
    if (w > 0 && h > 0 && m_scale != 0) {
        // The depth range follows the larger side and ignores the scale, so zooming in does not
        // clip the model in depth. An area of 200 x 100 at scale 2 shows x from -50 to 50, y from
        // -25 to 25 and depths from -200 to 200.
        const double m = std::max(w, h);
        m_distance = 2 * m;
        const Mat p =
            glmatrix::Ortho(-w / (2 * m_scale), w / (2 * m_scale), -h / (2 * m_scale), h / (2 * m_scale), -m, m);
        glmatrix::Copy(p, m_projMatrix);
    }
    RebuildModelView();
}

void GlView::Perspective()
{
    m_projKind = 2;
    const double w = m_areaWidth, h = m_areaHeight;
    if (w > 0 && h > 0 && m_perspAngle > 0 && m_perspAngle < 180 && m_perspTimes > 0) {
        // The eye distance at which the area's height just fills the view angle. For height 100
        // and 20 degrees it is 50 * tan(80), about 284; with m_perspTimes at 20 the near plane is
        // then at about 14 and the far plane at about 5671.
        const double d = (h / 2) * std::tan((180 - m_perspAngle) / 2 * std::numbers::pi / 180);
        m_distance = d;
        glmatrix::Copy(glmatrix::Perspective(m_perspAngle, w / h, d / m_perspTimes, d * m_perspTimes), m_projMatrix);
    }
    RebuildModelView();
}

void GlView::Rotate(double angle, double x, double y, double z)
{
    ModelView(angle, x, y, z, 0, 0, 0, 1);
}

void GlView::Translate(double dx, double dy, double dz)
{
    ModelView(0, 0, 0, 0, dx, dy, dz, 1);
}

void GlView::Scale(double factor)
{
    // An orthographic view zooms by shrinking the projected area. Moving the eye would not change
    // its picture, whereas in perspective the scale shortens the eye distance.
    if (m_projKind == 0) {
        m_scale *= factor;
        Ortho3D();
    } else if (m_projKind == 2) {
        ModelView(0, 0, 0, 0, 0, 0, 0, factor);
    }
}

void GlView::ResetModelView()
{
    InitRotateContents();
    InitShiftContents();
    InitScaleContents();
    if (m_projKind == 0)
        Ortho3D();
    else
        ModelView(0, 0, 0, 0, 0, 0, 0, 1);
}

void GlView::ResetRotate()
{
    InitRotateContents();
    // Zero angle, zero shift and factor 1 add no movement; the call only refreshes the angles and
    // the matrix. The other resets and loaders use it in the same way.
    ModelView(0, 0, 0, 0, 0, 0, 0, 1);
}

void GlView::ResetShift()
{
    InitShiftContents();
    ModelView(0, 0, 0, 0, 0, 0, 0, 1);
}

void GlView::ResetScale()
{
    InitScaleContents();
    if (m_projKind == 0)
        Ortho3D();
    else
        ModelView(0, 0, 0, 0, 0, 0, 0, 1);
}

void GlView::LoadRotMatrix(double m[16])
{
    // The rotation is replaced, not combined with the old one, and the shift and scale stay.
    std::copy(m, m + 16, m_rotMatrix);
    ModelView(0, 0, 0, 0, 0, 0, 0, 1);
}

void GlView::CoordSystem(double m[16])
{
    std::copy(m, m + 16, m_coordSys);
    ModelView(0, 0, 0, 0, 0, 0, 0, 1);
}

void GlView::SetProjectionMatrix(double m[16])
{
    // Holds only until Ortho3D or Perspective next computes a projection; the stored area and
    // scale are not adapted to it.
    std::copy(m, m + 16, m_projMatrix);
}

void GlView::SetModelViewMatrix(double m[16])
{
    // Holds only until the next RebuildModelView, which starts again from the stored parts.
    std::copy(m, m + 16, m_modelViewMatrix);
}

void GlView::GetAngle(double& a, double& b, double& c) const
{
    a = m_angle[0];
    b = m_angle[1];
    c = m_angle[2];
}

void GlView::GetShift(double& x, double& y, double& z) const
{
    x = m_shift[0];
    y = m_shift[1];
    z = m_shift[2];
}

void GlView::ModelView(double angle, double ax, double ay, double az, double dx, double dy, double dz, double factor)
{
    // A zero axis has no direction to turn about, so it leaves the rotation alone.
    if (angle != 0 && (ax != 0 || ay != 0 || az != 0)) {
        // The new turn acts in screen space, in front of the turns so far.
        const Mat r = glmatrix::Multiply(glmatrix::Rotation(angle, ax, ay, az), glmatrix::Load(m_rotMatrix));
        glmatrix::Copy(r, m_rotMatrix);
    }
    // The angles are derived from the matrix each time, not added up, because successive turns
    // about different axes do not add.
    Calc::RotationAngle(m_rotMatrix, m_angle);
    m_shift[0] += dx;
    m_shift[1] += dy;
    m_shift[2] += dz;
    m_scale *= factor;
    RebuildModelView();
}

void GlView::RebuildModelView()
{
    // Read from the last product backwards, this is what happens to a point: the area's centre
    // moves to the origin, the coordinate system and the rotation are applied, perspective moves
    // it away from the eye, and the shift comes last. The model therefore turns about the area's
    // centre, and shifts follow the screen axes whatever the rotation.
    Mat m = glmatrix::Translation(m_shift[0], m_shift[1], m_shift[2]);
    if (m_projKind == 2)
        m = glmatrix::Multiply(m, glmatrix::Translation(0, 0, -m_distance / m_scale));
    m = glmatrix::Multiply(m, glmatrix::Load(m_rotMatrix));
    m = glmatrix::Multiply(m, glmatrix::Load(m_coordSys));
    m = glmatrix::Multiply(m, glmatrix::Translation(-m_centre[0], -m_centre[1], -m_centre[2]));
    glmatrix::Copy(m, m_modelViewMatrix);
}

void GlView::CallView() const
{
    glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(m_projMatrix);
    // Model-view is left as the current matrix mode, so drawing code can push and translate at
    // once.
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(m_modelViewMatrix);
}

bool GlView::Inverses(double pInv[4][4], double mInv[4][4]) const
{
    double p[4][4], m[4][4];
    glmatrix::ToRows(m_projMatrix, p);
    glmatrix::ToRows(m_modelViewMatrix, m);
    // InverseMatrix reports success with 0. The model-view is not tried when the projection has no
    // inverse.
    return Calc::InverseMatrix(p, pInv) == 0 && Calc::InverseMatrix(m, mInv) == 0;
}

void GlView::TransDev2Real(int x, int y, int depth, double& X, double& Y, double& Z) const
{
    const double vx = m_viewport[0], vy = m_viewport[1], vw = m_viewport[2], vh = m_viewport[3];
    // With an empty viewport or a matrix without inverse, X, Y and Z keep the caller's values, so
    // these should be set beforehand.
    if (vw == 0 || vh == 0)
        return;
    double pInv[4][4], mInv[4][4];
    if (!Inverses(pInv, mInv))
        return;
    // Pixels become the range -1 to 1, with y flipped because window y runs downwards. In a 100 x
    // 100 viewport at 0, pixel (75, 25) gives (0.5, 0.5); depth 0 is the near plane and 1 the far
    // plane.
    const double n[4] = {(x - vx) / vw * 2 - 1, (1 - (y - vy) / vh) * 2 - 1, depth * 2.0 - 1, 1};
    double e[4];
    for (int r = 0; r < 4; ++r)
        e[r] = pInv[r][0] * n[0] + pInv[r][1] * n[1] + pInv[r][2] * n[2] + pInv[r][3] * n[3];
    double out[3];
    for (int r = 0; r < 3; ++r)
        out[r] = mInv[r][0] * e[0] + mInv[r][1] * e[1] + mInv[r][2] * e[2] + mInv[r][3] * e[3];
    X = out[0];
    Y = out[1];
    Z = out[2];
}

void GlView::TransReal2Dev(double x, double y, double z, int& ix, int& iy, int& iz) const
{
    const double vx = m_viewport[0], vy = m_viewport[1], vw = m_viewport[2], vh = m_viewport[3];
    // One combined matrix takes the point straight to clip coordinates; its column-major layout
    // puts row r at r, 4 + r, 8 + r and 12 + r.
    const Mat pm = glmatrix::Multiply(glmatrix::Load(m_projMatrix), glmatrix::Load(m_modelViewMatrix));
    const double p[4] = {x, y, z, 1};
    double c[4];
    for (int r = 0; r < 4; ++r)
        c[r] = pm[r] * p[0] + pm[4 + r] * p[1] + pm[8 + r] * p[2] + pm[12 + r] * p[3];
    // A point level with the eye has no image. ix, iy and iz are then left unchanged.
    if (c[3] == 0 || vw == 0 || vh == 0)
        return;
    for (int r = 0; r < 3; ++r)
        c[r] /= c[3];
    // The reverse of the mapping in TransDev2Real: (0.5, 0.5) in a 100 x 100 viewport at 0 comes
    // back as pixel (75, 25).
    ix = Calc::RoundToNear(vx + (c[0] + 1) / 2 * vw);
    iy = Calc::RoundToNear(vy + (1 - (c[1] + 1) / 2) * vh);
    iz = Calc::RoundToNear((c[2] + 1) / 2);
}

void GlView::LocalModelView(double angle, double ax, double ay, double az, double dx, double dy, double dz,
                            double /*factor*/, double out[16]) const
{
    // A turn takes precedence over a shift, and with neither, out is not written, so the caller
    // should fill it first.
    double r3[3][3], c3[3][3];
    // Mat16To3X3 of a column-major matrix gives the transposed block, which
    // undoes the view's own turn.
    Calc::Mat16To3X3(const_cast<double*>(m_rotMatrix), r3);
    Calc::Mat16To3X3(const_cast<double*>(m_coordSys), c3);
    if (angle != 0 && (ax != 0 || ay != 0 || az != 0)) {
        Vertex3D v(ax, ay, az);
        // The view's rotation is undone first and the coordinate system second, the reverse of
        // their order in RebuildModelView. A transposed block is an inverse only for pure
        // rotations, so a scaled coordinate system would distort the result.
        v = v.Transform(r3);
        v = v.Transform(c3);
        glmatrix::Copy(glmatrix::Rotation(angle, v.x, v.y, v.z), out);
    } else if (dx != 0 || dy != 0 || dz != 0) {
        Vertex3D v(dx, dy, dz);
        v = v.Transform(r3);
        v = v.Transform(c3);
        glmatrix::Copy(glmatrix::Translation(v.x, v.y, v.z), out);
    }
}

void GlView::LocalRotate(double angle, double x, double y, double z, double out[16]) const
{
    LocalModelView(angle, x, y, z, 0, 0, 0, 1, out);
}

void GlView::LocalTranslate(double dx, double dy, double dz, double out[16]) const
{
    LocalModelView(0, 0, 0, 0, dx, dy, dz, 1, out);
}

void GlView::GlProjectionMode()
{
    // This and the wrappers below change the context's state, not the matrices stored in the view;
    // the next CallView overwrites what they did to the current matrices.
    glMatrixMode(GL_PROJECTION);
}

void GlView::GlModelViewMode()
{
    glMatrixMode(GL_MODELVIEW);
}

void GlView::GlPushMatrix()
{
    glPushMatrix();
}

void GlView::GlPopMatrix()
{
    glPopMatrix();
}

void GlView::GlLoadIdentity()
{
    glLoadIdentity();
}

void GlView::GlRotate(double angle, double x, double y, double z)
{
    glRotated(angle, x, y, z);
}

void GlView::GlTranslate(double x, double y, double z)
{
    glTranslated(x, y, z);
}

void GlView::GetMatrix(double angle, double x, double y, double z, double out[16])
{
    // The result is column-major, ready for glMultMatrixd, and independent of the view's state.
    glmatrix::Copy(glmatrix::Rotation(angle, x, y, z), out);
}

void GlView::GetMatrix(double x, double y, double z, double out[16])
{
    glmatrix::Copy(glmatrix::Translation(x, y, z), out);
}

} // namespace velt::gc

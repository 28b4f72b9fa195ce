#pragma once

#pragma GCC visibility push(default)

namespace velt::gc {

// How one OpenGL view looks at the scene: viewport, projection, rotation,
// shift, scale and the fixed coordinate-system matrix. Matrices are 16
// doubles in OpenGL's column-major order, built on the CPU in double
// precision and loaded with glLoadMatrixd. Angles in degrees.

class GlView {
public:
    GlView();
    GlView(const GlView& other) = default;
    GlView& operator=(const GlView& other) = default;
    virtual ~GlView();

    void Viewport(int x, int y, int w, int h);
    int* GetViewport() { return m_viewport; }
    const int* GetViewport() const { return m_viewport; }

    void ProjectionArea(double w, double h, double cx, double cy, double cz);
    void GetProjectionArea(double& w, double& h, double& cx, double& cy, double& cz) const;
    void Ortho3D();
    void Perspective();
    int IsOrtho3D() const { return m_projKind == 0; }
    int IsOrtho2D() const { return m_projKind == 1; }
    int IsPerspective() const { return m_projKind == 2; }
    void PerspectiveAngle(double angle) { m_perspAngle = angle; }
    void PerspectiveTimes(double times) { m_perspTimes = times; }
    double GetPerspectiveAngle() const { return m_perspAngle; }
    double GetPerspectiveTimes() const { return m_perspTimes; }

    void Rotate(double angle, double x, double y, double z);
    void RotateH(double a) { Rotate(a, 1, 0, 0); }
    void RotateV(double a) { Rotate(a, 0, 1, 0); }
    void RotateD(double a) { Rotate(a, 0, 0, 1); }
    void LookAtTop() { RotateH(90); }
    void LookAtBottom() { RotateH(-90); }
    void LookAtLeft() { RotateV(90); }
    void LookAtRight() { RotateV(-90); }
    void LookAtBack() { RotateV(180); }

    void Translate(double dx, double dy, double dz);
    void TranslateH(double d) { Translate(d, 0, 0); }
    void TranslateV(double d) { Translate(0, d, 0); }
    void TranslateD(double d) { Translate(0, 0, d); }

    void Scale(double factor);
    void ResetModelView();
    void ResetRotate();
    void ResetShift();
    void ResetScale();

    void LoadRotMatrix(double m[16]);
    void CoordSystem(double m[16]);
    void SetProjectionMatrix(double m[16]);
    void SetModelViewMatrix(double m[16]);
    double* GetProjectionMatrix() { return m_projMatrix; }
    double* GetModelViewMatrix() { return m_modelViewMatrix; }
    double* GetRotMatrix() { return m_rotMatrix; }
    const double* GetProjectionMatrix() const { return m_projMatrix; }
    const double* GetModelViewMatrix() const { return m_modelViewMatrix; }
    const double* GetRotMatrix() const { return m_rotMatrix; }
    const double* GetCoordSystem() const { return m_coordSys; }
    void GetAngle(double& a, double& b, double& c) const;
    void GetShift(double& x, double& y, double& z) const;
    double GetScale() const { return m_scale; }
    double GetMaxDistance() const { return m_distance / m_scale; }

    // Viewport, projection and model-view into the current context; leaves
    // the matrix mode at GL_MODELVIEW.
    void CallView() const;

    // Window pixel (y from the top) and depth 0..1 to model coordinates.
    // Outputs stay as they were for a singular matrix or an empty viewport.
    void TransDev2Real(int x, int y, int depth, double& X, double& Y, double& Z) const;
    // Model point to window pixel (y from the top) and depth 0..1; the
    // inverse of TransDev2Real. Outputs stay as they were when the point
    // cannot be mapped.
    void TransReal2Dev(double x, double y, double z, int& ix, int& iy, int& iz) const;

    void LocalRotate(double angle, double x, double y, double z, double out[16]) const;
    void LocalRotateH(double angle, double out[16]) const { LocalRotate(angle, 1, 0, 0, out); }
    void LocalRotateV(double angle, double out[16]) const { LocalRotate(angle, 0, 1, 0, out); }
    void LocalRotateD(double angle, double out[16]) const { LocalRotate(angle, 0, 0, 1, out); }
    void LocalTranslate(double dx, double dy, double dz, double out[16]) const;
    void LocalTranslateH(double d, double out[16]) const { LocalTranslate(d, 0, 0, out); }
    void LocalTranslateV(double d, double out[16]) const { LocalTranslate(0, d, 0, out); }
    void LocalTranslateD(double d, double out[16]) const { LocalTranslate(0, 0, d, out); }

    static void GlProjectionMode();
    static void GlModelViewMode();
    static void GlPushMatrix();
    static void GlPopMatrix();
    static void GlLoadIdentity();
    static void GlRotate(double angle, double x, double y, double z);
    static void GlTranslate(double x, double y, double z);
    static void GetMatrix(double angle, double x, double y, double z, double out[16]);
    static void GetMatrix(double x, double y, double z, double out[16]);

protected:
    void ModelView(double angle, double ax, double ay, double az, double dx, double dy, double dz, double factor);
    void LocalModelView(double angle, double ax, double ay, double az, double dx, double dy, double dz, double factor,
                        double out[16]) const;
    void InitViewportContents();
    void InitProjectionContents();
    void InitProjectionMatrixContents();
    void InitRotateContents();
    void InitShiftContents();
    void InitScaleContents();
    void InitModelViewMatrixContents();
    void InitCoordSysContents();
    // The model-view matrix from rotation, shift, scale and centre.
    void RebuildModelView();
    // Both inverses as row-major 4x4; false when either is singular.
    bool Inverses(double pInv[4][4], double mInv[4][4]) const;

    int m_viewport[4];
    int m_projKind;
    double m_projMatrix[16];
    double m_areaWidth;
    double m_areaHeight;
    double m_centre[3];
    double m_distance;
    double m_perspTimes;
    double m_perspAngle;
    double m_modelViewMatrix[16];
    double m_rotMatrix[16];
    double m_angle[3];
    double m_shift[3];
    double m_scale;
    double m_coordSys[16];
};

} // namespace velt::gc

#pragma GCC visibility pop

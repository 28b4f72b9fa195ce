// View state and options: matrices against a double-precision reference and
// against what the driver holds after loading them.
#include "GlTestSupport.h"
#include "VeltGC/GlCanvas.h"
#include "VeltGC/GlObject.h"
#include "VeltGC/GlOption.h"
#include "VeltGC/GlView.h"

#include <cmath>
#include <numbers>

using namespace velt::gc;

namespace {

using gltest::GlTest;

// Row-major 4x4 reference algebra, written out independently of the library.
struct M4 {
    // Starts at zero because the product adds into its elements and Persp sets just the ones that
    // differ from zero.
    double m[4][4] = {};
    static M4 Identity()
    {
        M4 r;
        for (int i = 0; i < 4; ++i)
            r.m[i][i] = 1;
        return r;
    }
    // Vectors are columns, so in a * b the right-hand matrix acts first and chains of transforms
    // read from right to left.
    M4 operator*(const M4& b) const
    {
        M4 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k)
                    r.m[i][j] += m[i][k] * b.m[k][j];
        return r;
    }
};

double Rad(double deg)
{
    return deg * std::numbers::pi / 180;
}

M4 RotX(double deg)
{
    M4 r = M4::Identity();
    const double c = std::cos(Rad(deg)), s = std::sin(Rad(deg));
    r.m[1][1] = c, r.m[1][2] = -s, r.m[2][1] = s, r.m[2][2] = c;
    return r;
}

// The sine signs are mirrored against RotX, as a right-handed turn about y requires: 90 degrees
// takes +z to +x.
M4 RotY(double deg)
{
    M4 r = M4::Identity();
    const double c = std::cos(Rad(deg)), s = std::sin(Rad(deg));
    r.m[0][0] = c, r.m[0][2] = s, r.m[2][0] = -s, r.m[2][2] = c;
    return r;
}

M4 Trans(double x, double y, double z)
{
    M4 r = M4::Identity();
    r.m[0][3] = x, r.m[1][3] = y, r.m[2][3] = z;
    return r;
}

// n and f are distances along the line of sight, so eye z = -n maps to -1 and z = -f to 1. A
// negative n puts the near plane behind the eye's origin.
M4 Ortho(double l, double r, double b, double t, double n, double f)
{
    M4 o = M4::Identity();
    o.m[0][0] = 2 / (r - l), o.m[1][1] = 2 / (t - b), o.m[2][2] = -2 / (f - n);
    o.m[0][3] = -(r + l) / (r - l), o.m[1][3] = -(t + b) / (t - b), o.m[2][3] = -(f + n) / (f - n);
    return o;
}

M4 Persp(double fovy, double aspect, double n, double f)
{
    const double cot = 1 / std::tan(Rad(fovy / 2));
    M4 p;
    p.m[0][0] = cot / aspect, p.m[1][1] = cot;
    p.m[2][2] = (f + n) / (n - f), p.m[2][3] = 2 * f * n / (n - f), p.m[3][2] = -1;
    return p;
}

// Reads column-major storage, where row r of column c is at c * 4 + r. The tolerance is absolute
// for elements up to 1 and relative above that.
void ExpectMatrix(const double* colMajor, const M4& expected, double tolerance, const char* what)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(colMajor[c * 4 + r], expected.m[r][c], tolerance * std::max(1.0, std::abs(expected.m[r][c])))
                << what << " element row " << r << " column " << c;
}

// The turned, shifted and zoomed view both tests start from.
void Arrange(GlView& view)
{
    view.Viewport(0, 0, 400, 300);
    view.ProjectionArea(40, 30, 1, 2, 3);
    view.RotateH(30);
    view.RotateV(-45);
    view.Translate(1, 2, 0);
    view.Scale(2);
}

TEST_F(GlTest, OrthographicMatricesMatchTheReference)
{
    GlView view;
    Arrange(view);
    // Zoom 2 halves the 40 x 30 box, so its half sides are 20 / 2 = 10 and 15 / 2 = 7.5. The depth
    // is not zoomed: it reaches the larger side of the area, 40, both ways.
    const M4 p = Ortho(-10, 10, -7.5, 7.5, -40, 40);
    // From the right: the area centre moves to the origin, the horizontal and vertical turns
    // follow in the order they were made, and the shift comes last. It therefore moves along the
    // screen axes whatever the turns are.
    const M4 m = Trans(1, 2, 0) * RotY(-45) * RotX(30) * Trans(-1, -2, -3);
    ExpectMatrix(view.GetProjectionMatrix(), p, 1e-12, "projection");
    ExpectMatrix(view.GetModelViewMatrix(), m, 1e-12, "model-view");
    EXPECT_DOUBLE_EQ(view.GetMaxDistance(), 40);

    view.CallView();
    double loaded[16];
    glGetDoublev(GL_PROJECTION_MATRIX, loaded);
    // Looser than the checks above, because a driver may hold its matrices in single precision.
    ExpectMatrix(loaded, p, 1e-6, "loaded projection");
    glGetDoublev(GL_MODELVIEW_MATRIX, loaded);
    ExpectMatrix(loaded, m, 1e-6, "loaded model-view");
    GLint mode = 0, viewport[4];
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(viewport[2], 400);
    EXPECT_EQ(viewport[3], 300);
}

TEST_F(GlTest, PerspectiveMatricesMatchTheReference)
{
    GlView view;
    Arrange(view);
    view.Perspective();
    // The field of view is 20 degrees, so half the height, 15, is seen under 10 degrees from 15 /
    // tan(10) = 15 * tan(80), about 85.
    const double d = 15 * std::tan(Rad(80));
    const M4 p = Persp(20, 40.0 / 30, d / 20, d * 20);
    // The zoom of 2 appears as an eye at d / 2 instead of in the projection, which keeps its near
    // and far planes at d / 20 and d * 20.
    const M4 m = Trans(1, 2, 0) * Trans(0, 0, -d / 2) * RotY(-45) * RotX(30) * Trans(-1, -2, -3);
    ExpectMatrix(view.GetProjectionMatrix(), p, 1e-12, "projection");
    ExpectMatrix(view.GetModelViewMatrix(), m, 1e-12, "model-view");
    EXPECT_NEAR(view.GetMaxDistance(), d / 2, 1e-12);

    // Zooming a perspective view moves the eye: half the distance again.
    view.Scale(2);
    // Zooms multiply: 2 * 2 = 4, hence d / 4.
    EXPECT_NEAR(view.GetMaxDistance(), d / 4, 1e-12);
    ExpectMatrix(view.GetProjectionMatrix(), p, 1e-12, "projection after zoom");

    view.CallView();
    double loaded[16];
    glGetDoublev(GL_PROJECTION_MATRIX, loaded);
    ExpectMatrix(loaded, p, 1e-6, "loaded projection");
}

TEST(GlView, ChangesAndResets)
{
    GlView view;
    view.ProjectionArea(10, 10, 0, 0, 0);
    const double before = view.GetProjectionMatrix()[0];
    view.Scale(2);
    EXPECT_DOUBLE_EQ(view.GetProjectionMatrix()[0], 2 * before) << "orthographic zoom halves the box";

    // A zero turn still rebuilds (the coordinate system is applied).
    double swap[16] = {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    // Column-major: model x goes to eye z, towards the viewer, y to the right and z up.
    view.CoordSystem(swap);
    view.Rotate(0, 1, 0, 0);
    // An axis of length zero has no direction and cannot be normalised, so this turn must leave
    // the rotation as it is.
    view.Rotate(30, 0, 0, 0);
    EXPECT_DOUBLE_EQ(view.GetModelViewMatrix()[2], 1);
    EXPECT_DOUBLE_EQ(view.GetRotMatrix()[0], 1);

    view.LookAtBack();
    view.LookAtBack();
    // Two half turns add up to none, apart from rounding. The indices divisible by 5 (0, 5, 10,
    // 15) are the diagonal.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(view.GetRotMatrix()[i], i % 5 == 0 ? 1 : 0, 1e-12) << i;

    view.RotateD(40);
    view.Translate(1, 2, 3);
    view.ResetModelView();
    double a, b, c, x, y, z;
    view.GetAngle(a, b, c);
    view.GetShift(x, y, z);
    EXPECT_EQ(a + b + c, 0);
    EXPECT_EQ(x + y + z, 0);
    EXPECT_EQ(view.GetScale(), 1);
    // The reset also takes back the zoom of 2, which in an orthographic view is part of the
    // projection.
    EXPECT_DOUBLE_EQ(view.GetProjectionMatrix()[0], before);
}

TEST(GlView, LocalTransformsLeaveTheViewAlone)
{
    GlView view;
    double out[16];
    for (double& v : out)
        v = 7;
    // A zero turn or shift writes nothing to out, so a caller cannot rely on getting an identity
    // matrix; the filler value 7 shows it.
    view.LocalRotateH(0, out);
    view.LocalTranslate(0, 0, 0, out);
    EXPECT_EQ(out[0], 7);
    view.LocalTranslateH(2.5, out);
    EXPECT_EQ(out[12], 2.5);
    EXPECT_EQ(out[13], 0);
    EXPECT_EQ(out[0], 1);

    // Turned by 90 degrees about screen y, screen x shows model +z.
    view.RotateV(90);
    const double modelView = view.GetModelViewMatrix()[0];
    // The shift is along the screen but is returned in model axes, so the view's rotation is
    // undone first: screen (1, 0, 0) becomes model (0, 0, 1).
    view.LocalTranslateH(1, out);
    EXPECT_NEAR(out[12], 0, 1e-12);
    EXPECT_NEAR(out[14], 1, 1e-12);
    EXPECT_EQ(view.GetModelViewMatrix()[0], modelView);
}

TEST(GlView, TransDev2RealCorners)
{
    GlView view;
    view.Viewport(10, 20, 200, 100);
    double X = 9, Y = 9, Z = 9;
    // No area has been set, so the result is the plain -1 to 1 cube. Device y counts downwards,
    // which is why the top left corner gives y = 1.
    view.TransDev2Real(10, 20, 0, X, Y, Z);
    EXPECT_DOUBLE_EQ(X, -1);
    EXPECT_DOUBLE_EQ(Y, 1);
    EXPECT_DOUBLE_EQ(Z, -1);
    view.TransDev2Real(210, 120, 1, X, Y, Z);
    EXPECT_DOUBLE_EQ(X, 1);
    EXPECT_DOUBLE_EQ(Y, -1);
    EXPECT_DOUBLE_EQ(Z, 1);

    // An orthographic view: the window centre at depth 0.5 is the area centre.
    view.ProjectionArea(20, 10, 3, 4, 5);
    view.TransDev2Real(110, 70, 0, X, Y, Z);
    EXPECT_NEAR(X, 3, 1e-12);
    EXPECT_NEAR(Y, 4, 1e-12);
    EXPECT_NEAR(Z, 5 + 20, 1e-12) << "depth 0 is the near plane, m = 20 in front";
    int ix = 0, iy = 0, iz = 0;
    view.TransReal2Dev(3, 4, 5, ix, iy, iz);
    EXPECT_EQ(ix, 110);
    EXPECT_EQ(iy, 70);
    // Half the 20 x 10 area to the left and up, and 20 back, is the top left far corner: device
    // (10, 20) at depth 1.
    view.TransReal2Dev(3 - 10, 4 + 5, 5 - 20, ix, iy, iz);
    EXPECT_EQ(ix, 10);
    EXPECT_EQ(iy, 20);
    EXPECT_EQ(iz, 1) << "20 behind the centre is the far plane";

    // Singular or empty: the outputs stay.
    double zero[16] = {};
    GlView singular;
    // This matrix has no inverse, so no point can be computed; the caller's 42 must survive.
    singular.SetProjectionMatrix(zero);
    X = Y = Z = 42;
    singular.TransDev2Real(5, 5, 0, X, Y, Z);
    EXPECT_EQ(X, 42);
    GlView empty;
    empty.Viewport(0, 0, 0, 0);
    empty.TransDev2Real(5, 5, 0, X, Y, Z);
    EXPECT_EQ(Y, 42);
}

TEST(GlView, EmptyAreaKeepsTheLastMatrices)
{
    GlView view;
    view.ProjectionArea(10, 10, 0, 0, 0);
    double kept[16];
    std::copy(view.GetProjectionMatrix(), view.GetProjectionMatrix() + 16, kept);
    view.ProjectionArea(0, 0, 0, 0, 0);
    // Switching the projection rebuilds the matrices too, so these calls must also refuse an area
    // without size, which would mean dividing by zero.
    view.Perspective();
    view.Ortho3D();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(view.GetProjectionMatrix()[i], kept[i]) << i;
        EXPECT_TRUE(std::isfinite(view.GetModelViewMatrix()[i])) << i;
    }
}

TEST_F(GlTest, FogFollowsThePerspectiveDistance)
{
    GlView view;
    view.ProjectionArea(10, 10, 0, 0, 0);
    GlOption option(&view);
    option.DepthCueingOn();
    option.CallOption();
    EXPECT_FALSE(glIsEnabled(GL_FOG)) << "orthographic views are never fogged";

    // The option was given the view's address, so it sees the new projection and distance at the
    // next CallOption without being told.
    view.Perspective();
    const double d = view.GetMaxDistance();
    // The fog takes its colour from the clear colour, so distant parts fade into the background.
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    option.CallOption();
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    GLfloat start = 0, end = 0, colour[4];
    glGetFloatv(GL_FOG_START, &start);
    glGetFloatv(GL_FOG_END, &end);
    glGetFloatv(GL_FOG_COLOR, colour);
    // The area centre, at distance d, is already partly fogged: (1 - 0.8) / (1.25 - 0.8) is about
    // 0.44.
    EXPECT_NEAR(start, 0.8 * d, 1e-4 * d);
    EXPECT_NEAR(end, 1.25 * d, 1e-4 * d);
    EXPECT_FLOAT_EQ(colour[2], 0.75f);
    GLint fogMode = 0;
    glGetIntegerv(GL_FOG_MODE, &fogMode);
    EXPECT_EQ(fogMode, GL_LINEAR);

    // The view is still in perspective here, so it is the switch that ends the fog this time and
    // not the projection.
    option.DepthCueingOff();
    option.AntiAliasingOn();
    option.CallOption();
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH));
    option.AntiAliasingOff();
    option.CallOption();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
}

TEST_F(GlTest, DisplayListsKeepTheirFirstOrderWhenRecompiled)
{
    GlObject lists;
    auto compile = [&](const char* name, float value) {
        lists.BeginList(name);
        glPassThrough(value);
        lists.EndList();
    };
    compile("A", 1);
    compile("B", 2);
    // Compiling an existing name replaces its content in place: the count stays 2 and A is still
    // called before B, giving 3, 2.
    compile("A", 3);
    EXPECT_EQ(lists.GetCount(), 2);
    EXPECT_EQ(gltest::PassThroughs(gltest::Feedback([&] { lists.CallLists(); })), (std::vector<float> {3, 2}));

    lists.DeleteList("missing");
    EXPECT_EQ(lists.GetCount(), 2);
    lists.DeleteList("A");
    EXPECT_FALSE(lists.IsList("A"));
    EXPECT_TRUE(lists.IsList("B"));
    // Deleting A gave up its place, so the new A is called last.
    compile("A", 4);
    EXPECT_EQ(gltest::PassThroughs(gltest::Feedback([&] { lists.CallLists(); })), (std::vector<float> {2, 4}));

    // A canvas draws its lists with the view's matrices, the current
    // colour restored afterwards.
    GlView view;
    GlOption option;
    GlCanvas canvas(&lists, &view, &option);
    glColor4f(0.5f, 0.5f, 0.5f, 1.0f);
    lists.BeginList("C");
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    lists.EndList();
    EXPECT_EQ(gltest::PassThroughs(gltest::Feedback([&] { canvas.Draw(); })), (std::vector<float> {2, 4}));
    // List C sets red and gives no token, so it is checked in ordinary rendering: were the colour
    // not restored, red would read 1 afterwards instead of 0.5.
    glColor4f(0.5f, 0.5f, 0.5f, 1.0f);
    canvas.Draw();
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.5f);

    GlObject empty;
    EXPECT_TRUE(gltest::Feedback([&] { empty.CallLists(); }).empty());
}

} // namespace

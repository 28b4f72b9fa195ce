// Lights, materials, buffers and the primitives' geometry.
#include "GlTestSupport.h"
#include "VeltGC/GcMaterial.h"
#include "VeltGC/Renderer.h"

#include <algorithm>
#include <cmath>

using namespace velt::base;
using namespace velt::db;
using namespace velt::gc;

namespace {

using gltest::Feedback;
using gltest::GlTest;

// Reads a light parameter back from GL as four floats. A parameter with fewer components leaves
// the rest at zero. GL_POSITION comes back in eye coordinates, that is, after the model-view
// matrix in force when it was set.
std::vector<float> LightValue(GLenum light, GLenum what)
{
    GLfloat v[4] = {};
    glGetLightfv(light, what, v);
    return {v[0], v[1], v[2], v[3]};
}

TEST_F(GlTest, LightsAfterInitAndInitSrc)
{
    GlLight lights;
    lights.Init(Color4V(0.1f, 0.1f, 0.1f, 1.0f), Color4V(0.7f, 0.7f, 0.7f, 1.0f), Color4V(1.0f, 1.0f, 1.0f, 1.0f),
                Vertex3D(0, 0, 10));
    // Init gives all eight lights the same colours and position but installs only the first. The
    // fourth position component is 0, which GL treats as a direction, in line with IsLocalLight
    // being false.
    for (int n = 0; n < 8; ++n) {
        const auto light = static_cast<GlLight::LIGHT>(n);
        EXPECT_EQ(lights.IsLightInstalled(light), n == 0) << n;
        EXPECT_FALSE(lights.IsLocalLight(light)) << n;
        EXPECT_EQ(LightValue(GL_LIGHT0 + n, GL_DIFFUSE), (std::vector<float> {0.7f, 0.7f, 0.7f, 1.0f})) << n;
        EXPECT_EQ(LightValue(GL_LIGHT0 + n, GL_POSITION), (std::vector<float> {0, 0, 10, 0})) << n;
    }

    // Positions are sent under an identity model-view, whatever is loaded.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // If this translation were applied, the position (1, 2, 3) would read back as (101, 102, 103).
    glTranslated(100, 100, 100);
    lights.InitSrc(GlLight::LIGHT2, 1, 1, Color4V(0.0f, 0.0f, 0.0f, 1.0f), Color4V(0.5f, 0.5f, 0.5f, 1.0f),
                   Color4V(1.0f, 1.0f, 1.0f, 1.0f), Vertex3D(1, 2, 3));
    EXPECT_TRUE(lights.IsLocalLight(GlLight::LIGHT2));
    EXPECT_EQ(LightValue(GL_LIGHT2, GL_POSITION), (std::vector<float> {1, 2, 3, 1}));
    // The argument is added to z for a local light, 3 + 5 = 8, while a directional one keeps its
    // position.
    lights.InitPos(5);
    EXPECT_EQ(LightValue(GL_LIGHT2, GL_POSITION), (std::vector<float> {1, 2, 8, 1}));
    EXPECT_EQ(LightValue(GL_LIGHT0, GL_POSITION), (std::vector<float> {0, 0, 10, 0})) << "directional: unchanged";
    Vertex3D stored;
    // The shift goes to GL only. The stored position keeps its z of 3.
    lights.GetPosition(GlLight::LIGHT2, stored);
    EXPECT_EQ(stored, Vertex3D(1, 2, 3));
    // A colour change reaches GL at once, without a call to EnableLights.
    lights.SetDiffuse(GlLight::LIGHT2, Color4V(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(LightValue(GL_LIGHT2, GL_DIFFUSE), (std::vector<float> {0.25f, 0.5f, 0.75f, 1.0f}));
}

TEST_F(GlTest, EnablingLightsAndColourMaterial)
{
    GlLight lights;
    lights.Init(Color4V(0.1f, 0.1f, 0.1f, 1.0f), Color4V(0.7f, 0.7f, 0.7f, 1.0f), Color4V(1.0f, 1.0f, 1.0f, 1.0f),
                Vertex3D(0, 0, 1));
    // Light 0 is already installed by Init, so after EnableLights exactly these two of the lights
    // checked are on.
    lights.InstallLight(GlLight::LIGHT3);
    lights.EnableLights();
    EXPECT_TRUE(lights.IsLightsEnabled());
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT3));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    GLfloat shininess = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_EQ(shininess, 128);

    // Uninstalling takes effect at the next EnableLights only.
    lights.UninstallLight(GlLight::LIGHT3);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT3));
    lights.DisableLights();
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    // Colour material is a separate choice that EnableLights applies: with 0 it stays off although
    // lighting comes back on.
    lights.UseColorMaterial(0);
    lights.EnableLights();
    EXPECT_FALSE(glIsEnabled(GL_LIGHT3));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
}

// The colour passed to SetMaterial replaces ambient and diffuse, specular becomes white, and
// shininess still comes from the material itself.
TEST_F(GlTest, MaterialInSelectionColourKeepsItsShininess)
{
    Renderer renderer;
    GcMaterial material;
    material.m_material.m_shininess = 42;
    material.SetMaterial(&renderer, Color4V(1.0f, 0.0f, 0.0f, 1.0f));
    GLfloat v[4];
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, v);
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float> {1, 0, 0, 1}));
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, v);
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float> {1, 0, 0, 1}));
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, v);
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float> {1, 1, 1, 1}));
    // Shininess is a single value, so only v[0] is written and the other elements keep the
    // specular result.
    glGetMaterialfv(GL_FRONT, GL_SHININESS, v);
    EXPECT_EQ(v[0], 42);

    // Without a colour the material's own values are sent. Green was 0 in the red override, so it
    // is the component compared with the default.
    material.SetMaterial(&renderer);
    const MaterialEnv defaults;
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, v);
    EXPECT_FLOAT_EQ(v[1], defaults.m_diffuse.g);
}

TEST_F(GlTest, ClearBackgroundClearsColourAndDepth)
{
    GlBuffer buffer;
    buffer.Init();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    gltest::PixelSpace(400, 300);
    glClearDepth(1.0);
    glColor3f(1, 1, 1);
    // The white rectangle gives the pixel at (10, 10) a colour and a depth that both differ from
    // the cleared state.
    glRectf(0, 0, 50, 50); // at depth 0.5
    buffer.SetBackgroundColor(Color4V(0.0f, 0.0f, 1.0f, 1.0f));
    buffer.ClearBackground();
    glFinish();
    unsigned char px[4];
    GLfloat depth = 0;
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glReadPixels(10, 10, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    // Red tells the two colours apart, 255 for the white rectangle and 0 for the blue background.
    // Blue is 255 in both.
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[2], 255);
    EXPECT_EQ(depth, 1.0f);
    // Switches off face culling together with the depth test, undoing both states that Init
    // enabled.
    GlBuffer::DepthBufferOff();
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

// Checks geometry through feedback mode, which returns window coordinates instead of pixels. The
// fixed projection lets a test convert between them and model units by hand: x = 2 becomes 100 + 2
// * 10 = 120.
class PrimitiveTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        if (HasFatalFailure())
            return;
        prim.Init(16);
        // 10 pixels a unit around the window point (100, 100); window depth
        // is 0.5 - z / 20.
        glViewport(0, 0, 200, 200);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-10, 10, -10, 10, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    // Joins the vertices of all returned tokens into one list, dropping the token kinds. Tests
    // that need single lines or polygons call Feedback themselves.
    std::vector<gltest::Vertex> Vertices(const std::function<void()>& draw)
    {
        std::vector<gltest::Vertex> v;
        for (const gltest::Token& t : Feedback(draw))
            v.insert(v.end(), t.vertices.begin(), t.vertices.end());
        return v;
    }
    // Inverts the depth mapping set up above: a window depth of 0.6 gives (0.5 - 0.6) * 20 = -2.
    static double ModelZ(float windowZ) { return (0.5 - windowZ) * 20; }
    GlPrimitive prim;
};

TEST_F(PrimitiveTest, ConeBaseRadiusFromTheHalfAngle)
{
    Vertex3D from(0, 0, 0), to(2, 0, 0);
    const auto v = Vertices([&] { prim.DrawWireCone(45, from, to); });
    ASSERT_FALSE(v.empty());
    // The extremes start far outside the window so that the first vertex replaces them. maxY holds
    // a distance from the axis and can start at 0.
    float minX = 1e9f, maxX = -1e9f, maxY = 0;
    for (const auto& p : v) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, std::abs(p.y - 100));
    }
    EXPECT_NEAR(minX, 100, 1e-3);
    EXPECT_NEAR(maxX, 120, 1e-3);
    // The cone is 2 units long and tan 45 is 1, so the radius is 2 units or 20 pixels. The tight
    // tolerance needs a vertex right at the top or bottom of the base circle.
    EXPECT_NEAR(maxY, 20, 1e-3) << "base radius = length at 45 degrees";
}

TEST_F(PrimitiveTest, FeedbackDrawsSpheresWithoutTheirLists)
{
    // Empty every list: a sphere that still came from its list would leave
    // no polygons in the feedback buffer.
    for (GLuint id = 1; id < 256; ++id)
        if (glIsList(id)) {
            // Compiling nothing under an existing id replaces its contents but keeps the id valid.
            glNewList(id, GL_COMPILE);
            glEndList();
        }
    Vertex3D centre(1, 0, 0);
    const auto v = Vertices([&] { prim.DrawSolidSphere(2, centre); });
    ASSERT_FALSE(v.empty());
    float maxX = -1e9f;
    for (const auto& p : v)
        maxX = std::max(maxX, p.x);
    // The rightmost point is (1 + 2) * 10 + 100 = 130. Half a pixel is allowed because flat facets
    // may fall slightly short of the true sphere.
    EXPECT_NEAR(maxX, 130, 0.5) << "radius 2 around x = 1";
}

TEST_F(PrimitiveTest, DownwardCylinderTurnsHalfAroundX)
{
    // AlignZ changes the current model-view matrix, so it is saved here and restored once the
    // result has been read.
    glPushMatrix();
    const double length = GlPrimitive::AlignZ(Vertex3D(0, 0, 0), Vertex3D(0, 0, -2));
    double m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    glPopMatrix();
    EXPECT_EQ(length, 2);
    // Straight down is opposite to the z axis, so the cross product of the two is zero and gives
    // no axis to turn around. The diagonal 1, -1, -1 pins the half turn to x; one around y would
    // give -1, 1, -1.
    EXPECT_NEAR(m[0], 1, 1e-6);
    EXPECT_NEAR(m[5], -1, 1e-6);
    EXPECT_NEAR(m[10], -1, 1e-6);

    Vertex3D from(0, 0, 0), to(0, 0, -2);
    const auto v = Vertices([&] { prim.DrawWireCylinder(1, from, to); });
    ASSERT_FALSE(v.empty());
    // Every vertex has to lie between the two end points, z from -2 to 0, with a small margin for
    // float rounding in the depth.
    for (const auto& p : v) {
        EXPECT_LE(ModelZ(p.z), 1e-4);
        EXPECT_GE(ModelZ(p.z), -2 - 1e-4);
    }
}

TEST_F(PrimitiveTest, LineShapes)
{
    prim.SetLineShape(GlPrimitive::LONG_DASH);
    // The checks below see the state after both calls: the long pattern is in force and stippling
    // is on.
    prim.SetLineShape(3);
    GLint pattern = 0;
    glGetIntegerv(GL_LINE_STIPPLE_PATTERN, &pattern);
    EXPECT_EQ(pattern, 0x0FFF);
    EXPECT_TRUE(glIsEnabled(GL_LINE_STIPPLE));
    prim.SetLineShape(GlPrimitive::SHORT_DASH);
    glGetIntegerv(GL_LINE_STIPPLE_PATTERN, &pattern);
    EXPECT_EQ(pattern, 0xCCCC);
    // Solid lines are made by turning stippling off, so the pattern is not checked here.
    prim.SetLineShape(GlPrimitive::SOLID);
    EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));
}

TEST_F(PrimitiveTest, LineArrowBarbs)
{
    GlArrow arrow;
    // The arrow gets a pointer to the fixture's primitive object, which outlives this local.
    arrow.Init(&prim);
    Vertex3D from(0, 0, 0), to(5, 0, 0);
    std::vector<gltest::Token> lines;
    for (const gltest::Token& t : Feedback([&] { arrow.DrawLineArrow(from, to); }))
        if (t.kind == GL_LINE_TOKEN)
            lines.push_back(t);
    ASSERT_EQ(lines.size(), 4u);
    int barbs = 0;
    for (const gltest::Token& l : lines) {
        EXPECT_NEAR(l.vertices[0].x, 150, 1e-3) << "every segment starts at the tip";
        const gltest::Vertex& end = l.vertices[1];
        // The shaft is recognised by its far end at the start point, x = 0 or window 100.
        if (std::abs(end.x - 100) < 1e-3)
            continue; // the shaft
        ++barbs;
        EXPECT_NEAR(end.x, 140, 1e-3) << "barbs end 4 from the start";
        // Window y and depth have different scales, so both are converted to model units before
        // the distance from the axis is taken. Barbs reach 1 unit back from the tip and 1 unit
        // out.
        const double radius = std::hypot((end.y - 100) / 10, ModelZ(end.z));
        EXPECT_NEAR(radius, 1, 1e-3);
    }
    EXPECT_EQ(barbs, 3);
}

TEST_F(PrimitiveTest, PlaneArrowProportions)
{
    GlArrow arrow;
    Vertex3D p1(-1, 0, 0), p2(1, 0, 0), tip(0, 5, 0);
    std::vector<gltest::Vertex> shaft, head;
    // Culled polygons do not appear in feedback, so with culling on the result would depend on the
    // winding.
    glDisable(GL_CULL_FACE);
    bool first = true;
    for (const gltest::Token& t : Feedback([&] { arrow.DrawPlaneArrow(p1, p2, tip); })) {
        ASSERT_EQ(t.kind, static_cast<GLenum>(GL_POLYGON_TOKEN));
        // A polygon with a vertex at the tip, y = 5 or window 150, belongs to the head; the others
        // form the shaft.
        const bool triangleWithTip = std::any_of(t.vertices.begin(), t.vertices.end(),
                                                 [](const gltest::Vertex& v) { return std::abs(v.y - 150) < 1e-3; });
        (triangleWithTip ? head : shaft)
            .insert((triangleWithTip ? head : shaft).end(), t.vertices.begin(), t.vertices.end());
        first = false;
    }
    // The flag is cleared by the first token, so this fails when nothing was drawn.
    ASSERT_FALSE(first);
    // Starting at 0 also makes the checks below fail if either group is empty.
    float shaftTop = 0, headHalfWidth = 0;
    for (const auto& v : shaft)
        shaftTop = std::max(shaftTop, v.y);
    for (const auto& v : head)
        headHalfWidth = std::max(headHalfWidth, std::abs(v.x - 100));
    // 60 % of 5 units is 3, or 130 in the window. The shaft reaches 1 unit to each side, so the
    // head reaches 1.4 units or 14 pixels.
    EXPECT_NEAR(shaftTop, 130, 1e-3) << "60 % of the way to the tip";
    EXPECT_NEAR(headHalfWidth, 14, 1e-3) << "1.4 times the shaft width";
}

} // namespace

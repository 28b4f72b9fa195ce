// The frame composer: layers per view, layouts, the foreground list, the
// light-source and grid lists, and a context that is lost and made anew.
#include "GlTestSupport.h"
#include "VeltDB/DbComp.h"
#include "VeltGC/GcComp.h"
#include "VeltGC/GlSurface.h"
#include "VeltGC/Renderer.h"

#include <algorithm>
#include <cmath>

using namespace velt::base;
using namespace velt::db;
using namespace velt::gc;

namespace {

using gltest::Feedback;
using gltest::GlTest;
using gltest::PassThroughs;

// A scene root that marks where it is drawn.
class Marker : public GcComp {
public:
    // The style matters to the light-source test alone: with the default skeleton style it expects
    // no markers, and it passes STYLE_SOLID to get them.
    explicit Marker(STYLE style = STYLE_SKELETON) : GcComp(style) { }
    // A pass-through value leaves a token in feedback mode and no pixels in ordinary rendering, so
    // a scene made of this root adds nothing to pixel checks. The value 100 cannot be mistaken for
    // the layer tags 10 to 13.
    void Draw(Renderer*) override { glPassThrough(100); }
};

// Starts a test with a 400 x 300 window and a 10 x 10 area about the origin. The height is the
// tighter side, so a unit is 300 / 10 = 30 pixels, and expected positions are worked out from the
// window centre (200, 150). In the main view model y runs right, z up and x towards the viewer.
class RendererTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone. Without this check
        // the renderer would be set up with no valid context.
        if (HasFatalFailure())
            return;
        renderer = std::make_unique<Renderer>();
        renderer->Init(12);
        renderer->Viewport(0, 0, 400, 300);
        renderer->ProjectionArea(10, 10, Vertex3D(0, 0, 0));
    }

    // A list in a layer that only reports itself in feedback mode.
    void Tag(int layer, float value)
    {
        GlObject* lists = renderer->GetObjectA(layer);
        lists->BeginList(("tag" + std::to_string(layer)).c_str());
        glPassThrough(value);
        lists->EndList();
    }

    // Draws one whole frame in feedback mode and keeps just the pass-through values, in the order
    // they were issued. Axis lines and letters also give tokens, but those are dropped here.
    std::vector<float> Frame(GcComp* scene)
    {
        return PassThroughs(Feedback([&] { renderer->Draw(scene); }));
    }

    std::unique_ptr<Renderer> renderer;
};

TEST_F(RendererTest, LayersAreDrawnInOrderForEveryShownView)
{
    // The lists are compiled in another order (scene, axis, background, overlay) than they are
    // drawn, so the expected sequences cannot come from the order of creation.
    Tag(Renderer::OBJ_SCENE, 10);
    Tag(Renderer::OBJ_AXIS, 11);
    Tag(Renderer::OBJ_BACKGROUND, 12);
    Tag(Renderer::OBJ_OVERLAY, 13);
    Marker scene;

    // No scene: background, overlay and axis only.
    EXPECT_EQ(Frame(nullptr), (std::vector<float> {12, 13, 11}));
    // The root's own 100 comes before the scene layer's list 10. With a null scene both are
    // absent, so the lists of that layer depend on a scene being given.
    EXPECT_EQ(Frame(&scene), (std::vector<float> {12, 100, 10, 13, 11}));
    renderer->EnableAxis(0);
    EXPECT_EQ(Frame(&scene), (std::vector<float> {12, 100, 10, 13}));
    renderer->EnableAxis(1);

    renderer->FourView();
    // Drawing goes layer by layer across the views, not view by view: four backgrounds, then four
    // pairs of root and scene list, four overlays and four axes, 20 values in all.
    EXPECT_EQ(Frame(&scene), (std::vector<float> {12,  12, 12, 12, 100, 10, 100, 10, 100, 10,
                                                  100, 10, 13, 13, 13,  13, 11,  11, 11,  11}));
    // The inset of the two-view layout has no axis.
    renderer->TwoView();
    EXPECT_EQ(Frame(&scene), (std::vector<float> {12, 12, 100, 10, 100, 10, 13, 13, 11}));
}

TEST_F(RendererTest, DrawClearsToTheBackgroundColour)
{
    renderer->SetBackgroundColor(Color4V(0.2f, 0.4f, 0.6f, 1.0f));
    renderer->Draw(nullptr);
    glFinish();
    unsigned char px[4];
    // The top right pixel is as far as possible from the axis, whose viewport fills the lower left
    // 80 x 60. The colours scale to 0.2 * 255 = 51, 0.4 * 255 = 102 and 0.6 * 255 = 153, with one
    // step allowed for rounding.
    glReadPixels(399, 299, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_NEAR(px[0], 51, 1);
    EXPECT_NEAR(px[1], 102, 1);
    EXPECT_NEAR(px[2], 153, 1);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << "the frame ends with the depth test on";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RendererTest, AreaIsWidenedToTheWindowAspect)
{
    GlView* main = renderer->GetView(Renderer::VIEW_MAIN, Renderer::OBJ_SCENE);
    double w, h, cx, cy, cz;
    main->GetProjectionArea(w, h, cx, cy, cz);
    // At 30 pixels a unit the 400 pixels of width show 400 / 30 = 13.33 units, so the width grows
    // and the height stays 10.
    EXPECT_NEAR(w, 400.0 / 30, 1e-12);
    EXPECT_EQ(h, 10);
    // Here the width is the tighter side: 400 / 40 = 10 pixels a unit, so the height grows from 10
    // to 300 / 10 = 30.
    renderer->ProjectionArea(40, 10, Vertex3D(1, 2, 3));
    main->GetProjectionArea(w, h, cx, cy, cz);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
    EXPECT_EQ(cz, 3);
    Vertex3D centre;
    // The renderer returns the area as requested, while the view holds the widened one. A later
    // window of another shape can then be fitted from the request instead of from an area that was
    // already widened.
    renderer->GetProjectionArea(w, h, centre);
    EXPECT_EQ(h, 10) << "the stored area is kept as given";
}

TEST_F(RendererTest, Layouts)
{
    // Copies x, y, width and height into a vector so that layouts compare by value. The origin is
    // the lower left corner of the window, as for glViewport.
    auto viewport = [&](int v, int l) {
        const int* vp = renderer->GetView(v, l)->GetViewport();
        return std::vector<int>(vp, vp + 4);
    };
    using V = std::vector<int>;
    EXPECT_EQ(viewport(0, Renderer::OBJ_OVERLAY), (V {0, 0, 400, 300}));
    // The axis viewport is a fifth of its view in both directions: 400 / 5 by 300 / 5 here, 40 x
    // 30 in a quarter window and 20 x 15 in the inset below.
    EXPECT_EQ(viewport(0, Renderer::OBJ_AXIS), (V {0, 0, 80, 60}));

    renderer->FourView();
    EXPECT_EQ(viewport(0, Renderer::OBJ_SCENE), (V {200, 150, 200, 150}));
    EXPECT_EQ(viewport(1, Renderer::OBJ_SCENE), (V {0, 150, 200, 150}));
    EXPECT_EQ(viewport(2, Renderer::OBJ_BACKGROUND), (V {0, 0, 200, 150}));
    EXPECT_EQ(viewport(2, Renderer::OBJ_AXIS), (V {0, 0, 40, 30}));
    EXPECT_EQ(viewport(3, Renderer::OBJ_AXIS), (V {200, 0, 40, 30}));
    // A deliberately wrong viewport serves as a probe: if the second FourView laid the views out
    // again, these ones would be overwritten.
    renderer->GetView(0, 0)->Viewport(1, 1, 1, 1);
    renderer->FourView(); // already four views: no new layout
    EXPECT_EQ(viewport(0, Renderer::OBJ_SCENE), (V {1, 1, 1, 1}));

    renderer->TwoView();
    EXPECT_EQ(viewport(0, Renderer::OBJ_SCENE), (V {0, 0, 400, 300}));
    // The inset is a quarter of the window each way, 100 x 75, and sits against the right edge at
    // 400 - 100 = 300.
    EXPECT_EQ(viewport(4, Renderer::OBJ_SCENE), (V {300, 0, 100, 75}));
    EXPECT_EQ(viewport(4, Renderer::OBJ_AXIS), (V {300, 0, 20, 15}));

    renderer->OneView();
    EXPECT_TRUE(renderer->IsOneView());
    EXPECT_EQ(viewport(0, Renderer::OBJ_AXIS), (V {0, 0, 80, 60}));
}

TEST_F(RendererTest, FixedViewsFollowTheMainViewOnDraw)
{
    renderer->FourView();
    GlView* main = renderer->GetView(Renderer::VIEW_MAIN, Renderer::OBJ_SCENE);
    main->Perspective();
    main->RotateV(30);
    // The changes above touch the scene layer of the main view alone. The other views and layers
    // take them over during Draw, so checking them before a frame would show old state.
    renderer->Draw(nullptr);
    for (int v = 1; v <= 3; ++v) {
        EXPECT_TRUE(renderer->GetView(v, Renderer::OBJ_SCENE)->IsPerspective()) << v;
        EXPECT_TRUE(renderer->GetView(v, Renderer::OBJ_OVERLAY)->IsPerspective()) << v;
        // Fixed orientations: the fixed views do not turn with the main view.
        EXPECT_EQ(renderer->GetView(v, Renderer::OBJ_SCENE)->GetRotMatrix()[0], 1) << v;
    }
    // The axis must turn with the scene it explains, so unlike the fixed views it carries the main
    // view's rotation, equal in all 16 elements.
    const double* axisRot = renderer->GetView(Renderer::VIEW_MAIN, Renderer::OBJ_AXIS)->GetRotMatrix();
    EXPECT_EQ(std::vector<double>(axisRot, axisRot + 16),
              std::vector<double>(main->GetRotMatrix(), main->GetRotMatrix() + 16));
    // View 1 looks along model z (identity), view 3 uses (z, x, y).
    EXPECT_EQ(renderer->GetView(1, 0)->GetCoordSystem()[0], 1);
    // The matrix is column-major, so element 1 is row 1, column 0: model x is shown along screen
    // y.
    EXPECT_EQ(renderer->GetView(3, 0)->GetCoordSystem()[1], 1);
}

TEST_F(RendererTest, EmptyWindowKeepsTheLastMatrices)
{
    GlView* main = renderer->GetView(Renderer::VIEW_MAIN, Renderer::OBJ_SCENE);
    // Copied, because comparing through the returned pointer after the calls below could compare
    // the matrix with itself.
    const std::vector<double> projection(main->GetProjectionMatrix(), main->GetProjectionMatrix() + 16);
    // A window of no size has the aspect 0 / 0. Matrices built from it would hold NaN, which is
    // why the previous ones and the 400 pixel viewport have to stay in force.
    renderer->Viewport(0, 0, 0, 0);
    renderer->ProjectionArea(20, 20, Vertex3D(0, 0, 0));
    renderer->Draw(nullptr);
    EXPECT_EQ(std::vector<double>(main->GetProjectionMatrix(), main->GetProjectionMatrix() + 16), projection);
    EXPECT_EQ(main->GetViewport()[2], 400);
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(std::isfinite(main->GetModelViewMatrix()[i]));
    // Shown again: the area given meanwhile takes effect.
    renderer->Viewport(0, 0, 200, 200);
    // A 20 x 20 area in a square window needs no widening, so the width is exactly the one
    // requested while the window was empty.
    double w, h, cx, cy, cz;
    main->GetProjectionArea(w, h, cx, cy, cz);
    EXPECT_EQ(w, 20);
}

class Labelled : public GcComp {
public:
    explicit Labelled(DbComp* model) { m_dbComp = model; }

protected:
    Vertex3D GetLabelPos() const override { return Vertex3D(0, 1, 0); }
};

TEST_F(RendererTest, LabelIsDrawnAtItsAnchorPlusTheOffset)
{
    // The component is handed a bare pointer to this model. Declaring the model first makes it
    // outlive the component, since locals are destroyed in reverse order.
    DbComp model("C1");
    Labelled comp(&model);
    GlView* main = renderer->GetView(0, 0);
    auto bitmaps = [&] {
        std::vector<gltest::Vertex> v;
        for (const gltest::Token& t : Feedback([&] {
                 // DrawLabel is called outside Renderer::Draw here, so the view's matrices must be
                 // loaded first for the anchor to land at its window position.
                 main->CallView();
                 comp.DrawLabel(renderer.get(), Vertex3D(0, 1, 1));
             }))
            if (t.kind == GL_BITMAP_TOKEN)
                v.push_back(t.vertices[0]);
        return v;
    };
    EXPECT_TRUE(bitmaps().empty()) << "no label switched on";
    comp.SetNumber(12);
    comp.EnableNumber(1);
    comp.EnableName(1);
    const std::vector<gltest::Vertex> v = bitmaps();
    // A character gives one bitmap token, whose vertex is its raster position, and the space
    // between number and name counts too.
    ASSERT_EQ(v.size(), 5u) << "12 C1";
    // Model (0, 2, 1): 2 right and 1 up of the centre, 30 pixels a unit.
    EXPECT_NEAR(v[0].x, 260, 1e-3);
    EXPECT_NEAR(v[0].y, 180, 1e-3);
    // Four characters of 10 pixels come before the last one: 260 + 4 * 10 = 300.
    EXPECT_NEAR(v[4].x, 300, 1e-3);
}

TEST_F(RendererTest, ForegroundList)
{
    EXPECT_FALSE(renderer->IsFgList());
    // Without a list this must leave the draw buffer alone.
    renderer->DrawFg();
    GLint buffer = 0;
    glGetIntegerv(GL_DRAW_BUFFER, &buffer);
    EXPECT_EQ(buffer, GL_BACK);

    renderer->BeginFgList();
    glPassThrough(7);
    renderer->EndFgList();
    ASSERT_TRUE(renderer->IsFgList());
    EXPECT_EQ(PassThroughs(Feedback([&] { renderer->DrawFg(); })), std::vector<float> {7});
    glGetIntegerv(GL_DRAW_BUFFER, &buffer);
    // Whichever buffer DrawFg draws into, the back buffer must be selected again when it returns,
    // or later drawing would miss the frame being composed.
    EXPECT_EQ(buffer, GL_BACK);
    renderer->DeleteFgList();
    EXPECT_FALSE(renderer->IsFgList());
}

// No context is made here: GridLines returns plain end points, so spacing, solid lines and limits
// can be checked as numbers.
TEST(RendererObj, GridGeometryOfATenByTenArea)
{
    RendererObj obj;
    obj.EnableHGridLines(1);
    obj.EnableVGridLines(1);
    // A horizontal line has the same z at both ends and is identified by that z, a vertical one by
    // its y. Sorting keeps the checks free of the order in which lines are generated.
    auto offsets = [](const std::vector<RendererObj::GridLine>& lines, bool major, bool horizontal) {
        std::vector<double> v;
        for (const auto& l : lines)
            if (l.major == major && (l.from.z == l.to.z) == horizontal)
                v.push_back(horizontal ? l.from.z : l.from.y);
        std::sort(v.begin(), v.end());
        return v;
    };
    // Lines stop short of the area's edges: 5 away is an edge here, so
    // the only solid lines run through the centre.
    auto lines = obj.GridLines(10, 10, Vertex3D(7, 0, 0), 1);
    EXPECT_EQ(offsets(lines, true, true), std::vector<double> {0});
    EXPECT_EQ(offsets(lines, true, false), std::vector<double> {0});
    EXPECT_EQ(offsets(lines, false, true), (std::vector<double> {-4, -3, -2, -1, 1, 2, 3, 4}));
    EXPECT_EQ(offsets(lines, false, false), (std::vector<double> {-4, -3, -2, -1, 1, 2, 3, 4}));
    EXPECT_EQ(lines.front().from.x, 7) << "the grid lies in the plane x = centre";
    // The line itself runs across the full width, half of 10 to either side of the centre,
    // although no line is placed on the edge.
    EXPECT_EQ(lines.front().from.y, 5);
    EXPECT_EQ(lines.front().to.y, -5);

    // A larger area gets solid lines every five.
    lines = obj.GridLines(24, 24, Vertex3D(0, 0, 0), 1);
    // Half of 24 is 12, so the solid lines at 5 and 10 fit on both sides and the next, at 15,
    // falls outside.
    EXPECT_EQ(offsets(lines, true, true), (std::vector<double> {-10, -5, 0, 5, 10}));
    // At scale 2 the lines are 2 apart.
    lines = obj.GridLines(10, 10, Vertex3D(0, 0, 0), 2);
    EXPECT_EQ(offsets(lines, false, true), (std::vector<double> {-4, -2, 2, 4}));
    // No spacing, no lines of that direction.
    obj.SetVGrid(0);
    lines = obj.GridLines(10, 10, Vertex3D(0, 0, 0), 1);
    EXPECT_TRUE(offsets(lines, true, false).empty());
    EXPECT_EQ(offsets(lines, true, true).size(), 1u);
    // A spacing too small for any window stays bounded.
    obj.SetHGrid(1e-12);
    // Ten units at this spacing would ask for 10 / 1e-12 = 1e13 lines, so the count has to be
    // capped before they are generated.
    EXPECT_LT(obj.GridLines(10, 10, Vertex3D(0, 0, 0), 1).size(), 20000u);
}

TEST_F(RendererTest, GridLinesAreDrawnInTheBackgroundOfOneView)
{
    renderer->Viewport(0, 0, 300, 300); // the 10 x 10 area exactly
    // The axis is drawn with lines too, and they would be counted among the grid's.
    renderer->EnableAxis(0);
    RendererObj* obj = renderer->GetRendererObj();
    obj->EnableHGridLines(1);
    obj->EnableVGridLines(1);
    std::vector<float> rows, columns;
    for (const gltest::Token& t : Feedback([&] { renderer->Draw(nullptr); })) {
        if (t.kind != GL_LINE_TOKEN)
            continue;
        if (std::abs(t.vertices[0].y - t.vertices[1].y) < 1e-3)
            rows.push_back(std::round(t.vertices[0].y));
        else
            columns.push_back(std::round(t.vertices[0].x));
    }
    std::sort(rows.begin(), rows.end());
    std::sort(columns.begin(), columns.end());
    // Offsets -4 to 4 at 30 pixels a unit around the centre 150 give 30 to 270, with nothing at
    // the edges 0 and 300. A dashed line is still one token in feedback mode, so dashes need the
    // pixel check below.
    const std::vector<float> expected = {30, 60, 90, 120, 150, 180, 210, 240, 270};
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(columns, expected);

    // The centre line is solid, the others dashed.
    renderer->Draw(nullptr);
    // Counts the columns lit in any of three neighbouring rows, because a line on a pixel boundary
    // may be rasterised to either side of it. The rows lie one after another in the result, hence
    // the steps of 300.
    auto litColumns = [&](int row) {
        const std::vector<int> lit = gltest::LitPixels(0, row - 1, 300, 3);
        int n = 0;
        for (int c = 0; c < 300; ++c)
            n += lit[static_cast<size_t>(c)] | lit[static_cast<size_t>(300 + c)] | lit[static_cast<size_t>(600 + c)];
        return n;
    };
    EXPECT_GE(litColumns(150), 295);
    // A dashed line lights roughly half of the 300 columns. The limits are wide because the
    // vertical lines crossing this row can light some as well.
    EXPECT_GT(litColumns(180), 100);
    EXPECT_LT(litColumns(180), 220);

    renderer->FourView();
    int lines = 0;
    for (const gltest::Token& t : Feedback([&] { renderer->Draw(nullptr); }))
        lines += t.kind == GL_LINE_TOKEN;
    EXPECT_EQ(lines, 0) << "no grid in the four-view layout";
}

TEST_F(RendererTest, LightSourceMarkers)
{
    // Read from pixels: replaying a list of quadrics in feedback mode
    // crashes Mesa as selection mode does.
    renderer->EnableAxis(0);
    RendererObj* obj = renderer->GetRendererObj();
    obj->EnableLightSrc(1);
    // Lights 0 and 1 are on and just light 1 is local. Light 0 is directional, so a single marker
    // is expected.
    for (int n = 0; n < 8; ++n)
        renderer->InitSrc(static_cast<GlLight::LIGHT>(n), n < 2, n == 1, Color4V(0.1f, 0.1f, 0.1f, 1.0f),
                          Color4V(1.0f, 1.0f, 1.0f, 1.0f), Color4V(1.0f, 1.0f, 1.0f, 1.0f), Vertex3D(1, 0, 0));
    auto litSpan = [&](int row, int& first, int& last) {
        const std::vector<int> lit = gltest::LitPixels(0, row, 400, 1);
        first = -1;
        last = -1;
        for (int c = 0; c < 400; ++c)
            if (lit[static_cast<size_t>(c)]) {
                if (first < 0)
                    first = c;
                last = c;
            }
    };
    Marker skeleton;
    renderer->Draw(&skeleton);
    // The list exists even though nothing is drawn from it, which shows that the empty picture
    // below comes from the style and not from a missing list.
    ASSERT_TRUE(renderer->GetObjectA(Renderer::OBJ_SCENE)->IsList("LIGHTSRC"));
    const std::vector<int> all = gltest::LitPixels(0, 0, 400, 300);
    EXPECT_EQ(std::count(all.begin(), all.end(), 1), 0) << "no markers outside the solid styles";

    // Perspective: the one local light is drawn D beyond its stored place,
    // at eye (1, 0, -D); the directional light gets no marker.
    GlView* main = renderer->GetView(0, 0);
    main->Perspective();
    Marker solid(GcComp::STYLE_SOLID);
    renderer->Draw(&solid);
    const double d = main->GetMaxDistance();
    // Projection element 0 scales eye x = 1, and the divide by w uses the distance d, giving
    // element 0 / d between -1 and 1. Half the window width, 200, turns that into pixels from the
    // centre.
    const double expectedX = 200 + main->GetProjectionMatrix()[0] / d * 200;
    int first, last;
    litSpan(150, first, last);
    ASSERT_GE(first, 0) << "a marker on the middle row";
    EXPECT_NEAR((first + last) / 2.0, expectedX, 1.5);
    // The span runs from the first to the last lit pixel, so a second marker elsewhere on this row
    // would stretch it past the limit too.
    EXPECT_LT(last - first, 10) << "one small marker";
}

TEST_F(GlTest, DrawBufferStaysInTheHostFramebuffer)
{
    GlBuffer::BackBuffer();
    GLint buffer = 0;
    glGetIntegerv(GL_DRAW_BUFFER, &buffer);
    EXPECT_EQ(buffer, GL_BACK);
    GlBuffer::FrontBuffer();
    glGetIntegerv(GL_DRAW_BUFFER, &buffer);
    EXPECT_EQ(buffer, GL_FRONT);
    GlBuffer::BackBuffer();

    // A host that draws into a framebuffer object.
    GLuint fbo = 0, colour = 0;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 64, 64);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    // A framebuffer object has colour attachments but no front or back buffer. Selecting GL_FRONT
    // or GL_BACK while one is bound is an OpenGL error, so both choices must end at attachment 0.
    for (int front : {0, 1}) {
        GlSurface::SelectDrawBuffer(front);
        glGetIntegerv(GL_DRAW_BUFFER, &buffer);
        EXPECT_EQ(buffer, GL_COLOR_ATTACHMENT0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // With the hook, framebuffer 0 is never taken for the host's.
    GlSurface::SetDefaultFramebuffer([fbo] { return fbo; });
    // Leaves the window's framebuffer bound, as other code might. FrontBuffer has to bind the
    // host's framebuffer from the hook before it selects the buffer.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GlBuffer::FrontBuffer();
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), fbo);
    glGetIntegerv(GL_DRAW_BUFFER, &buffer);
    EXPECT_EQ(buffer, GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The hook is set on the class and outlives this test. Left in place, it would hand the number
    // of a deleted framebuffer to later drawing.
    GlSurface::SetDefaultFramebuffer(nullptr);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &colour);
}

TEST(RendererContext, ListsAreRebuiltInANewContext)
{
    Renderer renderer;
    // No context is current yet, so the light has to be kept by the renderer until there is one.
    // The renderer is declared outside the block below because it must outlive the first context.
    renderer.InitSrc(GlLight::LIGHT3, 1, 0, Color4V(0.1f, 0.2f, 0.3f, 1.0f), Color4V(0.4f, 0.5f, 0.6f, 1.0f),
                     Color4V(1.0f, 1.0f, 1.0f, 1.0f), Vertex3D(0, 0, 1));
    {
        GlxTestContext first(200, 200);
        ASSERT_TRUE(first.IsValid());
        renderer.Init(8);
        renderer.Viewport(0, 0, 200, 200);
        renderer.BeginFgList();
        renderer.EndFgList();
        // Called while the first context is still current; that context goes away at the end of
        // the block, before the second is made.
        renderer.ContextLost(1);
        EXPECT_FALSE(renderer.IsInitialized());
        EXPECT_FALSE(renderer.IsFgList());
    }
    GlxTestContext second(200, 200);
    ASSERT_TRUE(second.IsValid());
    // Takes the place of Init, and no Viewport call follows: the frame below relies on the window
    // size the renderer kept from the first context.
    renderer.ContextRecreated(8);
    EXPECT_TRUE(renderer.GetObjectA(Renderer::OBJ_AXIS)->IsList("AXIS"));
    int lines = 0, bitmaps = 0;
    for (const gltest::Token& t : Feedback([&] { renderer.Draw(nullptr); })) {
        lines += t.kind == GL_LINE_TOKEN;
        bitmaps += t.kind == GL_BITMAP_TOKEN;
    }
    EXPECT_EQ(lines, 3) << "the axis";
    EXPECT_EQ(bitmaps, 3) << "its letters";
    GLfloat diffuse[4];
    glGetLightfv(GL_LIGHT3, GL_DIFFUSE, diffuse);
    // Green of the second colour passed to InitSrc above, read back from the driver after a frame
    // was drawn.
    EXPECT_FLOAT_EQ(diffuse[1], 0.5f) << "stored lights are sent to the new context";
    Vertex3D centre(0, 0, 0);
    Marker scene(GcComp::STYLE_SOLID);
    renderer.Draw(&scene);
    renderer.DrawSolidSphere(1, centre);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace

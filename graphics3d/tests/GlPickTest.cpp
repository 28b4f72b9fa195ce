// Selection picking through the drawable base and the renderer.
#include "GlTestSupport.h"
#include "VeltGC/GcComp.h"
#include "VeltGC/Renderer.h"

#include <vector>

using namespace velt::base;
using namespace velt::gc;

namespace {

using gltest::GlTest;

// Spheres under one name level each (molecule 0, atom i), drawn directly
// as the drawables do in picking passes.
class Spheres : public GcComp {
public:
    struct Ball {
        Vertex3D centre;
        double radius;
    };

    explicit Spheres(std::vector<Ball> balls) : balls(std::move(balls)), selected(this->balls.size(), 0)
    {
        SetPickSize(1);
    }

    void EnableSpot(int spot) override
    {
        GcComp::EnableSpot(spot);
        std::fill(selected.begin(), selected.end(), spot);
    }

    std::vector<Ball> balls;
    std::vector<int> selected;
    std::vector<int> marks;

protected:
    void DrawForPick(Renderer* renderer) override
    {
        renderer->PushPickName(0);
        for (size_t i = 0; i < balls.size(); ++i) {
            renderer->PushPickName(static_cast<int>(i));
            renderer->DrawSolidSphere(balls[i].radius, balls[i].centre);
            renderer->PopPickName();
        }
        renderer->PopPickName();
    }
    int IsAlreadyPicked(int depth, int* names) const override
    {
        return depth == 2 && names[0] == 0 && selected[static_cast<size_t>(names[1])];
    }
    void SetSpot(int depth, int* names, int mark) override
    {
        ASSERT_EQ(depth, 2);
        ASSERT_EQ(names[0], 0);
        int& s = selected[static_cast<size_t>(names[1])];
        s = mark == 2 ? !s : 1;
        marks.push_back(names[1]);
    }
};

class PickTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        if (HasFatalFailure())
            return;
        renderer = std::make_unique<Renderer>();
        renderer->Init(16);
        renderer->Viewport(0, 0, 400, 300);
        renderer->ProjectionArea(10, 10, Vertex3D(0, 0, 0));
        view = renderer->GetView(Renderer::VIEW_MAIN, Renderer::OBJ_SCENE);
    }
    std::unique_ptr<Renderer> renderer;
    GlView* view = nullptr;
};

TEST_F(PickTest, PointPickReturnsTheNearerOfTwoOverlappingSpheres)
{
    // Model x points at the viewer in the main view: ball 1 lies in front,
    // ball 0 is larger and behind it, and both cover the window centre.
    for (bool nearFirst : {false, true}) {
        std::vector<Spheres::Ball> balls = {{Vertex3D(0, 0, 0), 2.0}, {Vertex3D(2.5, 0.3, 0), 1.0}};
        const int nearIndex = nearFirst ? 0 : 1;
        if (nearFirst)
            std::swap(balls[0], balls[1]);
        Spheres scene(balls);
        EXPECT_EQ(scene.Pick(renderer.get(), view, 200, 150, 1), 1);
        ASSERT_EQ(scene.marks, std::vector<int> {nearIndex}) << "drawn " << (nearFirst ? "near first" : "far first");
        EXPECT_EQ(renderer->GetPickNameCount(), 2);
        EXPECT_EQ(renderer->GetPickName()[1], nearIndex);
    }
}

TEST_F(PickTest, BallsReachingIntoThePickRegionAreHitInBothProjections)
{
    // Balls whose centres lie outside the pick square but whose edges reach
    // into it: skipping balls outside the region must not lose them.
    for (bool perspective : {false, true}) {
        if (perspective)
            view->Perspective();
        // 30 pixels a unit: centre 30 pixels right, radius 27 pixels.
        Spheres scene({{Vertex3D(0, 1, 0), 0.9}});
        EXPECT_EQ(scene.Pick(renderer.get(), view, 205, 150, 1), 1) << (perspective ? "perspective" : "orthographic");
        EXPECT_EQ(scene.Pick(renderer.get(), view, 190, 150, 1), 0) << (perspective ? "perspective" : "orthographic");
    }
}

TEST_F(PickTest, PickModes)
{
    Spheres scene({{Vertex3D(0, 0, 0), 1.0}, {Vertex3D(0, 3, 0), 1.0}});
    // Model y runs to the right; the 10 x 10 area fills the 300 pixels of
    // the window height, 30 pixels a unit: ball 1 is 90 pixels right.
    const int x1 = 290;

    // Mode 0 on an unselected ball selects it alone.
    scene.selected = {0, 1};
    EXPECT_EQ(scene.Pick(renderer.get(), view, 200, 150, 0), 1);
    EXPECT_EQ(scene.selected, (std::vector<int> {1, 0}));
    // Mode 0 on a selected ball changes nothing.
    scene.selected = {1, 1};
    EXPECT_EQ(scene.Pick(renderer.get(), view, x1, 150, 0), 1);
    EXPECT_EQ(scene.selected, (std::vector<int> {1, 1}));
    // Mode 3 toggles, keeping the others.
    EXPECT_EQ(scene.Pick(renderer.get(), view, x1, 150, 3), 1);
    EXPECT_EQ(scene.selected, (std::vector<int> {1, 0}));
    // Other modes only test.
    EXPECT_EQ(scene.Pick(renderer.get(), view, x1, 150, 2), 1);
    EXPECT_EQ(scene.selected, (std::vector<int> {1, 0}));

    // A miss: mode 0 keeps, mode 1 clears.
    EXPECT_EQ(scene.Pick(renderer.get(), view, 10, 10, 0), 0);
    EXPECT_EQ(renderer->GetPickNameCount(), 0);
    EXPECT_EQ(scene.selected, (std::vector<int> {1, 0}));
    EXPECT_EQ(scene.Pick(renderer.get(), view, 10, 10, 1), 0);
    EXPECT_EQ(scene.selected, (std::vector<int> {0, 0}));
}

TEST_F(PickTest, RectanglePickMarksEveryHit)
{
    Spheres scene({{Vertex3D(0, 0, 0), 1.0}, {Vertex3D(0, 3, 0), 1.0}, {Vertex3D(0, -4, 0), 0.5}});
    // 30 pixels a unit: covers balls 0 and 1 (pixels 200 and 290), not 2.
    EXPECT_EQ(scene.PickMulti(renderer.get(), view, 190, 140, 290, 160, 0), 2);
    EXPECT_EQ(scene.selected, (std::vector<int> {1, 1, 0}));
    // Corners that coincide pick like a point.
    EXPECT_EQ(scene.PickMulti(renderer.get(), view, 80, 150, 80, 150, 1), 1);
    EXPECT_EQ(scene.selected, (std::vector<int> {1, 1, 1}));
    EXPECT_EQ(scene.PickMulti(renderer.get(), view, 5, 5, 6, 6, 0), 0);
    EXPECT_EQ(scene.selected, (std::vector<int> {0, 0, 0}));
}

TEST_F(PickTest, ThreeNamesPerHitWithoutTheBottomName)
{
    renderer->SetPickRange(5);
    renderer->BeginPick(view, 200, 150, 100, 10);
    renderer->PushPickName(7);
    renderer->PushPickName(8);
    renderer->PushPickName(9);
    Vertex3D centre(0, 0, 0);
    renderer->DrawSolidSphere(1, centre);
    renderer->EndPick();
    ASSERT_EQ(renderer->GetPickNameCount(), 3);
    EXPECT_EQ(renderer->GetPickName()[0], 7);
    EXPECT_EQ(renderer->GetPickName()[2], 9);
}

TEST_F(PickTest, SolidArrowIsPickedWithoutReplayingItsList)
{
    // The solid arrow's list holds quadrics; in selection mode it is drawn
    // directly (replaying it there crashes some drivers).
    renderer->SetPickRange(5);
    renderer->BeginPick(view, 200, 150, 100, 10);
    renderer->PushPickName(4);
    Vertex3D from(0, 0, -3), to(0, 0, 3);
    renderer->DrawMushArrow(from, to);
    renderer->EndPick();
    ASSERT_EQ(renderer->GetPickNameCount(), 1);
    EXPECT_EQ(renderer->GetPickName()[0], 4);
}

} // namespace

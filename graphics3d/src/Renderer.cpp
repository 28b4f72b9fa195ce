#include "VeltGC/Renderer.h"

#include "VeltGC/GcComp.h"

#include <GL/gl.h>

#include <initializer_list>

#include <malloc.h>

using namespace velt::base;

namespace velt::gc {

namespace {

// Model (x, y, z) to screen (right, up, towards the viewer), column-major.
double kCoordA[16] = {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
double kCoordIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
double kCoordB[16] = {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1};

} // namespace

Renderer::Renderer()
{
    for (int v = 0; v < 5; ++v) {
        for (int l = 0; l < 4; ++l)
            m_canvases[v][l].Set(&m_layers[l], &m_views[v][l], &m_options[v][l]);
        m_fgCanvases[v].Set(&m_foreground, &m_views[v][0], &m_options[v][0]);
    }
}

Renderer::~Renderer() = default;

namespace {

// Freed memory stays in the process: the driver builds and frees its scene
// memory every frame, and memory handed back to the system faults in anew
// (tens of microseconds a page) at the next frame.
void KeepFreedMemory()
{
    static const bool once = [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
        return true;
    }();
    (void)once;
}

} // namespace

void Renderer::Init(int slices)
{
    KeepFreedMemory();
    GlPrimitive::Init(slices);
    GlBmpString::Init();
    GlBmpSymbol::Init();
    GlString::Init();
    GlColor::Init();
    GlBuffer::Init();
    GlPick::Init();
    GlAxis::Init(this, this, this);
    GlArrow::Init(this);
    for (int v = 0; v < 5; ++v)
        m_views[v][OBJ_AXIS].ProjectionArea(3, 3, 0, 0, 0);
    for (int v = 0; v < 5; ++v) {
        double* scene = v == 1 ? kCoordIdentity : (v == 3 ? kCoordB : kCoordA);
        m_views[v][OBJ_SCENE].CoordSystem(scene);
        m_views[v][OBJ_AXIS].CoordSystem(scene);
        m_views[v][OBJ_BACKGROUND].CoordSystem(kCoordA);
        m_views[v][OBJ_OVERLAY].CoordSystem(kCoordA);
    }
    m_layers[OBJ_AXIS].BeginList("AXIS");
    GlObject::PushAttrib();
    DrawAxis();
    GlObject::PopAttrib();
    m_layers[OBJ_AXIS].EndList();
    m_initialized = 1;
}

void Renderer::ContextLost(int current)
{
    for (GlObject& layer : m_layers)
        layer.Reset(current);
    m_foreground.Reset(current);
    if (current) {
        // Each base's block of lists, as Init made them.
        const unsigned int blocks[][2] = {
            {GlBmpString::GetBase(), 98}, {GlBmpSymbol::GetBase(), 30}, {GlString::GetFontID(), 256}};
        for (const auto& block : blocks)
            if (block[0])
                glDeleteLists(block[0], static_cast<GLsizei>(block[1]));
    }
    GlBmpString::Release();
    GlBmpSymbol::Release();
    GlString::Release();
    GlAxis::Release(current);
    GlArrow::Release(current);
    GlPrimitive::Release(current);
    m_impostor.Release(current);
    m_sprites.Release(current);
    m_initialized = 0;
}

void Renderer::ContextRecreated(int slices)
{
    ContextLost(0);
    Init(slices);
    ResendLights();
}

void Renderer::Draw(GcComp* scene)
{
    m_objects.Enable3dStyle(scene && scene->IsStyle3dSolid());
    m_objects.CreateObj(this);

    GlView& main = m_views[VIEW_MAIN][OBJ_SCENE];
    m_views[VIEW_MAIN][OBJ_AXIS].LoadRotMatrix(main.GetRotMatrix());
    if (m_screenType == TWO_VIEW) {
        m_views[VIEW_INSET][OBJ_SCENE].LoadRotMatrix(main.GetRotMatrix());
        m_views[VIEW_INSET][OBJ_AXIS].LoadRotMatrix(m_views[VIEW_INSET][OBJ_SCENE].GetRotMatrix());
    }

    double w, h, cx, cy, cz;
    main.GetProjectionArea(w, h, cx, cy, cz);
    m_views[VIEW_MAIN][OBJ_BACKGROUND].ProjectionArea(w, h, cx, cy, cz);
    m_views[VIEW_MAIN][OBJ_OVERLAY].ProjectionArea(w, h, cx, cy, cz);
    auto follow = [&](GlView& view) {
        view.ProjectionArea(w, h, cx, cy, cz);
        if (main.IsPerspective())
            view.Perspective();
        else
            view.Ortho3D();
    };
    if (m_screenType == FOUR_VIEW) {
        for (int v = VIEW_1; v <= VIEW_3; ++v)
            for (int l : {OBJ_SCENE, OBJ_BACKGROUND, OBJ_OVERLAY})
                follow(m_views[v][l]);
    } else if (m_screenType == TWO_VIEW) {
        follow(m_views[VIEW_INSET][OBJ_SCENE]);
    }

    // Local lights go where the scene centre lies, D along the view.
    InitPos(main.IsPerspective() ? static_cast<float>(-main.GetMaxDistance()) : 0.0f);

    ClearBackground();
    Color(GetForegroundColor());

    const int extra[2] = {m_screenType == FOUR_VIEW ? VIEW_1 : (m_screenType == TWO_VIEW ? VIEW_INSET : 0),
                          m_screenType == FOUR_VIEW ? VIEW_3 : (m_screenType == TWO_VIEW ? VIEW_INSET : -1)};
    auto drawLayer = [&](int layer) {
        m_canvases[VIEW_MAIN][layer].Draw();
        for (int v = extra[0]; v <= extra[1]; ++v)
            m_canvases[v][layer].Draw();
    };

    DepthBufferOff();
    drawLayer(OBJ_BACKGROUND);

    if (scene) {
        DepthBufferOn();
        DrawScene(VIEW_MAIN, scene);
        for (int v = extra[0]; v <= extra[1]; ++v)
            DrawScene(v, scene);
    }

    DepthBufferOff();
    drawLayer(OBJ_OVERLAY);

    if (m_axisShown) {
        DepthBufferOff();
        m_canvases[VIEW_MAIN][OBJ_AXIS].Draw();
        if (m_screenType == FOUR_VIEW)
            for (int v = VIEW_1; v <= VIEW_3; ++v)
                m_canvases[v][OBJ_AXIS].Draw();
    }
    DepthBufferOn();
}

void Renderer::DrawScene(int view, GcComp* scene)
{
    m_views[view][OBJ_SCENE].CallView();
    m_options[view][OBJ_SCENE].CallOption();
    scene->Draw(this);
    m_layers[OBJ_SCENE].CallLists();
}

void Renderer::DrawFg()
{
    if (!IsFgList())
        return;
    FrontBuffer();
    DepthBufferOff();
    Color(GetForegroundColor());
    m_fgCanvases[VIEW_MAIN].Draw();
    if (m_screenType == FOUR_VIEW)
        for (int v = VIEW_1; v <= VIEW_3; ++v)
            m_fgCanvases[v].Draw();
    DepthBufferOn();
    BackBuffer();
}

void Renderer::GetRealProjectionArea(double& w, double& h) const
{
    w = m_areaWidth;
    h = m_areaHeight;
    const double a = h / w;
    const double b = static_cast<double>(m_viewport[3]) / m_viewport[2];
    if (a < b)
        h = w * b;
    else if (a > b)
        w = h / b;
}

void Renderer::Viewport(int x, int y, int w, int h)
{
    m_viewport[0] = x;
    m_viewport[1] = y;
    m_viewport[2] = w;
    m_viewport[3] = h;
    // A hidden or minimised window keeps the last layout and matrices.
    if (w <= 0 || h <= 0)
        return;
    double rw, rh;
    GetRealProjectionArea(rw, rh);
    m_views[VIEW_MAIN][OBJ_SCENE].ProjectionArea(rw, rh, m_centre.x, m_centre.y, m_centre.z);

    auto place = [&](int v, int vx, int vy, int vw, int vh, int aw, int ah) {
        for (int l : {OBJ_SCENE, OBJ_BACKGROUND, OBJ_OVERLAY})
            m_views[v][l].Viewport(vx, vy, vw, vh);
        m_views[v][OBJ_AXIS].Viewport(vx, vy, aw, ah);
    };
    switch (m_screenType) {
    case ONE_VIEW: place(VIEW_MAIN, x, y, w, h, w / 5, h / 5); break;
    case FOUR_VIEW: {
        const int W = w / 2, H = h / 2;
        place(VIEW_MAIN, x + W, y + H, W, H, w / 10, h / 10);
        place(VIEW_1, x, y + H, W, H, w / 10, h / 10);
        place(VIEW_2, x, y, W, H, w / 10, h / 10);
        place(VIEW_3, x + W, y, W, H, w / 10, h / 10);
        break;
    }
    case TWO_VIEW:
        place(VIEW_MAIN, x, y, w, h, w / 5, h / 5);
        place(VIEW_INSET, x + w - w / 4, y, w / 4, h / 4, w / 20, h / 20);
        break;
    }
}

void Renderer::ProjectionArea(double w, double h, Vertex3D centre)
{
    m_areaWidth = w;
    m_areaHeight = h;
    m_centre = centre;
    if (m_viewport[2] <= 0 || m_viewport[3] <= 0)
        return;
    double rw, rh;
    GetRealProjectionArea(rw, rh);
    m_views[VIEW_MAIN][OBJ_SCENE].ProjectionArea(rw, rh, centre.x, centre.y, centre.z);
}

void Renderer::GetProjectionArea(double& w, double& h, Vertex3D& centre) const
{
    w = m_areaWidth;
    h = m_areaHeight;
    centre = m_centre;
}

void Renderer::GetViewport(int& x, int& y, int& w, int& h) const
{
    x = m_viewport[0];
    y = m_viewport[1];
    w = m_viewport[2];
    h = m_viewport[3];
}

void Renderer::SetLayout(SCREENTYPE type)
{
    if (m_screenType == type)
        return;
    m_screenType = type;
    Viewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
}

void Renderer::OneView()
{
    SetLayout(ONE_VIEW);
}

void Renderer::FourView()
{
    SetLayout(FOUR_VIEW);
}

void Renderer::TwoView()
{
    SetLayout(TWO_VIEW);
}

void Renderer::BeginFgList()
{
    m_foreground.BeginList("Sel");
}

void Renderer::EndFgList()
{
    glEndList();
}

void Renderer::DeleteFgList()
{
    m_foreground.DeleteList("Sel");
}

int Renderer::IsFgList() const
{
    return m_foreground.IsList("Sel");
}

} // namespace velt::gc

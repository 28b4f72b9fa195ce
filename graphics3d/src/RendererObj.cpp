#include "VeltGC/RendererObj.h"

#include "VeltGC/Renderer.h"

#include <GL/gl.h>

#include <initializer_list>

#include <algorithm>

using namespace velt::base;

namespace velt::gc {

namespace {

// Far more lines than any window has pixels: a guard against a spacing so
// small that the loops would not end.
constexpr int kMaxLinesPerSide = 4096;

} // namespace

RendererObj::~RendererObj() = default;

void RendererObj::CreateObj(Renderer* renderer)
{
    CreateLightSrc(renderer);
    CreateGridLines(renderer);
}

void RendererObj::CreateLightSrc(Renderer* renderer)
{
    GlObject* layer = renderer->GetObjectA(Renderer::OBJ_SCENE);
    layer->BeginList("LIGHTSRC");
    if (m_3dStyle && m_lightSrc) {
        GlView* view = renderer->GetView(Renderer::VIEW_MAIN, Renderer::OBJ_SCENE);
        double w, h, cx, cy, cz;
        view->GetProjectionArea(w, h, cx, cy, cz);
        const double r = 0.01 * std::min(w, h);
        const double d = view->GetMaxDistance();
        for (int n = 0; n < 8; ++n) {
            const auto light = static_cast<GlLight::LIGHT>(n);
            if (!renderer->IsLightInstalled(light) || !renderer->IsLocalLight(light))
                continue;
            GlObject::PushAttrib();
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            // Markers sit in eye coordinates, where the lights are set.
            glLoadIdentity();
            Vertex3D p;
            renderer->GetPosition(light, p);
            if (view->IsPerspective())
                p.z -= d;
            Color4V diffuse;
            renderer->GetDiffuse(light, diffuse);
            renderer->Color(diffuse);
            renderer->DrawSolidSphere(r, p);
            glPopMatrix();
            GlObject::PopAttrib();
        }
    }
    layer->EndList();
}

std::vector<RendererObj::GridLine> RendererObj::GridLines(double w, double h, Vertex3D c, double scale) const
{
    std::vector<GridLine> lines;
    const double O = c.y - w / 2, N = c.y + w / 2;
    const double Q = c.z - h / 2, P = c.z + h / 2;
    const double R = scale * m_vSpacing;
    const double S = scale * m_hSpacing;
    const bool horizontal = m_hGrid && S > 0;
    const bool vertical = m_vGrid && R > 0;
    auto hLine = [&](double z, bool major) { lines.push_back({Vertex3D(c.x, N, z), Vertex3D(c.x, O, z), major}); };
    auto vLine = [&](double y, bool major) { lines.push_back({Vertex3D(c.x, y, P), Vertex3D(c.x, y, Q), major}); };

    if (horizontal) {
        hLine(c.z, true);
        for (int k = 1; k <= kMaxLinesPerSide && c.z + k * 5 * S < P; ++k)
            hLine(c.z + k * 5 * S, true);
        for (int k = 1; k <= kMaxLinesPerSide && c.z - k * 5 * S > Q; ++k)
            hLine(c.z - k * 5 * S, true);
    }
    if (vertical) {
        vLine(c.y, true);
        for (int k = 1; k <= kMaxLinesPerSide && c.y + k * 5 * R < N; ++k)
            vLine(c.y + k * 5 * R, true);
        for (int k = 1; k <= kMaxLinesPerSide && c.y - k * 5 * R > O; ++k)
            vLine(c.y - k * 5 * R, true);
    }
    if (horizontal) {
        for (int k = 1; k <= kMaxLinesPerSide && c.z + k * S < P; ++k)
            if (k % 5 != 0)
                hLine(c.z + k * S, false);
        for (int k = 1; k <= kMaxLinesPerSide && c.z - k * S > Q; ++k)
            if (k % 5 != 0)
                hLine(c.z - k * S, false);
    }
    if (vertical) {
        for (int k = 1; k <= kMaxLinesPerSide && c.y + k * R < N; ++k)
            if (k % 5 != 0)
                vLine(c.y + k * R, false);
        for (int k = 1; k <= kMaxLinesPerSide && c.y - k * R > O; ++k)
            if (k % 5 != 0)
                vLine(c.y - k * R, false);
    }
    return lines;
}

void RendererObj::CreateGridLines(Renderer* renderer)
{
    GlObject* layer = renderer->GetObjectA(Renderer::OBJ_BACKGROUND);
    layer->BeginList("GRIDLINES");
    if (renderer->IsOneView() && (m_hGrid || m_vGrid)) {
        GlView* view = renderer->GetView(Renderer::VIEW_MAIN, Renderer::OBJ_SCENE);
        double w, h, cx, cy, cz;
        view->GetProjectionArea(w, h, cx, cy, cz);
        const std::vector<GridLine> lines = GridLines(w, h, Vertex3D(cx, cy, cz), view->GetScale());
        renderer->SetLineWidth(1.0f);
        for (bool major : {true, false}) {
            renderer->SetLineShape(major ? GlPrimitive::SOLID : GlPrimitive::SHORT_DASH);
            renderer->BeginPrim(GlPrimitive::LINES);
            for (GridLine line : lines) {
                if (line.major != major)
                    continue;
                renderer->Vertex(line.from);
                renderer->Vertex(line.to);
            }
            renderer->EndPrim();
        }
    }
    layer->EndList();
}

} // namespace velt::gc

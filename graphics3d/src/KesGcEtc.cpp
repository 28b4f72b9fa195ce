#include "VeltGC/KesGcEtc.h"

#include "VeltGC/Renderer.h"

using namespace velt::base;

namespace velt::gc {

KesGcEtc::KesGcEtc() : GcComp(STYLE_SKELETON)
{
}

void KesGcEtc::Draw(Renderer* renderer)
{
    if (!lineShown)
        return;
    renderer->DepthBufferOff();
    renderer->Color(Color4V(1.0f, 0.0f, 0.0f, 1.0f));
    CString text;
    text.Format("%g[A]", (lineStart - lineEnd).GetAbsolute());
    Vertex3D middle = lineStart + lineEnd;
    middle /= 2;
    renderer->DrawBmpString(text, middle);
    renderer->SetLineWidth(2.0f);
    renderer->BeginPrim(GlPrimitive::LINE_STRIP);
    renderer->Vertex(lineStart);
    renderer->Vertex(lineEnd);
    renderer->EndPrim();
    renderer->DepthBufferOn();
}

void KesGcEtc::Draw(Renderer* renderer, double h[3][3])
{
    if (planeShown) {
        Vertex3D p[4], s[4];
        const Vertex3D shift = planeShift.Transform(h);
        for (int k = 0; k < 4; ++k) {
            p[k] = planeCorner[k].Transform(h);
            s[k] = p[k] + shift;
        }
        renderer->DepthBufferOn();
        GlObject::PushAttrib();
        if (axesShown) {
            Vertex3D f = s[1] - s[0], e = s[3] - s[0], d = p[0] - s[0];
            f *= 0.15;
            e *= 0.15;
            d *= 0.15;
            Vertex3D x = f + e + d;
            x *= 0.2;
            Vertex3D origin = s[0] + x;
            Vertex3D tips[3] = {s[0] + f + x, s[0] + e + x, s[0] + d + x};
            renderer->SetLineShape(0);
            renderer->SetLineWidth(1.0f);
            renderer->Color(axesColor);
            renderer->BeginPrim(GlPrimitive::LINES);
            for (Vertex3D& tip : tips) {
                renderer->Vertex(origin);
                renderer->Vertex(tip);
            }
            renderer->EndPrim();
            const Vertex3D steps[3] = {f, e, d};
            const char* labels[3] = {"a'", "b'", "c'"};
            for (int i = 0; i < 3; ++i) {
                Vertex3D step = steps[i];
                step *= 0.2;
                Vertex3D at = tips[i] + step;
                renderer->DrawBmpString(labels[i], at);
            }
        }
        renderer->SetLineShape(0);
        renderer->SetLineWidth(1.0f);
        renderer->Color(planeColor);
        renderer->BeginPrim(GlPrimitive::LINE_LOOP);
        for (Vertex3D& v : p)
            renderer->Vertex(v);
        renderer->EndPrim();
        renderer->SetLineShape(1);
        renderer->BeginPrim(GlPrimitive::LINE_LOOP);
        for (Vertex3D& v : s)
            renderer->Vertex(v);
        renderer->EndPrim();
        renderer->BeginPrim(GlPrimitive::LINES);
        for (int k = 0; k < 4; ++k) {
            renderer->Vertex(p[k]);
            renderer->Vertex(s[k]);
        }
        renderer->EndPrim();
        renderer->EnableBlend();
        renderer->UseColorMaterial(1);
        renderer->EnableLights();
        renderer->BeginPrim(GlPrimitive::POLYGON);
        for (int k = 0; k < 4; ++k)
            renderer->Vertex(p[k]);
        renderer->EndPrim();
        renderer->BeginPrim(GlPrimitive::POLYGON);
        for (int k = 3; k >= 0; --k)
            renderer->Vertex(p[k]);
        renderer->EndPrim();
        renderer->DisableLights();
        renderer->DisableBlend();
        GlObject::PopAttrib();
        renderer->SetLineShape(0);
    }
    Draw(renderer);
    // Whatever follows (the other views of a four-view frame) draws with
    // hidden-surface removal.
    renderer->DepthBufferOn();
}

} // namespace velt::gc

/*
 * Turns the display commands of a view into calls on its renderer and on the drawable it shows,
 * and loads the renderer's lights from the stored settings. Starting a context always ends in the
 * light settings, whether the renderer is new or already initialized. A display command passes a
 * check for a missing drawable first and is then carried out, mostly as a toggle that reads the
 * current state and sets the opposite. The projection and background commands set a fixed state
 * instead, so repeating them is harmless.
 */
#include "VeltWD/DisplaySwitches.h"

#include "VeltBS/Color4V.h"
#include "VeltBS/Vertex3D.h"
#include "VeltDB/KesEnv.h"
#include "VeltGC/GcComp.h"
#include "VeltGC/Renderer.h"

using namespace velt::base;
using namespace velt::db;
using namespace velt::gc;

namespace velt::wd {

void StartRendererContext(Renderer& renderer)
{
    // Init is for a renderer's first context; a later context goes through ContextRecreated, so
    // the renderer is not initialized twice.
    if (renderer.IsInitialized())
        renderer.ContextRecreated(KesEnv::GetSphereSlices());
    else
        renderer.Init(KesEnv::GetSphereSlices());
    ApplyLightSettings(renderer);
}

void ApplyLightSettings(Renderer& renderer)
{
    for (int n = 0; n < 8; ++n) {
        const KesEnv::LIGHTSRC* l = KesEnv::GetLightSrc(n);
        // A light without a settings entry is skipped and keeps what the renderer already holds
        // for it.
        if (!l)
            continue;
        // The settings store three components per colour, so alpha is fixed at 1.
        renderer.InitSrc(static_cast<GlLight::LIGHT>(n), l->status, l->local,
                         Color4V(l->ambient[0], l->ambient[1], l->ambient[2], 1.0f),
                         Color4V(l->diffuse[0], l->diffuse[1], l->diffuse[2], 1.0f),
                         Color4V(l->specular[0], l->specular[1], l->specular[2], 1.0f),
                         Vertex3D(l->position[0], l->position[1], l->position[2]));
    }
    float r = 0, g = 0, b = 0, s = 0;
    KesEnv::GetLightMSpecular(r, g, b);
    KesEnv::GetLightShininess(s);
    renderer.SetMatSpecular4ColorMaterial(Color4V(r, g, b, 1.0f));
    renderer.SetMatShininess4ColorMaterial(s);
}

bool NeedsDrawable(DisplaySwitch which)
{
    switch (which) {
    case DisplaySwitch::Names:
    case DisplaySwitch::Numbers:
    case DisplaySwitch::XyzAxis:
    case DisplaySwitch::Style:
    case DisplaySwitch::Material:
    case DisplaySwitch::LightSources: return true;
    default: return false;
    }
}

void ApplyDisplaySwitch(DisplaySwitch which, Renderer& renderer, GcComp* shown, int style)
{
    // This guard lets the cases below use the drawable unchecked. The axis and light source
    // switches touch just the renderer, yet they too do nothing while no drawable is shown.
    if (NeedsDrawable(which) && !shown)
        return;
    switch (which) {
    case DisplaySwitch::Names: shown->EnableName(!shown->IsNameEnabled()); break;
    case DisplaySwitch::Numbers: shown->EnableNumber(!shown->IsNumberEnabled()); break;
    case DisplaySwitch::XyzAxis: renderer.EnableAxis(!renderer.IsAxisEnabled()); break;
    case DisplaySwitch::DepthCue: {
        GlOption* option = renderer.GetOption(0, 0);
        if (option->IsDepthCued())
            option->DepthCueingOff();
        else
            option->DepthCueingOn();
        break;
    }
    case DisplaySwitch::Style: shown->SetStyle(static_cast<GcComp::STYLE>(style)); break;
    case DisplaySwitch::Material: shown->EnableMaterial(!shown->IsMaterialEnabled()); break;
    case DisplaySwitch::LightSources: {
        RendererObj* objects = renderer.GetRendererObj();
        objects->EnableLightSrc(!objects->IsLightSrcEnabled());
        break;
    }
    case DisplaySwitch::FourView:
        if (renderer.IsFourView())
            renderer.OneView();
        else
            renderer.FourView();
        break;
    case DisplaySwitch::Parallel: renderer.GetView(0, 0)->Ortho3D(); break;
    case DisplaySwitch::Perspective: renderer.GetView(0, 0)->Perspective(); break;
    case DisplaySwitch::BackBlack:
        // Background and foreground change together, or things drawn in the foreground colour
        // would vanish into a background of the same colour.
        renderer.SetBackgroundColor(Color4V(0.0f, 0.0f, 0.0f, 1.0f));
        renderer.SetForegroundColor(Color4V(1.0f, 1.0f, 1.0f, 1.0f));
        break;
    case DisplaySwitch::BackWhite:
        renderer.SetBackgroundColor(Color4V(1.0f, 1.0f, 1.0f, 1.0f));
        renderer.SetForegroundColor(Color4V(0.0f, 0.0f, 0.0f, 1.0f));
        break;
    }
}

} // namespace velt::wd

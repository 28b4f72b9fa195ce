#pragma once
// The display settings of a 3D scene, written once for the document views
// (CKesView) and the dialog and child-window hosts (GlScene): the renderer's
// start on a new context with the lights of the settings, and the display
// switches, each of which changes one setting of the renderer or of the
// shown drawable.
#pragma GCC visibility push(default)

namespace velt::gc {
class GcComp;
class Renderer;
}

namespace velt::wd {

// The renderer on a context just made (its lists made again when an older
// context went), with the lights of the settings. The context is current.
void StartRendererContext(velt::gc::Renderer& renderer);
// The light sources and the material's specular colour and shininess of
// the settings onto the renderer.
void ApplyLightSettings(velt::gc::Renderer& renderer);

enum class DisplaySwitch {
    Names,
    Numbers,
    XyzAxis,
    DepthCue,
    Style, // sets the drawable's style to the given one
    Material,
    LightSources,
    FourView,
    Parallel,
    Perspective,
    BackBlack,
    BackWhite,
};

// Whether the switch acts only while a drawable is shown.
bool NeedsDrawable(DisplaySwitch which);
// Flips or sets the switch (style: GcComp::STYLE, for DisplaySwitch::Style).
// The context must be current.
void ApplyDisplaySwitch(DisplaySwitch which, velt::gc::Renderer& renderer, velt::gc::GcComp* shown, int style = 0);

// The switch on a host with GetRenderer, GetDisplayed, Init and Draw: the
// context made current, the switch, a frame asked for. A switch of the
// drawable does nothing while none is shown.
template <class Host>
void SwitchDisplay(Host& host, DisplaySwitch which, int style = 0)
{
    if (NeedsDrawable(which) && !host.GetDisplayed())
        return;
    host.Init();
    ApplyDisplaySwitch(which, *host.GetRenderer(), host.GetDisplayed(), style);
    host.Draw();
}

} // namespace velt::wd

#pragma GCC visibility pop

#pragma once
// Composes one OpenGL frame of a 3D window: up to five views of the same
// scene (one, two or four on screen), each with scene, axis, background and
// overlay layers, and a foreground list drawn after the buffer swap. The
// window owns the context, makes it current and swaps; drawables draw
// through the OpenGL bases of the renderer they are given.
#include "VeltBS/Color4V.h"
#include "VeltBS/Vertex3D.h"
#include "VeltGC/GlArrow.h"
#include "VeltGC/GlAxis.h"
#include "VeltGC/GlBlend.h"
#include "VeltGC/GlBmpString.h"
#include "VeltGC/GlBmpSymbol.h"
#include "VeltGC/GlBuffer.h"
#include "VeltGC/GlCanvas.h"
#include "VeltGC/GlColor.h"
#include "VeltGC/GlLight.h"
#include "VeltGC/GlObject.h"
#include "VeltGC/GlOption.h"
#include "VeltGC/GlPick.h"
#include "VeltGC/GlPrimitive.h"
#include "VeltGC/GlString.h"
#include "VeltGC/GlView.h"
#include "VeltGC/RendererObj.h"
#include "VeltGC/SphereImpostor.h"
#include "VeltGC/SymbolSprites.h"

#pragma GCC visibility push(default)

namespace velt::gc {

class GcComp;

class Renderer : public GlPrimitive,
                 public GlBmpString,
                 public GlBmpSymbol,
                 public GlString,
                 public GlLight,
                 public GlColor,
                 public GlBuffer,
                 public GlPick,
                 public GlAxis,
                 public GlArrow,
                 public GlBlend {
public:
    enum SCREENTYPE { ONE_VIEW = 0, FOUR_VIEW = 1, TWO_VIEW = 2 };
    enum VIEWTYPE { VIEW_MAIN = 0, VIEW_1 = 1, VIEW_2 = 2, VIEW_3 = 3, VIEW_INSET = 4 };
    enum OBJTYPE { OBJ_SCENE = 0, OBJ_AXIS = 1, OBJ_BACKGROUND = 2, OBJ_OVERLAY = 3 };

    Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    ~Renderer() override;

    // With the context current, once per context.
    void Init(int slices);
    void Draw(GcComp* scene);
    void DrawFg();

    // The host's context is going away: with `current` set the old context
    // is current and its lists are deleted; otherwise they are forgotten.
    void ContextLost(int current);
    // A new context is current: lists, glyphs and quadrics are built again
    // and the stored lights are sent to it.
    void ContextRecreated(int slices);
    int IsInitialized() const { return m_initialized; }

    void Viewport(int x, int y, int w, int h);
    void ProjectionArea(double w, double h, velt::base::Vertex3D centre);
    void GetProjectionArea(double& w, double& h, velt::base::Vertex3D& centre) const;
    void GetViewport(int& x, int& y, int& w, int& h) const;

    void OneView();
    void FourView();
    void TwoView();
    int IsOneView() const { return m_screenType == ONE_VIEW; }
    int IsFourView() const { return m_screenType == FOUR_VIEW; }
    int IsTwoView() const { return m_screenType == TWO_VIEW; }
    SCREENTYPE GetNView() const { return m_screenType; }

    void EnableAxis(int on) { m_axisShown = on; }
    int IsAxisEnabled() const { return m_axisShown; }

    GlView* GetView(int view, int layer) { return &m_views[view][layer]; }
    GlOption* GetOption(int view, int layer) { return &m_options[view][layer]; }
    GlObject* GetObjectA(int layer) { return &m_layers[layer]; }
    RendererObj* GetRendererObj() { return &m_objects; }
    SphereImpostor* GetSphereImpostor() { return &m_impostor; }
    SymbolSprites* GetSymbolSprites() { return &m_sprites; }
    // Set while a container draws its children after drawing their solid
    // spheres from a buffer: the atoms then draw everything but the sphere.
    int IsSphereBatched() const { return m_spheresBatched; }
    void SetSphereBatched(int on) { m_spheresBatched = on; }

    void BeginFgList();
    void EndFgList();
    void DeleteFgList();
    int IsFgList() const;

protected:
    void GetRealProjectionArea(double& w, double& h) const;

private:
    void SetLayout(SCREENTYPE type);
    void DrawScene(int view, GcComp* scene);

    GlObject m_layers[4];
    GlView m_views[5][4];
    GlOption m_options[5][4];
    GlCanvas m_canvases[5][4];
    GlObject m_foreground;
    GlCanvas m_fgCanvases[5];
    SCREENTYPE m_screenType = ONE_VIEW;
    int m_viewport[4] = {0, 0, 100, 100};
    double m_areaWidth = 100;
    double m_areaHeight = 100;
    velt::base::Vertex3D m_centre;
    int m_axisShown = 1;
    RendererObj m_objects;
    SphereImpostor m_impostor;
    SymbolSprites m_sprites;
    int m_spheresBatched = 0;
    int m_initialized = 0;
};

} // namespace velt::gc

#pragma GCC visibility pop

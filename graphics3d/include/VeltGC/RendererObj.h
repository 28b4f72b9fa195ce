#pragma once
// Markers at the local lights ("LIGHTSRC", scene layer) and the reference
// grid ("GRIDLINES", background layer), rebuilt on every frame.
#include "VeltBS/Vertex3D.h"

#include <vector>

#pragma GCC visibility push(default)

namespace velt::gc {

class Renderer;

class RendererObj {
public:
    // One grid line: its two ends and whether it is a major (solid) line.
    struct GridLine {
        velt::base::Vertex3D from;
        velt::base::Vertex3D to;
        bool major = false;
    };

    RendererObj() = default;
    RendererObj(const RendererObj&) = default;
    RendererObj& operator=(const RendererObj&) = default;
    virtual ~RendererObj();

    void Enable3dStyle(int on) { m_3dStyle = on; }
    int Is3dStyle() const { return m_3dStyle; }
    void EnableLightSrc(int on) { m_lightSrc = on; }
    int IsLightSrcEnabled() const { return m_lightSrc; }
    void EnableHGridLines(int on) { m_hGrid = on; }
    int IsHGridLinesEnabled() const { return m_hGrid; }
    void EnableVGridLines(int on) { m_vGrid = on; }
    int IsVGridLinesEnabled() const { return m_vGrid; }
    void SetHGrid(double spacing) { m_hSpacing = spacing; }
    double GetHGrid() const { return m_hSpacing; }
    void SetVGrid(double spacing) { m_vSpacing = spacing; }
    double GetVGrid() const { return m_vSpacing; }

    void CreateObj(Renderer* renderer);

    // The grid over the area w x h around the centre at the view scale, in
    // the order the list draws it: major lines, then minor lines.
    std::vector<GridLine> GridLines(double w, double h, velt::base::Vertex3D centre, double scale) const;

private:
    void CreateLightSrc(Renderer* renderer);
    void CreateGridLines(Renderer* renderer);

    int m_3dStyle = 0;
    int m_lightSrc = 0;
    int m_hGrid = 0;
    int m_vGrid = 0;
    double m_hSpacing = 1.0;
    double m_vSpacing = 1.0;
};

} // namespace velt::gc

#pragma GCC visibility pop

/*
 * Keeps a view's fog and line-smoothing choices as plain values beside a pointer to the view. The
 * inline setters only store and make no OpenGL call; CallOption is const, so it leaves them as
 * set.
 */
#pragma once

#pragma GCC visibility push(default)

namespace velt::gc {

// Depth cueing by fog and line anti-aliasing of one view.
class GlView;

class GlOption {
public:
    explicit GlOption(GlView* view = nullptr);
    // The pointer is copied as it is, so a copy refers to the source's view until SetView.
    GlOption(const GlOption& other) = default;
    GlOption& operator=(const GlOption& other) = default;
    virtual ~GlOption();

    void SetView(GlView* view) { m_view = view; }
    void DepthCueingOn() { m_depthCueing = 1; }
    void DepthCueingOff() { m_depthCueing = 0; }
    int IsDepthCued() const { return m_depthCueing; }
    void AntiAliasingOn() { m_antiAliasing = 1; }
    void AntiAliasingOff() { m_antiAliasing = 0; }
    int IsAntiAliased() const { return m_antiAliasing; }
    void SetFogLevel(float level) { m_fogLevel = level; }
    float GetFogLevel() const { return m_fogLevel; }

    void CallOption() const;

private:
    GlView* m_view;
    int m_depthCueing = 0;
    int m_antiAliasing = 0;
    float m_fogLevel = 0.8f;
};

} // namespace velt::gc

#pragma GCC visibility pop

#pragma once

#pragma GCC visibility push(default)

namespace velt::gc {

// Picking with OpenGL's selection mode: a single pick at a point keeps the
// nearest hit, a rectangle pick keeps every hit.
class GlView;

class GlPick {
public:
    GlPick();
    GlPick(const GlPick&) = delete;
    GlPick& operator=(const GlPick&) = delete;
    virtual ~GlPick();

    void Init();
    void SetPickRange(double range) { m_pickRange = range; }
    double GetPickRange() const { return m_pickRange; }

    // (x, y) in window pixels, y from the top.
    void BeginPick(GlView* view, int x, int y, int hits, int depth);
    void EndPick();
    void MBeginPick(GlView* view, int x1, int y1, int x2, int y2, int hits, int depth);
    void MEndPick();

    int* GetPickName() { return m_names; }
    int GetPickNameCount() const { return m_nameCount; }

    void LoadPickName(int name);
    void PushPickName(int name);
    void PopPickName();

private:
    void Open(GlView* view, double cx, double cy, double w, double h, int selectSize);
    void FreeBuffers();

    int* m_select = nullptr;
    int* m_names = nullptr;
    int m_nameCount = 0;
    double m_pickRange = 15;
    int m_selectSize = 0;
    int m_nameSize = 0;
    int m_depth = 0;
};

} // namespace velt::gc

#pragma GCC visibility pop

#pragma once
// The fast way of drawing many lit spheres: one vertex buffer of centres
// (radius and colours per sphere) drawn as screen-aligned points or quads
// whose fragments a shader turns into lit sphere surfaces with their true
// depth. The lights, material and fog are the fixed-function state of the
// moment, so the spheres match the ones drawn as meshes. Where the OpenGL
// implementation lacks what the shader needs, IsUsable answers 0 and the
// callers draw meshes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::gc {

class Renderer;

struct ImpostorSphere {
    float x, y, z; // centre, in the coordinates of the current model-view
    float radius;
    std::uint8_t diffuse[4]; // RGBA
    std::uint8_t ambient[4]; // RGB, the fourth byte unused
};

// Spheres that share the specular colour and shininess.
struct ImpostorRun {
    int first = 0;
    int count = 0;
    int colorMaterial = 1; // 1: the lights' colour-material specular and shininess
    float specular[4] = {1, 1, 1, 1};
    float shininess = 0;
};

// What a drawable keeps between frames: the spheres, grouped in runs, and
// the revision they were built at. Its id names its buffer on the device
// and is never given to another batch, so a batch made where a freed one
// lay cannot show the old one's spheres.
struct SphereBatch {
    SphereBatch();
    SphereBatch(const SphereBatch&) = delete;
    SphereBatch& operator=(const SphereBatch&) = delete;

    const std::uint64_t id;
    std::vector<ImpostorSphere> spheres;
    std::vector<ImpostorRun> runs;
    unsigned long revision = ~0UL; // the drawables' revision it was built at
    unsigned long serial = 0; // moves on at every rebuild
    double key[9] = {}; // the cell matrix it was built with
    float maxRadius = 0;
    void Clear()
    {
        spheres.clear();
        runs.clear();
        maxRadius = 0;
    }
};

class SphereImpostor {
public:
    SphereImpostor();
    SphereImpostor(const SphereImpostor&) = delete;
    SphereImpostor& operator=(const SphereImpostor&) = delete;
    ~SphereImpostor();

    // With a current context: whether the shader path can draw now (it is
    // enabled, the implementation has what it needs, and the render mode
    // is GL_RENDER: picking and feedback passes draw meshes).
    int IsUsable();
    // Draws the batch under the current model-view from its buffer on the
    // device (uploaded again when the batch's serial moved on). Spheres
    // whose centre lies outside the window but which reach into it are
    // drawn as quads: a point is clipped away by its centre.
    void Draw(Renderer* renderer, const SphereBatch& batch);
    // The context goes away; with `current` its objects are deleted.
    void Release(int current);

    // Process-wide switch, for comparisons with the mesh path.
    static void SetEnabled(int on) { s_enabled = on; }
    static int IsEnabled() { return s_enabled; }
    // Whether wholly hidden spheres are left out of orthographic frames.
    static void SetCulling(int on) { s_culling = on; }
    // Spheres drawn as points by the last orthographic frame that culled,
    // and spheres drawn as quads at the window's edge by the last frame
    // (for tests).
    int GetVisibleCount() const { return m_visibleCount; }
    int GetEdgeCount() const { return m_edgeCount; }
    // Frames whose spheres were sorted afresh, not taken from the last
    // frame of the same view (for tests).
    int GetScreenPasses() const { return m_screenPasses; }
    // Largest point size of the implementation (0 before the first use).
    float GetMaxPointSize() const { return m_maxPoint; }

private:
    // Where the spheres of one view fall: when culled, the indices drawn
    // as points, band by band of the window and run by run in each (else
    // every sphere is), and the corners of the spheres drawn as quads at
    // the window's edge.
    struct ScreenPass {
        std::vector<double> key; // projection, model-view, viewport, switches
        unsigned long serial = ~0UL; // the batch's serial it was made for
        int culled = 0; // 1: points from the bands' indices, else every sphere
        struct Band {
            int y0 = 0, y1 = 0; // viewport rows y0 .. y1 - 1
            std::size_t offset = 0; // of its indices in the element buffer
            std::vector<unsigned int> indices; // in the batch's order
            std::vector<int> runStart, runCount;
        };
        std::vector<Band> bands;
        std::size_t capacity = 0; // indices the bands can hold in the element buffer
        std::vector<float> edge; // Corner records, four per sphere
        std::vector<int> edgeRunStart, edgeRunCount; // in spheres
        int uploaded = 0; // whether the bands are culled and in the element buffer
    };
    struct Buffer {
        unsigned int points = 0;
        unsigned int quads = 0;
        unsigned int elements = 0;
        std::size_t elementBytes = 0; // the element buffer's size
        int count = 0;
        int quadCount = 0;
        unsigned long serial = ~0UL;
        std::uint64_t lastUse = 0;
        ScreenPass pass;
    };
    int Build();
    void Upload(Buffer& buffer, const SphereBatch& batch, int quads);
    void DeleteBuffer(Buffer& buffer);

    struct ProgramInfo {
        unsigned int id = 0; // 0: this variant failed to build
        int viewport = -1, maxPoint = -1, quadPass = -1, perspective = -1, lightDirection = -1;
    };
    // The program of a set of lights, fog and ray casting, built on first use.
    const ProgramInfo* Program(unsigned key);

    // The screen pass of a view: every sphere on the window, those at its
    // edge apart, and in orthographic frames of many spheres without the
    // ones wholly hidden behind nearer ones.
    void Sort(ScreenPass& pass, const SphereBatch& batch, const double projection[16], const double modelView[16],
              const int viewport[4], int perspective, int cull);
    // Of the spheres on the window, in the order of their nearest points,
    // those not wholly hidden: a depth mask of what the spheres before
    // cover, tested and then filled by each shown sphere. The window is
    // culled in bands: SortForCulling orders the spheres and finds each
    // band's, CullBands culls the bands on two threads and hands each to
    // `culled` (on the calling thread) when it is done.
    void SortForCulling(ScreenPass& pass, const int viewport[4]);
    void CullBand(ScreenPass::Band& band, const std::vector<unsigned int>& bucket, const SphereBatch& batch,
                  const int viewport[4]);
    void CullBands(ScreenPass& pass, const SphereBatch& batch, const int viewport[4],
                   const std::function<void(int)>& culled);
    struct ScreenSphere {
        float x, y, z, radius, front; // viewport pixels, device depth of centre and nearest point
        // 0 off the window, else bits: 1 centre inside, 2 centre outside
        // (both on the border), 4 centre near the near or far plane
        int place;
    };
    std::vector<ScreenSphere> m_screen, m_sorted; // kept between frames
    std::vector<float> m_mask, m_tiles;
    std::vector<unsigned int> m_order, m_layer, m_rowCount;
    std::vector<std::vector<unsigned int>> m_bucket; // per band, positions in m_sorted
    std::vector<unsigned char> m_shown;
    struct Helper;
    std::unique_ptr<Helper> m_helper; // the thread that projects and culls beside the caller's
    int m_visibleCount = 0, m_edgeCount = 0, m_screenPasses = 0;

    int m_state = 0; // 0 untried, 1 usable, -1 not available
    std::map<unsigned, ProgramInfo> m_programs;
    float m_maxPoint = 0;
    std::map<std::uint64_t, Buffer> m_buffers; // by batch id
    std::uint64_t m_uses = 0;

    static inline int s_enabled = 1;
    static inline int s_culling = 1;
};

} // namespace velt::gc

#pragma GCC visibility pop

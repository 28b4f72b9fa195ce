#pragma once
// The fast way of drawing many lit spheres: one vertex buffer of centres
// (radius and colours per sphere) drawn as screen-aligned points or quads
// whose fragments a shader turns into lit sphere surfaces with their true
// depth. The lights, material and fog are the fixed-function state of the
// moment, so the spheres match the ones drawn as meshes. Where the OpenGL
// implementation lacks what the shader needs, IsUsable answers 0 and the
// callers draw meshes.
#include <cstdint>
#include <map>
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
// the revision they were built at.
struct SphereBatch {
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
    SphereImpostor() = default;
    SphereImpostor(const SphereImpostor&) = delete;
    SphereImpostor& operator=(const SphereImpostor&) = delete;
    ~SphereImpostor();

    // With a current context: whether the shader path can draw now (it is
    // enabled, the implementation has what it needs, and the render mode
    // is GL_RENDER: picking and feedback passes draw meshes).
    int IsUsable();
    // Draws the batch under the current model-view; `owner` names the
    // buffer that holds it on the device (uploaded again when `generation`
    // differs from what was uploaded).
    void Draw(Renderer* renderer, const void* owner, const SphereBatch& batch);
    // The context goes away; with `current` its objects are deleted.
    void Release(int current);

    // Process-wide switch, for comparisons with the mesh path.
    static void SetEnabled(int on) { s_enabled = on; }
    static int IsEnabled() { return s_enabled; }
    // Whether wholly hidden spheres are left out of orthographic frames.
    static void SetCulling(int on) { s_culling = on; }
    // Spheres drawn by the last orthographic frame that culled (for tests).
    int GetVisibleCount() const { return static_cast<int>(m_visible.size()); }
    // Largest point size of the implementation (0 before the first use).
    float GetMaxPointSize() const { return m_maxPoint; }

private:
    struct Buffer {
        unsigned int points = 0;
        unsigned int quads = 0;
        int count = 0;
        int quadCount = 0;
        unsigned long serial = ~0UL;
        std::uint64_t lastUse = 0;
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

    // Orthographic frames of many spheres: the indices of the spheres not
    // wholly hidden behind nearer ones, run by run; 0 when not culled.
    int CullHidden(const SphereBatch& batch, const double projection[16], const double modelView[16],
                   const int viewport[4]);
    struct ScreenSphere {
        float x, y, z, radius, depth; // viewport pixels, device depth
    };
    std::vector<ScreenSphere> m_screen; // kept between frames
    std::vector<float> m_mask;
    std::vector<unsigned int> m_visible;
    std::vector<int> m_runStart, m_runVisible;

    int m_state = 0; // 0 untried, 1 usable, -1 not available
    std::map<unsigned, ProgramInfo> m_programs;
    float m_maxPoint = 0;
    std::map<const void*, Buffer> m_buffers;
    std::uint64_t m_uses = 0;
    std::vector<float> m_quadScratch;

    static inline int s_enabled = 1;
    static inline int s_culling = 1;
};

} // namespace velt::gc

#pragma GCC visibility pop

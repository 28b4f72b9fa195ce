#define GL_GLEXT_PROTOTYPES 1
#include "VeltGC/SphereImpostor.h"

#include "VeltGC/Renderer.h"

#include "GlShader.h"

#include <GL/gl.h>
#include <GL/glext.h>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

using namespace velt::base;

namespace velt::gc {

namespace {

constexpr unsigned kKeyFog = 1u << 16;
// Batches this large repay the sorting of their spheres on two threads and
// the culling of hidden ones.
constexpr std::size_t kManySpheres = 4096;
constexpr unsigned kKeyRayCast = 1u << 17;

// Each sphere is a point (or, where the point would be larger than the
// implementation draws, a quad) covering its disc on screen; the fragment
// shader casts the pixel's ray against the sphere, lights the hit as the
// fixed-function pipeline lights a vertex, and writes its depth.
const char* kVertexShader = R"(#version 120
uniform vec4 viewport;
uniform float maxPoint;
uniform float quadPass;
uniform float perspective;
varying vec3 centreEye;
varying float radiusEye;
varying vec4 diffuse;
varying vec3 ambient;
varying float centreDepth;
varying float radiusDepth;
varying float coordScale;
void main()
{
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
    radiusEye = gl_MultiTexCoord0.x * length(gl_ModelViewMatrix[0].xyz);
    centreEye = eye.xyz;
    diffuse = gl_Color;
    ambient = gl_SecondaryColor.rgb;
    vec4 clip = gl_ProjectionMatrix * eye;
    float pixels = max(abs(gl_ProjectionMatrix[0][0]) * viewport.z, abs(gl_ProjectionMatrix[1][1]) * viewport.w)
        * radiusEye / abs(clip.w);
    float size = pixels * (1.0 + 0.15 * perspective) + 1.0 + perspective;
    // Orthographic points: depth of the centre and of one radius towards
    // the viewer, and the point coordinate that reaches the rim.
    centreDepth = (gl_DepthRange.diff * clip.z / clip.w + gl_DepthRange.near + gl_DepthRange.far) * 0.5;
    radiusDepth = gl_DepthRange.diff * 0.5 * gl_ProjectionMatrix[2][2] * radiusEye;
    coordScale = size / max(pixels, 1e-6);
    // A point whose centre leaves the window is clipped whole: such spheres
    // come as quads in the edge pass (2); pass 1 draws the spheres larger
    // than the largest point.
    bool outside = abs(clip.x) > clip.w || abs(clip.y) > clip.w;
    bool large = size > maxPoint;
    if (quadPass < 0.5) {
        gl_PointSize = size;
        gl_Position = large || outside ? vec4(2.0, 2.0, 2.0, 1.0) : clip;
    } else {
        gl_PointSize = 1.0;
        gl_Position = (quadPass < 1.5 ? large : outside && !large)
            ? clip + vec4(gl_MultiTexCoord0.yz * size / viewport.zw * clip.w, 0.0, 0.0)
            : vec4(2.0, 2.0, 2.0, 1.0);
    }
}
)";

// The fragment shader is built per set of enabled lights (and per fog and
// ray-casting choice): a loop over lights indexed at run time costs the
// software rasteriser several times the lighting itself.
const char* kFragmentShader = R"(
uniform vec4 viewport;
uniform vec3 lightDirection[8];
varying vec3 centreEye;
varying float radiusEye;
varying vec4 diffuse;
varying vec3 ambient;
varying float centreDepth;
varying float radiusDepth;
varying float coordScale;
void main()
{
    vec3 n;
    vec3 p;
#ifdef RAY_CAST
    // Perspective views and quads: the pixel's ray against the sphere.
    vec2 ndc = (gl_FragCoord.xy - viewport.xy) / viewport.zw * 2.0 - 1.0;
    vec4 nearPoint = gl_ProjectionMatrixInverse * vec4(ndc, -1.0, 1.0);
    vec4 farPoint = gl_ProjectionMatrixInverse * vec4(ndc, 1.0, 1.0);
    vec3 origin = nearPoint.xyz / nearPoint.w;
    vec3 dir = farPoint.xyz / farPoint.w - origin;
    vec3 oc = origin - centreEye;
    float a = dot(dir, dir);
    float b = dot(oc, dir);
    float c = dot(oc, oc) - radiusEye * radiusEye;
    float disc = b * b - a * c;
    if (disc < 0.0)
        discard;
    p = origin + (-b - sqrt(disc)) / a * dir;
    n = (p - centreEye) / radiusEye;
    vec4 clip = gl_ProjectionMatrix * vec4(p, 1.0);
    gl_FragDepth = (gl_DepthRange.diff * clip.z / clip.w + gl_DepthRange.near + gl_DepthRange.far) * 0.5;
#else
    // Orthographic points: the disc in point coordinates.
    vec2 q = (gl_PointCoord * 2.0 - 1.0) * vec2(coordScale, -coordScale);
    float r2 = dot(q, q);
    if (r2 > 1.0)
        discard;
    float z = sqrt(1.0 - r2);
    n = vec3(q, z);
    p = centreEye + n * radiusEye;
    gl_FragDepth = centreDepth + z * radiusDepth;
#endif
    vec3 colour = gl_FrontMaterial.emission.rgb + ambient * gl_LightModel.ambient.rgb;
    vec3 l;
    vec3 d;
    float attenuation;
    float ndl;
@LIGHTS@
    vec4 result = vec4(clamp(colour, 0.0, 1.0), diffuse.a);
#ifdef FOG
    float f = clamp((gl_Fog.end - abs(p.z)) * gl_Fog.scale, 0.0, 1.0);
    result.rgb = mix(gl_Fog.color.rgb, result.rgb, f);
#endif
    gl_FragColor = result;
}
)";

// One light's term, with I the light's index; as the fixed-function
// pipeline with an infinite viewer computes it.
const char* kDirectionalLight = R"(
    l = lightDirection[I];
    attenuation = 1.0;
)";
const char* kLocalLight = R"(
    d = gl_LightSource[I].position.xyz / gl_LightSource[I].position.w - p;
    l = normalize(d);
    attenuation = 1.0 / (gl_LightSource[I].constantAttenuation + gl_LightSource[I].linearAttenuation * length(d)
        + gl_LightSource[I].quadraticAttenuation * dot(d, d));
)";
const char* kLightTerm = R"(
    ndl = max(dot(n, l), 0.0);
    colour += attenuation * (gl_LightSource[I].ambient.rgb * ambient + ndl * gl_LightSource[I].diffuse.rgb * diffuse.rgb
        + (ndl > 0.0 ? pow(max(dot(n, normalize(l + vec3(0.0, 0.0, 1.0))), 0.0), gl_FrontMaterial.shininess) : 0.0)
            * gl_LightSource[I].specular.rgb * gl_FrontMaterial.specular.rgb);
)";

std::string FragmentSource(unsigned key)
{
    std::string lights;
    for (int i = 0; i < 8; ++i) {
        if (!(key & (1u << i)))
            continue;
        std::string term(key & (1u << (8 + i)) ? kLocalLight : kDirectionalLight);
        term.append(kLightTerm);
        std::string index = std::to_string(i);
        index.insert(index.begin(), '[');
        index.push_back(']');
        for (size_t at = term.find("[I]"); at != std::string::npos; at = term.find("[I]", at))
            term.replace(at, 3, index);
        lights += term;
    }
    std::string source = "#version 120\n";
    if (key & kKeyFog)
        source += "#define FOG 1\n";
    if (key & kKeyRayCast)
        source += "#define RAY_CAST 1\n";
    std::string body = kFragmentShader;
    body.replace(body.find("@LIGHTS@"), 8, lights);
    source.append(body);
    return source;
}

// A quad corner: the sphere with the corner's direction after the radius,
// so that one texture coordinate carries radius and corner.
struct Corner {
    float x, y, z, radius, cornerX, cornerY;
    std::uint8_t diffuse[4];
    std::uint8_t ambient[4];
};
static_assert(sizeof(Corner) == 8 * sizeof(float));

constexpr float kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

// The four corners of a sphere's quad.
void AppendCorners(std::vector<float>& out, const ImpostorSphere& s)
{
    for (const auto& c : kCorners) {
        Corner corner {s.x, s.y, s.z, s.radius, c[0], c[1], {}, {}};
        std::memcpy(corner.diffuse, s.diffuse, 4);
        std::memcpy(corner.ambient, s.ambient, 4);
        const std::size_t at = out.size();
        out.resize(at + 8);
        std::memcpy(out.data() + at, &corner, sizeof corner);
    }
}

// Batch ids: never handed out twice in a run.
std::atomic<std::uint64_t> s_nextBatchId {1};

} // namespace

SphereBatch::SphereBatch() : id(s_nextBatchId.fetch_add(1, std::memory_order_relaxed))
{
}

SphereImpostor::SphereImpostor() = default;
SphereImpostor::~SphereImpostor() = default;

int SphereImpostor::Build()
{
    // Shaders need OpenGL 2.0 with GLSL 1.20; anything less draws meshes.
    if (!HasGlsl120())
        return -1;
    m_maxPoint = LargestPoint();
    // The commonest variant must build, or the mesh path draws.
    return Program(1u) ? 1 : -1;
}

const SphereImpostor::ProgramInfo* SphereImpostor::Program(unsigned key)
{
    auto found = m_programs.find(key);
    if (found != m_programs.end())
        return found->second.id ? &found->second : nullptr;
    ProgramInfo& info = m_programs[key];
    const std::string fragment = FragmentSource(key);
    const GLuint program = LinkProgram(kVertexShader, fragment.c_str());
    if (!program)
        return nullptr;
    info.id = program;
    info.viewport = glGetUniformLocation(program, "viewport");
    info.maxPoint = glGetUniformLocation(program, "maxPoint");
    info.quadPass = glGetUniformLocation(program, "quadPass");
    info.perspective = glGetUniformLocation(program, "perspective");
    info.lightDirection = glGetUniformLocation(program, "lightDirection");
    return &info;
}

int SphereImpostor::IsUsable()
{
    if (!s_enabled)
        return 0;
    if (!IsRenderMode())
        return 0;
    if (m_state == 0)
        m_state = Build();
    return m_state > 0;
}

void SphereImpostor::DeleteBuffer(Buffer& buffer)
{
    for (unsigned int* id : {&buffer.points, &buffer.quads, &buffer.elements})
        if (*id) {
            glDeleteBuffers(1, id);
            *id = 0;
        }
    buffer.elementBytes = 0;
}

void SphereImpostor::Release(int current)
{
    if (current) {
        for (auto& [id, buffer] : m_buffers)
            DeleteBuffer(buffer);
        for (auto& [key, info] : m_programs)
            if (info.id)
                glDeleteProgram(info.id);
    }
    m_buffers.clear();
    m_programs.clear();
    m_state = 0;
}

void SphereImpostor::Upload(Buffer& buffer, const SphereBatch& batch, int quads)
{
    if (!buffer.points)
        glGenBuffers(1, &buffer.points);
    glBindBuffer(GL_ARRAY_BUFFER, buffer.points);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.spheres.size() * sizeof(ImpostorSphere)),
                 batch.spheres.data(), GL_STATIC_DRAW);
    buffer.count = static_cast<int>(batch.spheres.size());
    buffer.quadCount = 0;
    if (quads) {
        // Four corners per sphere: the sphere, then the corner in the
        // second and third texture coordinates.
        std::vector<float> data;
        data.reserve(batch.spheres.size() * 4 * 8);
        for (const ImpostorSphere& sphere : batch.spheres)
            AppendCorners(data, sphere);
        if (!buffer.quads)
            glGenBuffers(1, &buffer.quads);
        glBindBuffer(GL_ARRAY_BUFFER, buffer.quads);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                     GL_STATIC_DRAW);
        buffer.quadCount = static_cast<int>(batch.spheres.size() * 4);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    buffer.serial = batch.serial;
    buffer.pass.serial = ~0UL;
}

// A helper thread that takes half of the sorting and culling of a view.
struct SphereImpostor::Helper {
    std::mutex mutex;
    std::condition_variable wake, done;
    std::function<void()> job;
    bool busy = false, quit = false;
    std::thread thread;

    Helper()
        : thread([this] {
              std::unique_lock<std::mutex> lock(mutex);
              for (;;) {
                  wake.wait(lock, [this] { return busy || quit; });
                  if (quit)
                      return;
                  lock.unlock();
                  job();
                  lock.lock();
                  busy = false;
                  done.notify_one();
              }
          })
    {
    }
    ~Helper()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        wake.notify_one();
        thread.join();
    }
    void Start(std::function<void()> work)
    {
        std::lock_guard<std::mutex> lock(mutex);
        job = std::move(work);
        busy = true;
        wake.notify_one();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [this] { return !busy; });
    }
};

namespace {

// floor and ceil of screen positions, without the library calls that the
// baseline instruction set needs for them.
int FloorToInt(float x)
{
    const int i = static_cast<int>(x);
    return i - (x < static_cast<float>(i));
}

int CeilToInt(float x)
{
    const int i = static_cast<int>(x);
    return i + (x > static_cast<float>(i));
}

// The cull's tiles of the window: kTile x kTile pixels.
constexpr int kTile = 4;

// The farthest depth of the pixels of tile (tx, ty) of a mask of width w
// and height h; a whole tile four rows of four at once.
float TileFarthest(const float* mask, int w, int h, int tx, int ty)
{
    static_assert(kTile == 4);
    const int x0 = tx * kTile, y0 = ty * kTile;
    const float* row = mask + static_cast<std::size_t>(y0) * w + x0;
    if (x0 + 4 <= w && y0 + 4 <= h) {
#if defined(__SSE__)
        __m128 m = _mm_max_ps(_mm_max_ps(_mm_loadu_ps(row), _mm_loadu_ps(row + w)),
                              _mm_max_ps(_mm_loadu_ps(row + 2 * w), _mm_loadu_ps(row + 3 * w)));
        m = _mm_max_ps(m, _mm_movehl_ps(m, m));
        m = _mm_max_ss(m, _mm_shuffle_ps(m, m, 1));
        return _mm_cvtss_f32(m);
#endif
    }
    float farthest = -2.0f;
    for (int y = 0; y < std::min(4, h - y0); ++y, row += w)
        for (int x = 0; x < std::min(4, w - x0); ++x)
            farthest = std::max(farthest, row[x]);
    return farthest;
}

} // namespace

void SphereImpostor::Sort(ScreenPass& pass, const SphereBatch& batch, const double p[16], const double mv[16],
                          const int vp[4], int perspective, int cull)
{
    ++m_screenPasses;
    double m[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += p[k * 4 + r] * mv[c * 4 + k];
            m[c * 4 + r] = sum;
        }
    // The radius on screen as the vertex shader takes it: pixels across,
    // and the side of the point or quad that covers the sphere.
    const double scale = std::sqrt(mv[0] * mv[0] + mv[1] * mv[1] + mv[2] * mv[2]);
    const double across = std::max(std::abs(p[0]) * vp[2], std::abs(p[5]) * vp[3]) * scale;
    const double depthPerUnit = std::abs(p[10]) * scale; // device depth
    const float x0 = static_cast<float>(vp[0]), y0 = static_cast<float>(vp[1]);
    const float x1 = x0 + static_cast<float>(vp[2]), y1 = y0 + static_cast<float>(vp[3]);
    // A centre this near the window's edge may fall on either side of it
    // in the shader: such a sphere goes to both passes, and the shader
    // draws it in one.
    constexpr float kBorder = 0.01f;
    constexpr double kDepthBorder = 1e-5;
    const std::size_t count = batch.spheres.size();
    m_screen.resize(count);
    auto project = [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            const ImpostorSphere& sphere = batch.spheres[i];
            const double cx = m[0] * sphere.x + m[4] * sphere.y + m[8] * sphere.z + m[12];
            const double cy = m[1] * sphere.x + m[5] * sphere.y + m[9] * sphere.z + m[13];
            const double cz = m[2] * sphere.x + m[6] * sphere.y + m[10] * sphere.z + m[14];
            const double cw = m[3] * sphere.x + m[7] * sphere.y + m[11] * sphere.z + m[15];
            ScreenSphere& out = m_screen[i];
            if (!(cw > 0)) { // behind the eye
                out = ScreenSphere {0, 0, 0, 0, 0, 0};
                continue;
            }
            const double pixels = across * std::abs(sphere.radius) / cw;
            const double half = 0.5 * (pixels * (1.0 + 0.15 * perspective) + 1.0 + perspective) + 1.0;
            out.x = static_cast<float>(vp[0] + (cx / cw + 1) * 0.5 * vp[2]);
            out.y = static_cast<float>(vp[1] + (cy / cw + 1) * 0.5 * vp[3]);
            out.z = static_cast<float>(cz / cw);
            out.radius = static_cast<float>(0.5 * pixels);
            out.front = static_cast<float>((cz - std::abs(sphere.radius) * depthPerUnit) / cw);
            const bool inside =
                out.x >= x0 - kBorder && out.x <= x1 + kBorder && out.y >= y0 - kBorder && out.y <= y1 + kBorder;
            const bool outside =
                out.x <= x0 + kBorder || out.x >= x1 - kBorder || out.y <= y0 + kBorder || out.y >= y1 - kBorder;
            const bool reaches = out.x + half > x0 && out.x - half < x1 && out.y + half > y0 && out.y - half < y1;
            // A point whose centre lies beyond the near or far plane is clipped
            // away; one near them may or may not be, so it never hides others.
            const double depth = std::abs(cz / cw);
            out.place = !reaches || depth > 1.0 + kDepthBorder
                ? 0
                : (inside ? 1 : 0) | (outside ? 2 : 0) | (depth >= 1.0 - kDepthBorder ? 4 : 0);
        }
    };
    // Many spheres are shared with the helper thread.
    if (count >= kManySpheres) {
        if (!m_helper)
            m_helper = std::make_unique<Helper>();
        m_helper->Start([&] { project(count / 2, count); });
        project(0, count / 2);
        m_helper->Wait();
    } else
        project(0, count);
    pass.culled = cull;
    pass.uploaded = 0;
    pass.edge.clear();
    pass.edgeRunStart.clear();
    pass.edgeRunCount.clear();
    m_edgeCount = 0;
    for (const ImpostorRun& run : batch.runs) {
        pass.edgeRunStart.push_back(m_edgeCount);
        for (int i = run.first; i < run.first + run.count; ++i)
            if (m_screen[static_cast<std::size_t>(i)].place & 2) {
                AppendCorners(pass.edge, batch.spheres[static_cast<std::size_t>(i)]);
                ++m_edgeCount;
            }
        pass.edgeRunCount.push_back(m_edgeCount - pass.edgeRunStart.back());
    }
    if (cull)
        SortForCulling(pass, vp);
}

namespace {

// The cull's margins: a pixel's centre lies within kMargin pixels of where
// the shader takes it, so a sphere covers the pixels whose centres lie
// this much inside its disc, and is hidden only if every pixel whose
// centre lies within its disc grown by as much is covered by something
// nearer than its front.
constexpr float kMargin = 0.05f;
// Bands of the window culled (and drawn) apart: at most this many, each at
// least kMinBandRows high.
constexpr int kMaxBands = 4;
constexpr int kMinBandRows = 32;

} // namespace

void SphereImpostor::SortForCulling(ScreenPass& pass, const int vp[4])
{
    const int gw = vp[2], gh = vp[3];
    const std::size_t count = m_screen.size();
    m_mask.assign(static_cast<std::size_t>(gw) * gh, 2.0f);
    // Nearest first, by the depth of the nearest point, in layers of depth
    // (a sphere is only ever taken as hidden by ones tested before it, so
    // the order within a layer does not matter): within a layer they keep
    // the batch's order, which follows the structure and so stays near on
    // screen.
    constexpr unsigned int kLayers = 256;
    float lo = 2.0f, hi = -2.0f;
    for (const ScreenSphere& sphere : m_screen)
        if (sphere.place & 1) {
            lo = std::min(lo, sphere.front);
            hi = std::max(hi, sphere.front);
        }
    const float perLayer = hi > lo ? (kLayers - 1) / (hi - lo) : 0.0f;
    auto layerOf = [&](const ScreenSphere& sphere) {
        return std::min(static_cast<unsigned int>(std::max(sphere.front - lo, 0.0f) * perLayer), kLayers - 1);
    };
    m_layer.assign(kLayers + 1, 0);
    for (const ScreenSphere& sphere : m_screen)
        if (sphere.place & 1)
            ++m_layer[layerOf(sphere) + 1];
    for (unsigned int l = 0; l < kLayers; ++l)
        m_layer[l + 1] += m_layer[l];
    const std::size_t sorted = m_layer[kLayers];
    m_order.resize(sorted);
    m_sorted.resize(sorted);
    for (std::size_t i = 0; i < count; ++i)
        if (m_screen[i].place & 1) {
            const unsigned int at = m_layer[layerOf(m_screen[i])]++;
            m_order[at] = static_cast<unsigned int>(i);
            m_sorted[at] = m_screen[i];
        }

    // The window in bands of whole tile rows with about as many spheres
    // each; a band's spheres are those that reach into it, nearest first.
    const int tilesX = (gw + kTile - 1) / kTile, tilesY = (gh + kTile - 1) / kTile;
    m_tiles.assign(static_cast<std::size_t>(tilesX) * tilesY, 2.0f);
    m_rowCount.assign(static_cast<std::size_t>(tilesY), 0);
    for (const ScreenSphere& sphere : m_sorted)
        ++m_rowCount[static_cast<std::size_t>(std::clamp(FloorToInt(sphere.y - vp[1]), 0, gh - 1) / kTile)];
    const int bands = std::clamp(gh / kMinBandRows, 1, kMaxBands);
    pass.bands.resize(static_cast<std::size_t>(bands));
    int row = 0; // in tiles
    std::size_t below = 0;
    for (int b = 0; b < bands; ++b) {
        ScreenPass::Band& band = pass.bands[static_cast<std::size_t>(b)];
        band.y0 = row * kTile;
        if (b == bands - 1)
            row = tilesY;
        else
            while (row < tilesY && below * bands < sorted * std::size_t(b + 1))
                below += m_rowCount[static_cast<std::size_t>(row++)];
        band.y1 = std::min(row * kTile, gh);
    }
    if (m_bucket.size() < pass.bands.size())
        m_bucket.resize(pass.bands.size());
    for (auto& bucket : m_bucket)
        bucket.clear();
    for (std::size_t k = 0; k < sorted; ++k) {
        const ScreenSphere& sphere = m_sorted[k];
        const float reach = sphere.radius + kMargin, y = sphere.y - vp[1];
        for (int b = 0; b < bands; ++b) {
            const ScreenPass::Band& band = pass.bands[static_cast<std::size_t>(b)];
            if (band.y0 < band.y1 && !(y + reach < band.y0 - 0.5f || y - reach > band.y1 + 0.5f))
                m_bucket[static_cast<std::size_t>(b)].push_back(static_cast<unsigned int>(k));
        }
    }
    std::size_t offset = 0;
    for (int b = 0; b < bands; ++b) {
        ScreenPass::Band& band = pass.bands[static_cast<std::size_t>(b)];
        band.offset = offset;
        band.indices.clear();
        offset += m_bucket[static_cast<std::size_t>(b)].size();
    }
    pass.capacity = offset;
}

void SphereImpostor::CullBand(ScreenPass::Band& band, const std::vector<unsigned int>& bucket,
                              const SphereBatch& batch, const int vp[4])
{
    const int gw = vp[2], gh = vp[3], y0 = band.y0, y1 = band.y1;
    // Tiles of the mask hold the farthest depth in them: a sphere whose
    // front lies behind that of every tile it reaches is hidden without a
    // look at its pixels. A band has rows of the mask and tiles of its own:
    // a sphere hidden within the band leaves the mask there as it was
    // whether or not it is shown elsewhere, so each band sees the mask the
    // whole window would, and a sphere is shown where some band shows it.
    const int tilesX = (gw + kTile - 1) / kTile;
    float* const mask = m_mask.data();
    float* const tiles = m_tiles.data();
    // Pixel rows ya..yb and columns of the disc of radius r (clamped to
    // the band and the window), row by row; false when `each` says stop.
    auto rows = [&](const ScreenSphere& sphere, float r, float slack, auto&& each) {
        const float x = sphere.x - vp[0], y = sphere.y - vp[1];
        const int ya = std::max(CeilToInt(y - r - 0.5f), y0);
        const int yb = std::min(FloorToInt(y + r - 0.5f), y1 - 1);
        for (int py = ya; py <= yb; ++py) {
            const float dy = py + 0.5f - y;
            const float half = std::sqrt(std::max(r * r - dy * dy, 0.0f)) + slack;
            const int xa = std::max(CeilToInt(x - half - 0.5f), 0);
            const int xb = std::min(FloorToInt(x + half - 0.5f), gw - 1);
            if (xa <= xb && !each(mask + static_cast<std::size_t>(py) * gw, xa, xb))
                return false;
        }
        return true;
    };
    // The tiles that the square around a disc of radius r reaches.
    auto tileSpan = [&](const ScreenSphere& sphere, float r, int span[4]) {
        const float x = sphere.x - vp[0], y = sphere.y - vp[1];
        span[0] = std::max(CeilToInt(x - r - 0.5f), 0) / kTile;
        span[1] = std::min(FloorToInt(x + r - 0.5f), gw - 1) / kTile;
        span[2] = std::max(CeilToInt(y - r - 0.5f), y0) / kTile;
        span[3] = std::min(FloorToInt(y + r - 0.5f), y1 - 1) / kTile;
        return span[0] <= span[1] && span[2] <= span[3];
    };
    band.indices.clear();
    for (const unsigned int k : bucket) {
        const ScreenSphere& sphere = m_sorted[k];
        const float reach = sphere.radius + kMargin;
        // Hidden when no pixel of it shows something farther than its
        // front (a pixel never reached counts as farther).
        const float front = sphere.front;
        int span[4];
        if ((sphere.place & 2) == 0) {
            if (!tileSpan(sphere, reach, span))
                continue;
            bool behind = true;
            for (int ty = span[2]; behind && ty <= span[3]; ++ty)
                for (int tx = span[0]; behind && tx <= span[1]; ++tx)
                    behind = tiles[static_cast<std::size_t>(ty) * tilesX + tx] < front;
            if (behind || rows(sphere, reach, 1e-3f, [front](const float* row, int a, int b) {
                    float farthest = -2.0f;
                    for (int x = a; x <= b; ++x)
                        farthest = std::max(farthest, row[x]);
                    return farthest < front;
                }))
                continue;
        }
        band.indices.push_back(m_order[k]);
        // What it covers lies no deeper than its centre: its front half
        // is nearer.
        const float z = sphere.z, cover = sphere.radius - kMargin;
        if (cover <= 0 || (sphere.place & 4))
            continue;
        rows(sphere, cover, -1e-3f, [z](float* row, int a, int b) {
            for (int x = a; x <= b; ++x)
                row[x] = std::min(row[x], z);
            return true;
        });
        if (!tileSpan(sphere, cover, span))
            continue;
        for (int ty = span[2]; ty <= span[3]; ++ty)
            for (int tx = span[0]; tx <= span[1]; ++tx)
                tiles[static_cast<std::size_t>(ty) * tilesX + tx] = TileFarthest(mask, gw, gh, tx, ty);
    }
    // Drawn in the batch's order, run by run.
    std::sort(band.indices.begin(), band.indices.end());
    band.runStart.clear();
    band.runCount.clear();
    for (const ImpostorRun& run : batch.runs) {
        const auto first = std::lower_bound(band.indices.begin(), band.indices.end(), unsigned(run.first));
        const auto last = std::lower_bound(first, band.indices.end(), unsigned(run.first + run.count));
        band.runStart.push_back(static_cast<int>(first - band.indices.begin()));
        band.runCount.push_back(static_cast<int>(last - first));
    }
}

void SphereImpostor::CullBands(ScreenPass& pass, const SphereBatch& batch, const int vp[4],
                               const std::function<void(int)>& culled)
{
    // Both threads take bands in turn; each culled band goes to `culled`
    // on this thread as soon as it is ready, so that the device draws it
    // while the rest are culled.
    const int bands = static_cast<int>(pass.bands.size());
    std::atomic<int> next {0};
    std::unique_ptr<std::atomic<int>[]> ready(new std::atomic<int>[std::size_t(bands)]);
    for (int b = 0; b < bands; ++b)
        ready[std::size_t(b)].store(0, std::memory_order_relaxed);
    auto work = [&] {
        for (int b; (b = next.fetch_add(1)) < bands;) {
            CullBand(pass.bands[std::size_t(b)], m_bucket[std::size_t(b)], batch, vp);
            ready[std::size_t(b)].store(1, std::memory_order_release);
        }
    };
    std::vector<unsigned char> handed(std::size_t(bands), 0);
    auto hand = [&] {
        for (int b = 0; b < bands; ++b)
            if (!handed[std::size_t(b)] && ready[std::size_t(b)].load(std::memory_order_acquire)) {
                handed[std::size_t(b)] = 1;
                culled(b);
            }
    };
    if (!m_helper)
        m_helper = std::make_unique<Helper>();
    m_helper->Start(work);
    for (int b; (b = next.fetch_add(1)) < bands;) {
        CullBand(pass.bands[std::size_t(b)], m_bucket[std::size_t(b)], batch, vp);
        ready[std::size_t(b)].store(1, std::memory_order_release);
        hand();
    }
    m_helper->Wait();
    hand();
    // Spheres shown in more than one band count once.
    m_shown.assign(batch.spheres.size(), 0);
    int shown = 0;
    for (const ScreenPass::Band& band : pass.bands)
        for (const unsigned int i : band.indices)
            if (!m_shown[i]) {
                m_shown[i] = 1;
                ++shown;
            }
    m_visibleCount = shown;
}

void SphereImpostor::Draw(Renderer* renderer, const SphereBatch& batch)
{
    if (batch.spheres.empty() || !IsUsable())
        return;
    // Whether any sphere can come out larger than the largest point.
    double projection[16];
    GLint viewport[4];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    double modelView[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    const double scale =
        std::sqrt(modelView[0] * modelView[0] + modelView[1] * modelView[1] + modelView[2] * modelView[2]);
    const int perspective = projection[15] == 0;
    const double largest = std::max(std::abs(projection[0]) * viewport[2], std::abs(projection[5]) * viewport[3]) *
            batch.maxRadius * scale +
        2.0;
    const int quads = perspective || largest > m_maxPoint;

    Buffer& buffer = m_buffers[batch.id];
    buffer.lastUse = ++m_uses;
    if (buffer.serial != batch.serial || (quads && !buffer.quads) || (!buffer.points))
        Upload(buffer, batch, quads);
    // Buffers of drawables not drawn for a while go.
    if (m_buffers.size() > 8) {
        auto oldest = m_buffers.begin();
        for (auto it = m_buffers.begin(); it != m_buffers.end(); ++it)
            if (it->second.lastUse < oldest->second.lastUse)
                oldest = it;
        if (oldest->first != batch.id) {
            DeleteBuffer(oldest->second);
            m_buffers.erase(oldest);
        }
    }

    // Where the spheres fall, kept while the view stays as it was.
    ScreenPass& pass = buffer.pass;
    const int cull = s_culling && !perspective && !quads && batch.spheres.size() >= kManySpheres && viewport[2] > 0 &&
        viewport[3] > 0;
    std::vector<double> key(projection, projection + 16);
    key.insert(key.end(), modelView, modelView + 16);
    key.insert(key.end(), viewport, viewport + 4);
    key.push_back(cull);
    key.push_back(m_maxPoint);
    if (pass.serial != batch.serial || pass.key != key) {
        Sort(pass, batch, projection, modelView, viewport, perspective, cull);
        pass.key = std::move(key);
        pass.serial = batch.serial;
    }
    if (pass.culled && !pass.uploaded) {
        if (!buffer.elements)
            glGenBuffers(1, &buffer.elements);
        // The store is kept at the largest size asked so far: made anew
        // for every view, it would cost the driver fresh pages each frame.
        const std::size_t bytes = pass.capacity * sizeof(unsigned int);
        if (bytes > buffer.elementBytes) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer.elements);
            buffer.elementBytes = std::max(bytes, batch.spheres.size() * sizeof(unsigned int));
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(buffer.elementBytes), nullptr,
                         GL_DYNAMIC_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        }
    }

    renderer->UseColorMaterial(1);
    renderer->EnableLights();
    // The program of the enabled lights, local or directional, and the fog.
    unsigned programKey = glIsEnabled(GL_FOG) ? kKeyFog : 0u;
    GLfloat directions[8][3] = {};
    for (int i = 0; i < 8; ++i)
        if (glIsEnabled(GL_LIGHT0 + i)) {
            GLfloat position[4];
            glGetLightfv(GL_LIGHT0 + i, GL_POSITION, position);
            programKey |= (1u << i) | (position[3] != 0 ? 1u << (8 + i) : 0u);
            const float length =
                std::sqrt(position[0] * position[0] + position[1] * position[1] + position[2] * position[2]);
            for (int k = 0; k < 3 && length > 0; ++k)
                directions[i][k] = position[k] / length;
        }

    // Culled points come band by band, each band kept to its rows (the
    // first and last reaching on beyond the view) within any scissor box
    // the caller set.
    const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT | GL_SCISSOR_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
    glEnable(GL_POINT_SPRITE);
    glDisable(GL_POINT_SMOOTH);
    auto use = [&](const ProgramInfo* info) {
        glUseProgram(info->id);
        glUniform4f(info->viewport, static_cast<float>(viewport[0]), static_cast<float>(viewport[1]),
                    static_cast<float>(viewport[2]), static_cast<float>(viewport[3]));
        glUniform1f(info->maxPoint, m_maxPoint);
        glUniform1f(info->perspective, perspective ? 1.0f : 0.0f);
        glUniform3fv(info->lightDirection, 8, &directions[0][0]);
    };

    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    auto bind = [&](unsigned int id, GLsizei stride, size_t diffuse, size_t ambient, int texCoords) {
        glBindBuffer(GL_ARRAY_BUFFER, id);
        glVertexPointer(3, GL_FLOAT, stride, nullptr);
        glColorPointer(4, GL_UNSIGNED_BYTE, stride, reinterpret_cast<const void*>(diffuse));
        glSecondaryColorPointer(3, GL_UNSIGNED_BYTE, stride, reinterpret_cast<const void*>(ambient));
        glClientActiveTexture(GL_TEXTURE0);
        glTexCoordPointer(texCoords, GL_FLOAT, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    };
    // Points, then the spheres larger than a point as quads from the
    // quad buffer, then the ones at the window's edge as quads from memory.
    const int passes[] = {0, quads ? 1 : -1, pass.edge.empty() ? -1 : 2};
    for (int quadPass : passes) {
        if (quadPass < 0)
            continue;
        const ProgramInfo* info = Program(programKey | (quadPass > 0 || perspective ? kKeyRayCast : 0u));
        if (!info)
            continue;
        use(info);
        glUniform1f(info->quadPass, static_cast<float>(quadPass));
        if (quadPass == 0)
            bind(buffer.points, sizeof(ImpostorSphere), offsetof(ImpostorSphere, diffuse),
                 offsetof(ImpostorSphere, ambient), 1);
        else if (quadPass == 1)
            bind(buffer.quads, sizeof(Corner), offsetof(Corner, diffuse), offsetof(Corner, ambient), 3);
        else {
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            const char* corners = reinterpret_cast<const char*>(pass.edge.data());
            glVertexPointer(3, GL_FLOAT, sizeof(Corner), corners);
            glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Corner), corners + offsetof(Corner, diffuse));
            glSecondaryColorPointer(3, GL_UNSIGNED_BYTE, sizeof(Corner), corners + offsetof(Corner, ambient));
            glClientActiveTexture(GL_TEXTURE0);
            glTexCoordPointer(3, GL_FLOAT, sizeof(Corner), corners + 3 * sizeof(float));
        }
        auto setRun = [&](const ImpostorRun& run) {
            if (run.colorMaterial) {
                renderer->UseColorMaterial(1);
                renderer->EnableLights();
            } else {
                renderer->UseColorMaterial(0);
                renderer->EnableLights();
                renderer->SetMatSpecular(Color4V(run.specular[0], run.specular[1], run.specular[2], run.specular[3]));
                renderer->SetMatShininess(run.shininess);
            }
        };
        if (quadPass == 0 && pass.culled) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer.elements);
            glEnable(GL_SCISSOR_TEST);
            const int last = static_cast<int>(pass.bands.size()) - 1;
            auto drawBand = [&](int b) {
                const ScreenPass::Band& band = pass.bands[std::size_t(b)];
                if (band.indices.empty())
                    return;
                constexpr GLint kFar = 1 << 20;
                GLint lo = b == 0 ? -kFar : viewport[1] + band.y0, hi = b == last ? kFar : viewport[1] + band.y1;
                GLint left = -kFar, right = kFar;
                if (scissored) {
                    left = box[0];
                    right = box[0] + box[2];
                    lo = std::max(lo, box[1]);
                    hi = std::min(hi, box[1] + box[3]);
                }
                if (hi <= lo)
                    return;
                glScissor(left, lo, right - left, hi - lo);
                for (std::size_t r = 0; r < batch.runs.size(); ++r) {
                    if (band.runCount[r] == 0)
                        continue;
                    setRun(batch.runs[r]);
                    glDrawElements(GL_POINTS, band.runCount[r], GL_UNSIGNED_INT,
                                   reinterpret_cast<const void*>((band.offset + std::size_t(band.runStart[r])) *
                                                                 sizeof(unsigned int)));
                }
            };
            if (!pass.uploaded) {
                // Each band is drawn as soon as it is culled, and sent on
                // to the device while the others are culled.
                CullBands(pass, batch, viewport, [&](int b) {
                    const ScreenPass::Band& band = pass.bands[std::size_t(b)];
                    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER,
                                    static_cast<GLintptr>(band.offset * sizeof(unsigned int)),
                                    static_cast<GLsizeiptr>(band.indices.size() * sizeof(unsigned int)),
                                    band.indices.data());
                    drawBand(b);
                    glFlush();
                });
                pass.uploaded = 1;
            } else
                for (int b = 0; b <= last; ++b)
                    drawBand(b);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            if (scissored)
                glScissor(box[0], box[1], box[2], box[3]);
            else
                glDisable(GL_SCISSOR_TEST);
            continue;
        }
        for (std::size_t r = 0; r < batch.runs.size(); ++r) {
            const ImpostorRun& run = batch.runs[r];
            const int edgeCount = pass.edgeRunCount[r];
            if (quadPass == 2 && edgeCount == 0)
                continue;
            setRun(run);
            if (quadPass == 0)
                glDrawArrays(GL_POINTS, run.first, run.count);
            else if (quadPass == 1)
                glDrawArrays(GL_QUADS, run.first * 4, run.count * 4);
            else
                glDrawArrays(GL_QUADS, pass.edgeRunStart[r] * 4, edgeCount * 4);
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
    glPopClientAttrib();
    glPopAttrib();
    renderer->DisableLights();
    renderer->UseColorMaterial(1);
}

} // namespace velt::gc

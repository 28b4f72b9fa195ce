#define GL_GLEXT_PROTOTYPES 1
#include "VeltGC/SphereImpostor.h"

#include "VeltGC/Renderer.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

using namespace velt::base;

namespace velt::gc {

namespace {

constexpr unsigned kKeyFog = 1u << 16;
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
    if (quadPass < 0.5) {
        gl_PointSize = size;
        gl_Position = size > maxPoint ? vec4(2.0, 2.0, 2.0, 1.0) : clip;
    } else {
        gl_PointSize = 1.0;
        gl_Position = size > maxPoint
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

int VersionAtLeast(const char* text, int major, int minor)
{
    int a = 0, b = 0;
    if (!text || std::sscanf(text, "%d.%d", &a, &b) != 2)
        return 0;
    return a > major || (a == major && b >= minor);
}

unsigned int Compile(GLenum kind, const char* source)
{
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

SphereImpostor::~SphereImpostor() = default;

int SphereImpostor::Build()
{
    // Shaders need OpenGL 2.0 with GLSL 1.20; anything less draws meshes.
    if (!VersionAtLeast(reinterpret_cast<const char*>(glGetString(GL_VERSION)), 2, 0))
        return -1;
    const char* glsl = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
    if (!VersionAtLeast(glsl, 1, 20))
        return -1;
    GLfloat range[2] = {1, 1};
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, range);
    m_maxPoint = range[1];
    // The commonest variant must build, or the mesh path draws.
    return Program(1u) ? 1 : -1;
}

const SphereImpostor::ProgramInfo* SphereImpostor::Program(unsigned key)
{
    auto found = m_programs.find(key);
    if (found != m_programs.end())
        return found->second.id ? &found->second : nullptr;
    ProgramInfo& info = m_programs[key];
    while (glGetError() != GL_NO_ERROR) { }
    const std::string fragment = FragmentSource(key);
    const GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment.c_str());
    if (!vs || !fs) {
        if (vs)
            glDeleteShader(vs);
        if (fs)
            glDeleteShader(fs);
        return nullptr;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok || glGetError() != GL_NO_ERROR) {
        glDeleteProgram(program);
        return nullptr;
    }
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
    GLint mode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    if (mode != GL_RENDER)
        return 0;
    if (m_state == 0)
        m_state = Build();
    return m_state > 0;
}

void SphereImpostor::DeleteBuffer(Buffer& buffer)
{
    if (buffer.points)
        glDeleteBuffers(1, &buffer.points);
    if (buffer.quads)
        glDeleteBuffers(1, &buffer.quads);
    buffer.points = buffer.quads = 0;
}

void SphereImpostor::Release(int current)
{
    if (current) {
        for (auto& [owner, buffer] : m_buffers)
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
        static const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        std::vector<Corner> data;
        data.reserve(batch.spheres.size() * 4);
        for (const ImpostorSphere& s : batch.spheres)
            for (const auto& c : corners) {
                Corner corner {s.x, s.y, s.z, s.radius, c[0], c[1], {}, {}};
                std::memcpy(corner.diffuse, s.diffuse, 4);
                std::memcpy(corner.ambient, s.ambient, 4);
                data.push_back(corner);
            }
        if (!buffer.quads)
            glGenBuffers(1, &buffer.quads);
        glBindBuffer(GL_ARRAY_BUFFER, buffer.quads);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(Corner)), data.data(),
                     GL_STATIC_DRAW);
        buffer.quadCount = static_cast<int>(data.size());
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    buffer.serial = batch.serial;
}

int SphereImpostor::CullHidden(const SphereBatch& batch, const double p[16], const double mv[16], const int vp[4])
{
    // Only large batches repay the work.
    if (!s_culling || batch.spheres.size() < 4096 || vp[2] <= 0 || vp[3] <= 0)
        return 0;
    double m[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += p[k * 4 + r] * mv[c * 4 + k];
            m[c * 4 + r] = sum;
        }
    const double scale = std::sqrt(mv[0] * mv[0] + mv[1] * mv[1] + mv[2] * mv[2]);
    const double pixelsPerUnit = std::abs(p[0]) * 0.5 * vp[2] * scale;
    const double depthPerUnit = std::abs(p[10]) * scale; // normalised device depth
    const size_t count = batch.spheres.size();
    m_screen.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const ImpostorSphere& s = batch.spheres[i];
        const double x = m[0] * s.x + m[4] * s.y + m[8] * s.z + m[12];
        const double y = m[1] * s.x + m[5] * s.y + m[9] * s.z + m[13];
        const double z = m[2] * s.x + m[6] * s.y + m[10] * s.z + m[14];
        m_screen[i] = ScreenSphere {
            static_cast<float>((x + 1) * 0.5 * vp[2]), static_cast<float>((y + 1) * 0.5 * vp[3]), static_cast<float>(z),
            static_cast<float>(s.radius * pixelsPerUnit), static_cast<float>(s.radius * depthPerUnit)};
    }
    // A depth mask per pixel: a pixel whose centre lies inside a sphere's
    // disc (shrunk by a quarter pixel for safety) is covered no deeper than
    // the sphere's centre depth, since its front half is nearer.
    const int gw = vp[2], gh = vp[3];
    m_mask.assign(static_cast<size_t>(gw) * gh, 2.0f);
    auto forPixels = [&](const ScreenSphere& s, float r, auto&& f) {
        const int x0 = std::max(static_cast<int>(std::ceil(s.x - r - 0.5f)), 0);
        const int x1 = std::min(static_cast<int>(std::floor(s.x + r - 0.5f)), gw - 1);
        const int y0 = std::max(static_cast<int>(std::ceil(s.y - r - 0.5f)), 0);
        const int y1 = std::min(static_cast<int>(std::floor(s.y + r - 0.5f)), gh - 1);
        for (int py = y0; py <= y1; ++py)
            for (int px = x0; px <= x1; ++px) {
                const float dx = px + 0.5f - s.x, dy = py + 0.5f - s.y;
                if (dx * dx + dy * dy <= r * r && !f(m_mask[static_cast<size_t>(py) * gw + px]))
                    return false;
            }
        return true;
    };
    for (const ScreenSphere& s : m_screen)
        forPixels(s, s.radius - 0.25f, [&](float& cell) {
            cell = std::min(cell, s.z);
            return true;
        });
    // A sphere whose every pixel is covered by something nearer than its
    // own front is hidden and not drawn; the picture stays the same.
    m_visible.clear();
    m_runStart.clear();
    m_runVisible.clear();
    for (const ImpostorRun& run : batch.runs) {
        m_runStart.push_back(static_cast<int>(m_visible.size()));
        for (int i = run.first; i < run.first + run.count; ++i) {
            const ScreenSphere& s = m_screen[static_cast<size_t>(i)];
            const float front = s.z - s.depth;
            const float r = s.radius + 0.75f;
            const bool inside = s.x - r >= 0 && s.y - r >= 0 && s.x + r < gw && s.y + r < gh;
            const bool hidden = inside && forPixels(s, r, [&](float& cell) { return cell < front; });
            if (!hidden)
                m_visible.push_back(static_cast<unsigned int>(i));
        }
        m_runVisible.push_back(static_cast<int>(m_visible.size()) - m_runStart.back());
    }
    return 1;
}

void SphereImpostor::Draw(Renderer* renderer, const void* owner, const SphereBatch& batch)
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

    Buffer& buffer = m_buffers[owner];
    buffer.lastUse = ++m_uses;
    if (buffer.serial != batch.serial || (quads && !buffer.quads) || (!buffer.points))
        Upload(buffer, batch, quads);
    // Buffers of drawables not drawn for a while go.
    if (m_buffers.size() > 8) {
        auto oldest = m_buffers.begin();
        for (auto it = m_buffers.begin(); it != m_buffers.end(); ++it)
            if (it->second.lastUse < oldest->second.lastUse)
                oldest = it;
        if (oldest->first != owner) {
            DeleteBuffer(oldest->second);
            m_buffers.erase(oldest);
        }
    }

    renderer->UseColorMaterial(1);
    renderer->EnableLights();
    // The program of the enabled lights, local or directional, and the fog.
    unsigned key = glIsEnabled(GL_FOG) ? kKeyFog : 0u;
    GLfloat directions[8][3] = {};
    for (int i = 0; i < 8; ++i)
        if (glIsEnabled(GL_LIGHT0 + i)) {
            GLfloat position[4];
            glGetLightfv(GL_LIGHT0 + i, GL_POSITION, position);
            key |= (1u << i) | (position[3] != 0 ? 1u << (8 + i) : 0u);
            const float length =
                std::sqrt(position[0] * position[0] + position[1] * position[1] + position[2] * position[2]);
            for (int k = 0; k < 3 && length > 0; ++k)
                directions[i][k] = position[k] / length;
        }

    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT);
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
    const int culled = !perspective && !quads && CullHidden(batch, projection, modelView, viewport);
    for (int pass = 0; pass < (quads ? 2 : 1); ++pass) {
        const ProgramInfo* info = Program(key | (pass == 1 || perspective ? kKeyRayCast : 0u));
        if (!info)
            continue;
        use(info);
        glUniform1f(info->quadPass, static_cast<float>(pass));
        if (pass == 0)
            bind(buffer.points, sizeof(ImpostorSphere), offsetof(ImpostorSphere, diffuse),
                 offsetof(ImpostorSphere, ambient), 1);
        else
            bind(buffer.quads, sizeof(Corner), offsetof(Corner, diffuse), offsetof(Corner, ambient), 3);
        for (const ImpostorRun& run : batch.runs) {
            if (run.colorMaterial) {
                renderer->UseColorMaterial(1);
                renderer->EnableLights();
            } else {
                renderer->UseColorMaterial(0);
                renderer->EnableLights();
                renderer->SetMatSpecular(Color4V(run.specular[0], run.specular[1], run.specular[2], run.specular[3]));
                renderer->SetMatShininess(run.shininess);
            }
            if (pass == 0 && culled)
                glDrawElements(GL_POINTS, m_runVisible[static_cast<size_t>(&run - batch.runs.data())], GL_UNSIGNED_INT,
                               m_visible.data() + m_runStart[static_cast<size_t>(&run - batch.runs.data())]);
            else if (pass == 0)
                glDrawArrays(GL_POINTS, run.first, run.count);
            else
                glDrawArrays(GL_QUADS, run.first * 4, run.count * 4);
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

#define GL_GLEXT_PROTOTYPES 1
#include "VeltGC/SymbolSprites.h"

#include "VeltGC/GlBmpSymbol.h"

#include "GlShader.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

using namespace velt::base;

namespace velt::gc {

namespace {

// The bitmaps side by side in one texture: symbol s of size z has its
// lower-left texel at (kCellStride * s, kCellStride * z).
constexpr int kMaskSide = 128;
constexpr int kCellStride = 21;
constexpr int kSymbols = 6;
constexpr int kSizes = 5;
// A point this much wider than its bitmap covers the bitmap's pixels
// wherever inside it the point's centre falls.
constexpr float kPointMargin = 5.0f;
constexpr int kFloatsAPoint = 10;

// A bitmap reaches this far past the viewport, and the points are drawn
// in a viewport this much larger: the implementation clips a point's
// fragments to the viewport, a bitmap's only to the window.
constexpr int kBeyond = 32;
// Points handed to the driver in one draw.
constexpr GLsizei kPointsADraw = 16384;

// Each point carries its bitmap's lower-left pixel, side and depth as the
// bitmap would have them; the point is only the carrier, placed over the
// bitmap's pixels and kept inside the caller's viewport (`viewport`) so
// that it is never clipped away while the bitmap's raster position is
// valid; it is drawn through the larger viewport `frame`.
const char* kVertexShader = R"(#version 120
uniform vec4 viewport;
uniform vec4 frame;
varying vec4 cell;
varying vec2 mask;
void main()
{
    float n = gl_MultiTexCoord0.x;
    vec2 centre = clamp(gl_Vertex.xy + 0.5 * n, viewport.xy + 0.5, viewport.xy + viewport.zw - 0.5);
    gl_Position = vec4((centre - frame.xy) / frame.zw * 2.0 - 1.0, 0.0, 1.0);
    gl_PointSize = n + 5.0;
    gl_FrontColor = gl_Color;
    cell = vec4(gl_Vertex.xy, n, gl_Vertex.z);
    mask = gl_MultiTexCoord0.yz;
}
)";

const char* kFragmentShader = R"(#version 120
uniform sampler2D masks;
varying vec4 cell;
varying vec2 mask;
void main()
{
    vec2 p = floor(gl_FragCoord.xy) - cell.xy;
    if (p.x < 0.0 || p.y < 0.0 || p.x >= cell.z || p.y >= cell.z)
        discard;
    if (texture2D(masks, (mask + p + 0.5) / 128.0).a < 0.5)
        discard;
    gl_FragColor = gl_Color;
    gl_FragDepth = cell.w;
}
)";

} // namespace

SymbolSprites::SymbolSprites() = default;
SymbolSprites::~SymbolSprites() = default;

int SymbolSprites::Build()
{
    if (!HasGlsl120())
        return -1;
    if (LargestPoint() < GlBmpSymbol::CellSize(GlBmpSymbol::SIZE21) + kPointMargin)
        return -1;
    const GLuint program = LinkProgram(kVertexShader, kFragmentShader);
    if (!program)
        return -1;
    m_program = program;
    m_viewportAt = glGetUniformLocation(program, "viewport");
    m_frameAt = glGetUniformLocation(program, "frame");
    m_masksAt = glGetUniformLocation(program, "masks");

    std::vector<GLubyte> texels(static_cast<size_t>(kMaskSide * kMaskSide), 0);
    for (int size = 0; size < kSizes; ++size) {
        const int n = GlBmpSymbol::CellSize(size);
        for (int symbol = 0; symbol < kSymbols; ++symbol) {
            const std::vector<unsigned char> px = GlBmpSymbol::Pixels(symbol, size);
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < n; ++c)
                    if (px[static_cast<size_t>(r * n + c)])
                        texels[static_cast<size_t>((kCellStride * size + r) * kMaskSide + kCellStride * symbol + c)] =
                            255;
        }
    }
    GLint bound = 0, active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGenTextures(1, &m_masks);
    glBindTexture(GL_TEXTURE_2D, m_masks);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, kMaskSide, kMaskSide, 0, GL_ALPHA, GL_UNSIGNED_BYTE, texels.data());
    glPopClientAttrib();
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    glActiveTexture(static_cast<GLenum>(active));

    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &m_textureUnits);
    glGetIntegerv(GL_MAX_CLIP_PLANES, &m_clipPlanes);
    if (glGetError() != GL_NO_ERROR) {
        Release(1);
        return -1;
    }
    return 1;
}

int SymbolSprites::IsUsable()
{
    if (!s_enabled)
        return 0;
    if (!IsRenderMode())
        return 0;
    if (m_state == 0)
        m_state = Build();
    if (m_state < 0)
        return 0;
    // State that changes a bitmap's raster colour, its raster position or
    // its fragments, and that the points do not reproduce.
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    if (program != 0)
        return 0;
    for (GLenum cap : {GL_LIGHTING, GL_FOG, GL_COLOR_SUM, GL_DEPTH_CLAMP})
        if (glIsEnabled(cap))
            return 0;
    // A viewport without area leaves the points nowhere to stand.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (viewport[2] < 1 || viewport[3] < 1)
        return 0;
    GLint sampleBuffers = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    if (sampleBuffers > 0 && glIsEnabled(GL_MULTISAMPLE))
        return 0;
    for (int i = 0; i < m_clipPlanes; ++i)
        if (glIsEnabled(static_cast<GLenum>(GL_CLIP_PLANE0 + i)))
            return 0;
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    int textured = 0;
    for (int i = 0; i < m_textureUnits && !textured; ++i) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
        for (GLenum target : {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_RECTANGLE})
            textured |= glIsEnabled(target) ? 1 : 0;
    }
    glActiveTexture(static_cast<GLenum>(active));
    while (glGetError() != GL_NO_ERROR) { }
    return textured ? 0 : 1;
}

void SymbolSprites::Begin(int expected)
{
    m_points.clear();
    m_points.reserve(static_cast<size_t>(std::max(expected, 0)) * kFloatsAPoint);
    glGetFloatv(GL_MODELVIEW_MATRIX, m_modelView);
    glGetFloatv(GL_PROJECTION_MATRIX, m_projection);
    glGetFloatv(GL_VIEWPORT, m_viewport);
    GLdouble depth[2] = {0.0, 1.0};
    glGetDoublev(GL_DEPTH_RANGE, depth);
    // The viewport transform as the implementation sets it up.
    const float halfWidth = 0.5f * m_viewport[2];
    const float halfHeight = 0.5f * m_viewport[3];
    m_scale[0] = halfWidth;
    m_scale[1] = halfHeight;
    m_scale[2] = static_cast<float>(0.5 * (depth[1] - depth[0]));
    m_translate[0] = halfWidth + m_viewport[0];
    m_translate[1] = halfHeight + m_viewport[1];
    m_translate[2] = static_cast<float>(0.5 * (depth[0] + depth[1]));
}

// The raster position of glRasterPos3d, in single precision and in the
// implementation's order: eye = M * v, clip = P * eye, dropped when outside
// the view volume, then window = clip / w through the viewport. This file
// is compiled without contracted multiply-adds, so that each product is
// rounded as there.
void SymbolSprites::Add(const Vertex3D& at, const Color4V& colour, int symbol, int size)
{
    if (symbol < 0 || symbol >= kSymbols || size < 0 || size >= kSizes)
        return;
    const float v[4] = {static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z), 1.0f};
    const float* m = m_modelView;
    float eye[4], clip[4];
    for (int i = 0; i < 4; ++i)
        eye[i] = m[i] * v[0] + m[4 + i] * v[1] + m[8 + i] * v[2] + m[12 + i] * v[3];
    const float* p = m_projection;
    for (int i = 0; i < 4; ++i)
        clip[i] = p[i] * eye[0] + p[4 + i] * eye[1] + p[8 + i] * eye[2] + p[12 + i] * eye[3];
    if (clip[2] > clip[3] || clip[2] < -clip[3] || clip[0] > clip[3] || clip[0] < -clip[3] || clip[1] > clip[3] ||
        clip[1] < -clip[3])
        return;
    const float d = clip[3] == 0.0f ? 1.0f : 1.0f / clip[3];
    float window[3];
    for (int i = 0; i < 3; ++i) {
        const float ndc = clip[i] * d;
        window[i] = ndc * m_scale[i] + m_translate[i];
    }
    // glBitmap's lower-left pixel, with its small bias upwards, and its
    // depth as drawn: sent through the device range [-1, 1] and back.
    const int n = GlBmpSymbol::CellSize(size);
    const float origin = static_cast<float>(n) / 2.0f;
    const float bias = 0.0001f;
    const float left = std::floor(window[0] + bias - origin);
    const float bottom = std::floor(window[1] + bias - origin);
    const float device = window[2] * 2.0f - 1.0f;
    const float depth = device * 0.5f + 0.5f;
    const float point[kFloatsAPoint] = {left,
                                        bottom,
                                        depth,
                                        static_cast<float>(n),
                                        static_cast<float>(kCellStride * symbol),
                                        static_cast<float>(kCellStride * size),
                                        colour.r,
                                        colour.g,
                                        colour.b,
                                        colour.a};
    m_points.insert(m_points.end(), point, point + kFloatsAPoint);
}

void SymbolSprites::End()
{
    const GLsizei count = static_cast<GLsizei>(m_points.size() / kFloatsAPoint);
    if (count == 0 || m_state <= 0)
        return;
    m_drawn += count;
    glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_POINT_BIT | GL_VIEWPORT_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    GLint arrayBuffer = 0, active = GL_TEXTURE0, bound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, m_masks);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
    glDisable(GL_POINT_SMOOTH);
    glDisable(GL_POINT_SPRITE);
    glUseProgram(m_program);
    const GLint frame[4] = {static_cast<GLint>(m_viewport[0]) - kBeyond, static_cast<GLint>(m_viewport[1]) - kBeyond,
                            static_cast<GLint>(m_viewport[2]) + 2 * kBeyond,
                            static_cast<GLint>(m_viewport[3]) + 2 * kBeyond};
    glViewport(frame[0], frame[1], frame[2], frame[3]);
    glUniform4fv(m_viewportAt, 1, m_viewport);
    glUniform4f(m_frameAt, static_cast<float>(frame[0]), static_cast<float>(frame[1]), static_cast<float>(frame[2]),
                static_cast<float>(frame[3]));
    glUniform1i(m_masksAt, 0);
    const GLsizei stride = kFloatsAPoint * sizeof(float);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, m_points.data());
    glTexCoordPointer(3, GL_FLOAT, stride, m_points.data() + 3);
    glColorPointer(4, GL_FLOAT, stride, m_points.data() + 6);
    // In pieces, each handed on before the next: the driver keeps what it
    // has binned of a draw until the draw is done, tens of megabytes for a
    // hundred thousand points in one.
    for (GLsizei first = 0; first < count; first += kPointsADraw) {
        glDrawArrays(GL_POINTS, first, std::min(kPointsADraw, count - first));
        glFlush();
    }
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    glActiveTexture(static_cast<GLenum>(active));
    glPopClientAttrib();
    glPopAttrib();
}

void SymbolSprites::Release(int current)
{
    if (current) {
        if (m_program)
            glDeleteProgram(m_program);
        if (m_masks)
            glDeleteTextures(1, &m_masks);
    }
    m_program = 0;
    m_masks = 0;
    m_state = 0;
    m_points.clear();
}

} // namespace velt::gc

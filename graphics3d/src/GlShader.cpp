// Checks what the current OpenGL context can do and builds shader programs from source text.
// LinkProgram compiles both stages, links them and hands the program id to the caller, who then
// owns it. The functions keep no state of their own but need a current context.
#define GL_GLEXT_PROTOTYPES 1
#include "GlShader.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>

namespace velt::gc {

namespace {

int VersionAtLeast(const char* text, int major, int minor)
{
    int a = 0, b = 0;
    // A null string or one that does not begin with two numbers counts as too old. "1.20" reads as
    // 1 and 20, so minor versions compare as whole numbers.
    if (!text || std::sscanf(text, "%d.%d", &a, &b) != 2)
        return 0;
    return a > major || (a == major && b >= minor);
}

GLuint Compile(GLenum kind, const char* source)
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

int HasGlsl120()
{
    return VersionAtLeast(reinterpret_cast<const char*>(glGetString(GL_VERSION)), 2, 0) &&
        VersionAtLeast(reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION)), 1, 20);
}

float LargestPoint()
{
    GLfloat range[2] = {1, 1};
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, range);
    return range[1];
}

int IsRenderMode()
{
    GLint mode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    return mode == GL_RENDER;
}

unsigned int LinkProgram(const char* vertexSource, const char* fragmentSource)
{
    // Clears errors left by earlier calls, which the check after linking would otherwise blame on
    // this program.
    while (glGetError() != GL_NO_ERROR) { }
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource);
    if (!vs || !fs) {
        // One stage may have compiled although the other failed, so it is released here.
        if (vs)
            glDeleteShader(vs);
        if (fs)
            glDeleteShader(fs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // GL keeps an attached shader until its program is deleted, so no ids need to be remembered.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok || glGetError() != GL_NO_ERROR) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

} // namespace velt::gc

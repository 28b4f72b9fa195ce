#pragma once
// GLSL programs of the drawing library's shader paths.

namespace velt::gc {

// Whether the current context has OpenGL 2.0 and GLSL 1.20.
int HasGlsl120();
// The largest size of an aliased point the implementation draws.
float LargestPoint();
// Whether the render mode is GL_RENDER (picking and feedback passes take
// the fixed-function paths).
int IsRenderMode();
// The program of the two sources, or 0 when either does not compile, the
// link fails or the implementation reports an error.
unsigned int LinkProgram(const char* vertexSource, const char* fragmentSource);

} // namespace velt::gc

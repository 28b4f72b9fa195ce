#pragma once

namespace gc_test {

// A current OpenGL compatibility context for tests and benchmarks: an
// unmapped double-buffered X window on the display of $DISPLAY (Xvfb under
// the test script). No toolkit involved.

class GlxTestContext {
public:
    GlxTestContext(int width = 256, int height = 256);
    ~GlxTestContext();
    GlxTestContext(const GlxTestContext&) = delete;
    GlxTestContext& operator=(const GlxTestContext&) = delete;

    // False when no display or no suitable configuration was found.
    bool IsValid() const { return m_valid; }
    // Why the context could not be made, for test messages.
    const char* Failure() const { return m_failure; }
    bool MakeCurrent();
    void SwapBuffers();
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    struct Impl;
    Impl* m_impl = nullptr;
    bool m_valid = false;
    const char* m_failure = "";
    int m_width;
    int m_height;
};

} // namespace gc_test

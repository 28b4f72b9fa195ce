#pragma once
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
    bool IsValid() const { return valid_; }
    // Why the context could not be made, for test messages.
    const char* Failure() const { return failure_; }
    bool MakeCurrent();
    void SwapBuffers();
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    struct Impl;
    Impl* impl_ = nullptr;
    bool valid_ = false;
    const char* failure_ = "";
    int width_;
    int height_;
};

/*
 * Gives OpenGL tests a context and turns what the driver draws into values that can be compared.
 * GlTest makes a new context in SetUp, and the other helpers need one to be current. Drawing can
 * be checked in two ways: Feedback collects primitives as tokens without changing pixels, and
 * PassThroughs reduces them to marker values, while LitPixels reads what ordinary rendering left
 * behind.
 */
#pragma once
// A fresh OpenGL context per test, and readers of feedback-mode output and
// of pixels.
#include "GlxTestContext.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace gc_test;

namespace gltest {

class GlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = std::make_unique<GlxTestContext>(400, 300);
        // A fatal failure here keeps the test body from running, but a derived SetUp carries on
        // after calling this one and must check HasFatalFailure itself.
        ASSERT_TRUE(context->IsValid()) << "no OpenGL context (" << context->Failure()
                                        << "): run under an X server (xvfb-run -a)";
    }
    std::unique_ptr<GlxTestContext> context;
};

struct Vertex {
    float x, y, z;
};

struct Token {
    GLenum kind; // GL_LINE_TOKEN (resets reported as lines), GL_POLYGON_TOKEN, ...
    std::vector<Vertex> vertices;
    // Filled for GL_PASS_THROUGH_TOKEN and left at 0 for other kinds, so check kind before reading
    // it.
    float passThrough = 0;
};

// Runs draw in feedback mode (window coordinates, GL_3D) and parses it.
inline std::vector<Token> Feedback(const std::function<void()>& draw, int capacity = 1 << 18)
{
    std::vector<GLfloat> buffer(static_cast<size_t>(capacity));
    // The buffer must be registered before the switch to feedback mode; OpenGL reports an error
    // otherwise.
    glFeedbackBuffer(capacity, GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    // Leaving feedback mode returns the number of values written, or a negative number on
    // overflow. In that case the loop below does not run and the result is empty.
    const int used = glRenderMode(GL_RENDER);
    std::vector<Token> tokens;
    EXPECT_GE(used, 0) << "feedback buffer overflow";
    // Takes three floats, the vertex size for GL_3D, and moves the caller's index past them.
    auto vertex = [&](int& i) {
        Vertex v {buffer[static_cast<size_t>(i)], buffer[static_cast<size_t>(i + 1)],
                  buffer[static_cast<size_t>(i + 2)]};
        i += 3;
        return v;
    };
    for (int i = 0; i < used;) {
        Token t;
        t.kind = static_cast<GLenum>(buffer[static_cast<size_t>(i++)]);
        switch (t.kind) {
        case GL_POINT_TOKEN:
        case GL_BITMAP_TOKEN:
        case GL_DRAW_PIXEL_TOKEN:
        case GL_COPY_PIXEL_TOKEN: t.vertices.push_back(vertex(i)); break;
        case GL_LINE_TOKEN:
        case GL_LINE_RESET_TOKEN:
            t.kind = GL_LINE_TOKEN;
            t.vertices.push_back(vertex(i));
            t.vertices.push_back(vertex(i));
            break;
        case GL_POLYGON_TOKEN: {
            const int n = static_cast<int>(buffer[static_cast<size_t>(i++)]);
            for (int k = 0; k < n; ++k)
                t.vertices.push_back(vertex(i));
            break;
        }
        case GL_PASS_THROUGH_TOKEN: t.passThrough = buffer[static_cast<size_t>(i++)]; break;
        // The length of an unknown token is unknown as well, so the next one cannot be found and
        // parsing stops with what was read so far.
        default: ADD_FAILURE() << "unknown feedback token " << t.kind; return tokens;
        }
        tokens.push_back(t);
    }
    return tokens;
}

inline std::vector<float> PassThroughs(const std::vector<Token>& tokens)
{
    std::vector<float> values;
    for (const Token& t : tokens)
        if (t.kind == GL_PASS_THROUGH_TOKEN)
            values.push_back(t.passThrough);
    return values;
}

// 1 where the pixel's red channel is lit, row by row from the bottom.
inline std::vector<int> LitPixels(int x, int y, int w, int h)
{
    glFinish();
    std::vector<unsigned char> rgba(static_cast<size_t>(w * h * 4));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<int> lit(static_cast<size_t>(w * h));
    for (int i = 0; i < w * h; ++i)
        lit[static_cast<size_t>(i)] = rgba[static_cast<size_t>(i * 4)] > 127 ? 1 : 0;
    return lit;
}

// Projection and model-view that map window pixels one to one.
inline void PixelSpace(int w, int h)
{
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, 0, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

} // namespace gltest

#pragma once
// The user's numbered text comments over a trajectory view, each with its
// own font, colour and place. Numbers keep rising after comments are
// erased.
#include "platform/Painter2D.h"

#include <list>

#pragma GCC visibility push(default)

namespace velt::gc {

class Renderer;

class GcCommentList {
public:
    struct Node {
        CString numberedText; // "%-4d " number, then the text
        CString text;
        platform::FontDesc font;
        platform::ColorRef colour = 0;
        int x = 0; // client pixels, y from the top
        int y = 0;
    };

    GcCommentList() = default;
    GcCommentList(const GcCommentList&) = default;
    GcCommentList& operator=(const GcCommentList&) = default;
    ~GcCommentList() = default;

    // Returns the numbered text.
    CString Append(const CString& text, const platform::FontDesc& font, platform::ColorRef colour, int x, int y);
    CString Draw(platform::Painter2D* painter, Renderer* renderer, const CString& text, const platform::FontDesc& font,
                 platform::ColorRef colour, int x, int y);
    static void DrawComment(platform::Painter2D* painter, Renderer* renderer, const CString& text,
                            const platform::FontDesc& font, platform::ColorRef colour, int x, int y);
    void DrawList(platform::Painter2D* painter, Renderer* renderer) const;
    // 1 when a comment of that numbered text was removed.
    int Erase(const CString& numberedText);
    // 1 when there was any comment.
    int EraseAll();

    const std::list<Node>& GetNodes() const { return m_nodes; }
    int GetCounter() const { return m_counter; }

private:
    std::list<Node> m_nodes;
    int m_counter = 0;
};

} // namespace velt::gc

#pragma GCC visibility pop

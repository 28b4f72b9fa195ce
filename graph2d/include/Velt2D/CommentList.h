#pragma once
// The text comments of a graph view, oldest first. Each is known by its
// numbered text: the number given when it was added ("%-4d ") followed by
// the text. Numbers only grow, so a numbered text is never used twice.
#include "platform/ui/Gdi.h"

#include <list>

#pragma GCC visibility push(default)

namespace velt::g2d {

class CommentList {
public:
    struct Comment {
        CString numbered;
        CString text; // what is drawn and measured
        LOGFONT font;
        COLORREF colour = 0;
        CPoint pos; // top-left corner of the text, window pixels
    };

    CommentList() = default;
    ~CommentList() = default;
    CommentList(const CommentList&) = delete;
    CommentList& operator=(const CommentList&) = delete;

    // Appends a comment; returns its numbered text.
    CString add(const CString& text, const LOGFONT& font, COLORREF colour, CPoint pos);
    // Removes the first comment of that numbered text (exact match): 1, or
    // 0 when there is none.
    int erase(const CString& numbered);
    // Removes every comment: 1 when there was any. Numbering goes on.
    int eraseAll();

    // The first comment of that numbered text, or null.
    Comment* find(const CString& numbered);
    const std::list<Comment>& comments() const { return m_comments; }
    int counter() const { return m_counter; }

private:
    std::list<Comment> m_comments;
    int m_counter = 0;
};

} // namespace velt::g2d

#pragma GCC visibility pop

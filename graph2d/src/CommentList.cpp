/*
 * Keeps comments, each under a label made of a running number and its text; that label is the key
 * by which find and erase look a comment up.
 */
#include "Velt2D/CommentList.h"

#include <algorithm>

namespace velt::g2d {

CString CommentList::add(const CString& text, const LOGFONT& font, COLORREF colour, CPoint pos)
{
    // Neither erase nor eraseAll lowers the counter, so equal texts still get different labels;
    // number 7 with "abc" gives "7", four blanks, "abc".
    ++m_counter;
    Comment c;
    c.numbered.Format("%-4d ", m_counter);
    c.numbered += text;
    c.text = text;
    c.font = font;
    c.colour = colour;
    c.pos = pos;
    m_comments.push_back(c);
    return c.numbered;
}

CommentList::Comment* CommentList::find(const CString& numbered)
{
    auto it =
        std::find_if(m_comments.begin(), m_comments.end(), [&](const Comment& c) { return c.numbered == numbered; });
    return it == m_comments.end() ? nullptr : &*it;
}

int CommentList::erase(const CString& numbered)
{
    auto it =
        std::find_if(m_comments.begin(), m_comments.end(), [&](const Comment& c) { return c.numbered == numbered; });
    if (it == m_comments.end())
        return 0;
    m_comments.erase(it);
    return 1;
}

int CommentList::eraseAll()
{
    const int any = m_comments.empty() ? 0 : 1;
    m_comments.clear();
    return any;
}

} // namespace velt::g2d

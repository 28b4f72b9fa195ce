/*
 * Keeps the text comments written on a picture so that they can be drawn again with their own
 * font, colour and position. Append returns the text with a number in front, and the caller hands
 * that same string to Erase to remove the comment.
 */
#include "VeltGC/GcCommentList.h"

#include "VeltGC/Renderer.h"

#include <algorithm>

namespace velt::gc {

CString GcCommentList::Append(const CString& text, const platform::FontDesc& font, platform::ColorRef colour, int x,
                              int y)
{
    // The counter is not set back when comments are erased, so each numbered text stays distinct
    // even if the same words are added twice.
    ++m_counter;
    Node node;
    // The number is padded to four places and followed by a space.
    node.numberedText.Format("%-4d ", m_counter);
    node.numberedText += text;
    node.text = text;
    node.font = font;
    node.colour = colour;
    node.x = x;
    node.y = y;
    m_nodes.push_back(node);
    return node.numberedText;
}

CString GcCommentList::Draw(platform::Painter2D* painter, Renderer* renderer, const CString& text,
                            const platform::FontDesc& font, platform::ColorRef colour, int x, int y)
{
    DrawComment(painter, renderer, text, font, colour, x, y);
    return Append(text, font, colour, x, y);
}

void GcCommentList::DrawComment(platform::Painter2D* painter, Renderer* renderer, const CString& text,
                                const platform::FontDesc& font, platform::ColorRef colour, int x, int y)
{
    painter->SetFont(font);
    painter->SetBkColor(static_cast<platform::ColorRef>(renderer->GetBackgroundColor().GetRgb()));
    painter->SetTextColor(colour);
    painter->TextOut(x, y, text);
}

void GcCommentList::DrawList(platform::Painter2D* painter, Renderer* renderer) const
{
    // The plain text is drawn, without its number, in the order of appending, so later comments
    // lie over earlier ones.
    for (const Node& node : m_nodes)
        DrawComment(painter, renderer, node.text, node.font, node.colour, node.x, node.y);
}

int GcCommentList::Erase(const CString& numberedText)
{
    // The whole numbered string must match. The result is 1 if a comment was removed and 0 if none
    // matched.
    auto it = std::find_if(m_nodes.begin(), m_nodes.end(),
                           [&](const Node& node) { return node.numberedText == numberedText; });
    if (it == m_nodes.end())
        return 0;
    m_nodes.erase(it);
    return 1;
}

int GcCommentList::EraseAll()
{
    // Whether there was anything to erase must be noted before the list is emptied.
    const int any = m_nodes.empty() ? 0 : 1;
    m_nodes.clear();
    return any;
}

} // namespace velt::gc

/*
 * Draws a scene from a view, options and object lists that it only points to. Draw calls them in
 * that order between a push and a pop of attributes, and skips those that are null.
 */
#include "VeltGC/GlCanvas.h"

#include "VeltGC/GlObject.h"
#include "VeltGC/GlOption.h"
#include "VeltGC/GlView.h"

#include <GL/gl.h>

namespace velt::gc {

GlCanvas::GlCanvas(GlObject* lists, GlView* view, GlOption* option)
{
    Set(lists, view, option);
}

GlCanvas::~GlCanvas() = default;

void GlCanvas::Set(GlObject* lists, GlView* view, GlOption* option)
{
    m_lists = lists;
    m_view = view;
    m_option = option;
    if (m_option)
        m_option->SetView(view);
}

void GlCanvas::Draw()
{
    GlObject::PushAttrib();
    if (m_view)
        m_view->CallView();
    if (m_option)
        m_option->CallOption();
    if (m_lists)
        m_lists->CallLists();
    GlObject::PopAttrib();
}

} // namespace velt::gc

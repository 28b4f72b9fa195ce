/*
 * Keeps a table of display lists under string names, so that drawings can be compiled, replayed
 * and dropped by name. BeginList finds or adds an entry and opens its list, the caller draws, and
 * EndList closes it. CallLists replays the table in the order in which the names were first added.
 */
#include "VeltGC/GlObject.h"

#include <GL/gl.h>

#include <cstring>

namespace velt::gc {

GlObject::GlObject() = default;

GlObject::~GlObject() = default;

GlObject::GlObj* GlObject::FindObj(const char* name) const
{
    for (const auto& obj : m_objs)
        if (std::strcmp(obj->name, name) == 0)
            return obj.get();
    return nullptr;
}

void GlObject::BeginList(const char* name)
{
    // A known name keeps its list id and its place in the replay order; glEndList replaces the old
    // contents.
    GlObj* obj = FindObj(name);
    if (!obj) {
        auto fresh = std::make_unique<GlObj>();
        fresh->id = glGenLists(1);
        fresh->name = name;
        obj = fresh.get();
        m_objs.push_back(std::move(fresh));
    }
    glNewList(obj->id, GL_COMPILE);
}

void GlObject::EndList()
{
    glEndList();
}

void GlObject::CallLists()
{
    for (const auto& obj : m_objs)
        glCallList(obj->id);
}

void GlObject::DeleteList(const char* name)
{
    for (auto it = m_objs.begin(); it != m_objs.end(); ++it) {
        if (std::strcmp((*it)->name, name) == 0) {
            glDeleteLists((*it)->id, 1);
            m_objs.erase(it);
            return;
        }
    }
}

int GlObject::IsList(const char* name) const
{
    return FindObj(name) != nullptr;
}

void GlObject::Reset(int deleteLists)
{
    // With 0 the table is emptied without a GL call, as when the context is already gone.
    if (deleteLists)
        for (const auto& obj : m_objs)
            glDeleteLists(obj->id, 1);
    m_objs.clear();
}

void GlObject::PushAttrib()
{
    glPushAttrib(GL_CURRENT_BIT);
}

void GlObject::PopAttrib()
{
    glPopAttrib();
}

} // namespace velt::gc

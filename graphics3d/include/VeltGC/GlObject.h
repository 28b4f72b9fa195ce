#pragma once
// An ordered set of OpenGL display lists addressed by name, in the order in
// which the names were first created. The lists belong to the rendering
// context; the set owns only its records.
#include "platform/CString.h"

#include <memory>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::gc {

class GlObject {
public:
    struct GlObj {
        unsigned int id = 0;
        CString name;
    };

    GlObject();
    GlObject(const GlObject&) = delete;
    GlObject& operator=(const GlObject&) = delete;
    virtual ~GlObject();

    // Starts compiling the named list, made at the tail when new.
    void BeginList(const char* name);
    void EndList();
    void CallLists();
    void DeleteList(const char* name);
    int IsList(const char* name) const;
    int GetCount() const { return static_cast<int>(m_objs.size()); }

    // Forgets every record; with deleteLists the lists are deleted too (the
    // owning context must then be current). Used when a context goes away.
    void Reset(int deleteLists);

    static void PushAttrib();
    static void PopAttrib();

protected:
    GlObj* FindObj(const char* name) const;

private:
    std::vector<std::unique_ptr<GlObj>> m_objs;
};

} // namespace velt::gc

#pragma GCC visibility pop

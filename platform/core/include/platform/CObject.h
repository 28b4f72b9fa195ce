#pragma once

#pragma GCC visibility push(default)
// The common root of objects handed around by base pointer (undo records,
// drawables, files), with a virtual destructor and a run-time class that
// names the object's class and its base.

struct CRuntimeClass {
    const char* m_lpszClassName;
    const CRuntimeClass* m_pBaseClass;

    bool IsDerivedFrom(const CRuntimeClass* base) const
    {
        for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
            if (c == base)
                return true;
        return false;
    }
};

#define RUNTIME_CLASS(name) (&name::class##name)

class CObject {
public:
    static inline const CRuntimeClass classCObject {"CObject", nullptr};

    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
    virtual ~CObject() = default;

    virtual const CRuntimeClass* GetRuntimeClass() const { return &classCObject; }
    bool IsKindOf(const CRuntimeClass* c) const { return GetRuntimeClass()->IsDerivedFrom(c); }
};

#pragma GCC visibility pop

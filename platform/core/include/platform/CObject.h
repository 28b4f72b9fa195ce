#pragma once
// The common root of objects handed around by base pointer (undo records,
// drawables), with a virtual destructor and nothing else.
class CObject {
public:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
    virtual ~CObject() = default;
};

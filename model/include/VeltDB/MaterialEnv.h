#pragma once
// One material (three RGBA colours and a shininess) with which the views draw
// a molecule kind, kept as a small text file per name in the user's
// materials folder.
#include "VeltBS/Color4V.h"
#include "platform/CString.h"

#pragma GCC visibility push(default)

namespace velt::db {

class MaterialEnv {
public:
    MaterialEnv();
    MaterialEnv(const MaterialEnv&) = default;
    // Copies the colours and the shininess; the name stays.
    MaterialEnv& operator=(const MaterialEnv& other);
    virtual ~MaterialEnv() = default;

    int operator==(const MaterialEnv& other) const;

    // 1 when the file could be opened (values read up to the first bad line).
    int ReadMaterial(const char* name);
    // 1 when the whole file was written.
    int WriteMaterial(const char* name);

    // The search pattern of every material file.
    static CString GetFinder();
    static CString GetFolder();
    // The file of a material, or empty when the name cannot name a file in
    // the materials folder (names come from molecule kinds of outside files).
    static CString GetPath(const char* name);

    CString m_name;
    velt::base::Color4V m_ambient;
    velt::base::Color4V m_diffuse;
    velt::base::Color4V m_specular;
    float m_shininess;
};

} // namespace velt::db

#pragma GCC visibility pop
